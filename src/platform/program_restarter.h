#pragma once

#include <QString>
#include <QStringList>

// Ends the program and starts it again, as after a change of the account that the running
// program cannot take in. The program is started anew first, with the arguments it was given,
// and then this one closes.
class ProgramRestarter {
public:
    virtual ~ProgramRestarter() = default;

    // Starts a new copy of the program; false when it could not be started.
    virtual bool startAgain() = 0;
    // Asks this copy to close.
    virtual void closeProgram() = 0;

    // The process-wide restarter: the process form unless a test put another in its place.
    static ProgramRestarter& current();
    // Replaces the process-wide restarter (nullptr puts the process form back). The caller
    // keeps ownership.
    static void setCurrent(ProgramRestarter* restarter);
};

// The running executable started detached with this process's arguments; closing quits the
// application's event loop.
class ProcessProgramRestarter : public ProgramRestarter {
public:
    // This process's executable and arguments.
    ProcessProgramRestarter();
    // Another program (tests).
    ProcessProgramRestarter(const QString& program, const QStringList& arguments);

    bool startAgain() override;
    void closeProgram() override;

    // What startAgain runs: the executable's path and the arguments after the program name.
    QString program() const { return _program; }
    QStringList arguments() const { return _arguments; }

private:
    QString _program;
    QStringList _arguments;
};
