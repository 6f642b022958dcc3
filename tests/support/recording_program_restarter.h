#pragma once

#include "platform/program_restarter.h"

#include <QStringList>

// A restarter for tests: records what it was asked to do and starts nothing.
class RecordingProgramRestarter : public ProgramRestarter {
public:
    QStringList calls;  // "startAgain", "closeProgram"
    bool startSucceeds = true;

    bool startAgain() override {
        calls << QStringLiteral("startAgain");
        return startSucceeds;
    }
    void closeProgram() override { calls << QStringLiteral("closeProgram"); }
};
