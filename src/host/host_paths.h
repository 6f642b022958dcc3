#pragma once

#include <QString>

// The "data" folder beside the program (never the current directory), given the program's
// own file path, e.g. QCoreApplication::applicationFilePath().
QString dataFolderFor(const QString& programFilePath);

// The file name of the application library on this platform ("libapp.so", "app.dll").
QString appLibraryFileName();

// The application library's path inside the data folder.
QString appLibraryPath(const QString& dataFolder);
