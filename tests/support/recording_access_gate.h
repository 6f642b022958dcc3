#pragma once

#include "providers/access_gate.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Puts the one access gate in a test's hands while it lives: the flags it reads and where its
// refusals go. Without `answer` the flags come from the Settings row.
class RecordingAccessGate {
public:
    RecordingAccessGate();
    ~RecordingAccessGate();
    RecordingAccessGate(const RecordingAccessGate&) = delete;
    RecordingAccessGate& operator=(const RecordingAccessGate&) = delete;

    std::function<FlagAnswer(AccessFlag flag)> answer;
    // Also told of each refusal, for tests that keep one list of every message a screen shows.
    std::function<void(const QString& text, int seconds)> onRefusal;

    QList<AccessFlag> reads;
    QStringList refusals;
    QList<int> refusalSeconds;

private:
    accessgate::FlagReader _previousReader;
    accessgate::RefusalPresenter _previousPresenter;
};
