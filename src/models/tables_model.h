#pragma once

#include <QString>

#include <optional>

// One restaurant table of the store, as the table list request names it.
struct TablesModel {
    QString code;
    std::optional<bool> selected;  // no value until a screen sets it
};
