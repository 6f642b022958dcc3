#pragma once

#include "platform/app_export.h"

// Registers the platform services with PlatformServices in their fixed order. The host
// program resolves this function from the application library and calls it once, before
// solvanta_app_main. Calling it again changes nothing. Returns 0.
extern "C" SOLVANTA_APP_EXPORT int solvanta_register_platform_services();
