// The program a shop owner starts: prepares the process, then hands over to HostProgram.

#include "host_paths.h"
#include "host_platform.h"
#include "host_program.h"

#include <QApplication>

int main(int argc, char** argv) {
    std::unique_ptr<HostPlatform> platform = createHostPlatform();
    platform->prepareConsole();
    platform->initializeCom();
    // Before QApplication, which takes its own options out of argv.
    std::vector<std::string> arguments = platform->collectArguments(argc, argv);

    int exitCode = 1;
    {
        QApplication application(argc, argv);
        const QString dataFolder = dataFolderFor(QCoreApplication::applicationFilePath());
        HostProgram program(*platform, std::move(arguments), dataFolder);
        exitCode = program.run();
    }
    platform->uninitializeCom();
    return exitCode;
}
