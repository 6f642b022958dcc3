#pragma once

#include <QString>

namespace signedinstore {

// Opens a fresh database in a folder of its own (`name`) with the default settings and signs
// the sample café account (id 7, "کافه نمونه") in on this device, as after its first download,
// its link active. False when the database could not be opened or set up.
bool open(const QString& name);

}  // namespace signedinstore
