#pragma once

#include <QString>

namespace testenv {

// A fresh, empty folder for one test's files, below the build's test folder.
QString freshDir(const QString& name);

}  // namespace testenv
