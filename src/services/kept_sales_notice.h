#pragma once

#include <QString>

#include <optional>

class DB;

// What the sign-in tells when this device holds unsent sales of stores other than the one
// signed in (`accountId`): how many of which store wait here, and that signing in to that store
// sends them; sales kept under no known account, which no store ever sends; and the signed-in
// store's own kept sales that did not read and stay aside. Nothing when none wait (or they
// could not be read).
std::optional<QString> keptSalesNotice(DB& db, qint64 accountId);
