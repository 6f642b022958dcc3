#pragma once

#include <QString>

// The program's version, as the settings page and the side panel show it (the Windows version
// block in host/windows/solvanta.rc writes the same number).
QString appVersion();
