/*
 * Relaunches the running executable as a detached process and, as a separate step, quits this
 * one's event loop. Keeping the steps apart lets a caller stay open when the new copy did not
 * start.
 */
#include "platform/program_restarter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QProcess>

namespace {
ProgramRestarter*& installed() {
    static ProgramRestarter* restarter = nullptr;
    return restarter;
}
}  // namespace

ProgramRestarter& ProgramRestarter::current() {
    // Built on the first call even when a replacement is installed. It captures the path and
    // arguments then, so the application object must already exist.
    static ProcessProgramRestarter process;
    return installed() ? *installed() : process;
}

void ProgramRestarter::setCurrent(ProgramRestarter* restarter) {
    // Only the pointer is kept, so a replacement must be taken out before it is destroyed.
    installed() = restarter;
}

ProcessProgramRestarter::ProcessProgramRestarter()
    : _program(QCoreApplication::applicationFilePath()),
      _arguments(QCoreApplication::arguments().mid(1)) {}

ProcessProgramRestarter::ProcessProgramRestarter(const QString& program,
                                                 const QStringList& arguments)
    : _program(program), _arguments(arguments) {}

bool ProcessProgramRestarter::startAgain() {
    if (_program.isEmpty()) {
        return false;
    }
    // The new copy starts in the folder this one started in, so relative arguments still hold.
    const bool started = QProcess::startDetached(_program, _arguments, QDir::currentPath());
    if (!started) {
        qWarning() << "the program could not be started again";
    }
    return started;
}

void ProcessProgramRestarter::closeProgram() {
    QCoreApplication::quit();
}
