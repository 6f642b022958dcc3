/*
 * Keeps the program's version number as one fixed string.
 */
#include "util/app_version.h"

QString appVersion() {
    return QStringLiteral("1.7.3");
}
