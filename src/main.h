#pragma once

#include "platform/app_export.h"

// The one entry of the application library, called by the host program after it has
// created the Qt application and the main window. argv holds the command-line arguments
// after the program name, as UTF-8. Returns 0 when the application is running.

class QMainWindow;

extern "C" SOLVANTA_APP_EXPORT int solvanta_app_main(QMainWindow* window, int argc,
                                                     const char* const* argv);
