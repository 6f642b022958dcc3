#pragma once

#include "models/address_models.h"
#include "models/invoice_models.h"
#include "models/order_cart.h"
#include "models/user_model.h"

#include <QString>
#include <QStringList>
#include <QList>
#include <QVariantList>

#include <optional>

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
// Lets go of everything of the store held here: the account, its SMS balance, logo and the
// in-memory lists below (the fixed lists stay). Runs on every sign-out, following
// StoreReset::forgotten.
void forgetStore();

// Set once this process has confirmed the signed-in account with the server (the home page's
// check, or a first download after sign-in); while it holds for the account signed in now the
// home page does not check again. It names the account it was set for and a sign-out forgets
// it, so the next account (a sign-up included) is checked and numbered by the home page.
bool sessionChecked();
void setSessionChecked();

// This device's identity on the link, published when the root view starts.
QString deviceId();
void setDeviceId(const QString& id);

// The store's SMS balance, set from the home page's connection check; unknown (no value) until
// then. kUnlimitedSms means the store's SMS are not counted.
inline constexpr int kUnlimitedSms = -100;
std::optional<int> smsCount();
void setSmsCount(std::optional<int> count);
// An invoice SMS was sent with a sale: a known, counted balance goes down by 2; an unlimited or
// unknown one stays.
void chargeInvoiceSms();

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

// The store's delivery addresses added on this device since the program started, in the order
// added. Memory only: nothing stores or loads them.
QList<AddressModels>& allAddress();

// Supplier orders awaiting the store's approval, kept in memory only (the supplier-order screens
// fill it; the profile page only asks whether it is empty).
QList<InvoiceModels>& waitingInvoice();
// The supplier orders of the five other states, as the supplier-order hub sorted them at its last
// load (the list pages replace theirs when they load).
QList<InvoiceModels>& storeApproveInvoice();
QList<InvoiceModels>& approvedInvoice();
QList<InvoiceModels>& sendingInvoice();
QList<InvoiceModels>& receivedInvoice();
QList<InvoiceModels>& cancelInvoice();

// The lines of the supplier order whose detail was loaded last, the sum of their counts and the
// order's total in toman (the lines' prices, each rounded, less the order's discount; may be
// negative).
QList<OrderCart>& allOrders();
qint64& allOrdersCount();
qint64& allOrdersPrice();

// Whether the store may order from suppliers through the server.
bool activeProvider();
void setActiveProvider(bool active);

// The support desk's two telephone lines: the support line (also the start gate's) and the
// sales and service line.
QString supportPhone();
QString salesPhone();

}  // namespace constants
