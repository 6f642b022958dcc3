#pragma once

#include "models/user_model.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class SafeBackgroundService;

// Global values every screen shares. Each is created on first use and lives for the process;
// all of them belong to the UI thread.
namespace constants {

// The one event bus of the application.
SafeBackgroundService& newService();

// The central server's base address: absolute, ending with "/". The environment variable
// SOLVANTA_SITE_API overrides the built-in address (a "/" is added when it lacks one), so the
// application can be pointed at a test server.
QString siteAPI();
QString defaultSiteAPI();

// The signed-in store account, set by the start gate, sign-up and the first download. Before it
// is set (or after clearUser at logout) user() is an empty record and hasUser() is false.
const userModel& user();
void setUser(const userModel& account);
void clearUser();
bool hasUser();

// Set once this process has confirmed the account with the server (the home page's check, or a
// first download after sign-in); while it is set the home page does not check again. Never
// cleared within a process.
bool sessionChecked();
void setSessionChecked();

// This device's identity on the link, published when the root view starts.
QString deviceId();
void setDeviceId(const QString& id);

// Three capital letters, "-", a number from 100000 to 999999, "-", the milliseconds since the
// epoch: the local key of an offline sale.
QString generateUniqueId();

// Shared in-memory lists (filled, read and emptied by the screens that use them).
QStringList& allApprovedPayItems();
QStringList& allStatus();
QStringList& allProvince();
QStringList& allArea();  // starts with "منطقه 1" ... "منطقه 22"
QStringList& allUnit();  // the 17 fixed unit names
QVariantList& allCategories();
QVariantList& allFactors();

// The server's path of the store logo (appended to siteAPI() without its trailing "/"); empty
// means no logo. Set by the home page's connection check and by a logo upload.
QString storeLogo();
void setStoreLogo(const QString& path);

}  // namespace constants
