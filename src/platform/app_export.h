#pragma once

// Marks a function the host program resolves from the application library.
#if defined(_WIN32)
#define SOLVANTA_APP_EXPORT __declspec(dllexport)
#else
#define SOLVANTA_APP_EXPORT __attribute__((visibility("default")))
#endif
