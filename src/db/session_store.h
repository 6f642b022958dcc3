#pragma once

#include "db/read_result.h"

#include <QVariantMap>

#include <optional>

class DB;

// The account and settings rows as the start, the access gate, the link and a session reset read
// and write them, each read with its success flag: an empty answer from a table that could not
// be read must never pass for "no account" or "no settings".
class SessionStore {
public:
    explicit SessionStore(DB& db);

    // Whether the accounts table can be read at all.
    bool accountsReadable();
    // Whether the settings table can be read at all.
    bool settingsReadable();

    // The first account's id and code; an empty value when there is none.
    ReadResult<std::optional<QVariantMap>> firstAccount();
    // The first settings row's "firstRun"; an empty value when there is no row.
    ReadResult<std::optional<QVariantMap>> firstRunRow();

    // The whole first settings row, or nothing (no row, or it could not be read).
    std::optional<QVariantMap> firstSettingsRow();
    // Writes the columns of `row` into the first settings row.
    bool writeFirstSettingsRow(const QVariantMap& row);
    // Writes the columns of `row` into the account of the id.
    bool writeAccountColumns(qint64 userId, const QVariantMap& row);

private:
    DB& _db;
};
