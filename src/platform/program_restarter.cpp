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
    static ProcessProgramRestarter process;
    return installed() ? *installed() : process;
}

void ProgramRestarter::setCurrent(ProgramRestarter* restarter) {
    installed() = restarter;
}

QString ProcessProgramRestarter::program() {
    return QCoreApplication::applicationFilePath();
}

QStringList ProcessProgramRestarter::arguments() {
    QStringList list = QCoreApplication::arguments();
    if (!list.isEmpty()) {
        list.removeFirst();
    }
    return list;
}

bool ProcessProgramRestarter::startAgain() {
    const QString executable = program();
    if (executable.isEmpty()) {
        return false;
    }
    // The new copy starts in the folder this one started in, so relative arguments still hold.
    const bool started = QProcess::startDetached(executable, arguments(), QDir::currentPath());
    if (!started) {
        qWarning() << "the program could not be started again";
    }
    return started;
}

void ProcessProgramRestarter::closeProgram() {
    QCoreApplication::quit();
}
