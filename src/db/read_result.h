#pragma once

#include <QString>

#include <utility>

// The answer of a read that runs on a worker connection: the value, or why it could not be read,
// so a screen tells "no rows" (ok, empty value) from "could not read" (not ok, error set).
template <typename T>
struct ReadResult {
    T value{};
    bool ok = false;
    QString error;  // Empty when ok.

    static ReadResult success(T value) { return ReadResult{std::move(value), true, QString()}; }
    static ReadResult failure(QString error) { return ReadResult{T{}, false, std::move(error)}; }
};
