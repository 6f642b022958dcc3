/*
 * Keeps process-wide state in function-local statics behind accessor functions. Each static is
 * made at its first call, so code running during static initialisation can already use it. Single
 * values are mostly read and set through pairs of functions, while the lists and order totals are
 * handed out as mutable references that callers change in place. At the end, forgetStore() is
 * connected to the sign-out signal and empties what belongs to the store. Nothing here locks.
 */
#include "constants.h"

#include "bus/safe_background_service.h"
#include "bus/store_reset.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace constants {

namespace {

QString& deviceIdValue() {
    static QString value;
    return value;
}

std::optional<userModel>& userValue() {
    static std::optional<userModel> value;
    return value;
}

// The account the server confirmed in this process; empty before it confirms one and after a
// sign-out.
std::optional<qint64>& checkedAccountValue() {
    static std::optional<qint64> value;
    return value;
}

QStringList districtNames() {
    QStringList names;
    for (int district = 1; district <= 22; ++district) {
        names << QStringLiteral("منطقه %1").arg(district);
    }
    return names;
}

}  // namespace

SafeBackgroundService& newService() {
    // Allocated once and not deleted here, so the bus is still there while static objects are
    // destroyed at exit.
    static SafeBackgroundService* bus = new SafeBackgroundService();
    return *bus;
}

QString defaultSiteAPI() {
    return QStringLiteral("https://api.solvanta.app/");
}

QString siteAPI() {
    // The variable is read again at each call; a value of spaces alone is trimmed to empty and
    // counts as unset.
    QString address = qEnvironmentVariable("SOLVANTA_SITE_API").trimmed();
    if (address.isEmpty()) {
        return defaultSiteAPI();
    }
    if (!address.endsWith(QLatin1Char('/'))) {
        address += QLatin1Char('/');
    }
    return address;
}

bool sessionChecked() {
    // An empty optional equals no number, so this stays false until setSessionChecked() has run,
    // even for an account without an id, which counts as 0. After setUser() with another id the
    // stored one no longer matches, without an explicit reset.
    return hasUser() && checkedAccountValue() == user().id.value_or(0);
}

void setSessionChecked() {
    checkedAccountValue() = user().id.value_or(0);
}

const userModel& user() {
    static const userModel empty;
    // The reference points into the stored optional: setUser() changes what it shows and
    // clearUser() ends the record, so copy whatever must outlive a sign-out.
    return userValue() ? *userValue() : empty;
}

void setUser(const userModel& account) {
    userValue() = account;
}

void clearUser() {
    userValue().reset();
}

bool hasUser() {
    return userValue().has_value();
}

QString deviceId() {
    return deviceIdValue();
}

void setDeviceId(const QString& id) {
    deviceIdValue() = id;
}

namespace {
std::optional<int>& smsCountValue() {
    static std::optional<int> count;
    return count;
}
}  // namespace

std::optional<int> smsCount() {
    return smsCountValue();
}

void setSmsCount(std::optional<int> count) {
    smsCountValue() = count;
}

void chargeInvoiceSms() {
    // Taken by reference so the subtraction lands in the stored balance: 10 becomes 8.
    std::optional<int>& count = smsCountValue();
    if (count && *count != kUnlimitedSms) {
        *count -= 2;
    }
}

QString generateUniqueId() {
    auto* random = QRandomGenerator::global();
    QString letters;
    for (int i = 0; i < 3; ++i) {
        letters += QChar(u'A' + random->bounded(26));
    }
    // The upper bound is excluded, so the number has six digits. Nothing compares the key with
    // earlier ones: two made in the same millisecond differ only by the random parts.
    const int number = random->bounded(100000, 1000000);
    return QStringLiteral("%1-%2-%3")
        .arg(letters)
        .arg(number)
        .arg(QDateTime::currentMSecsSinceEpoch());
}

QStringList& allApprovedPayItems() {
    static QStringList list;
    return list;
}

QStringList& allStatus() {
    static QStringList list;
    return list;
}

QStringList& allProvince() {
    static QStringList list;
    return list;
}

QStringList& allArea() {
    // districtNames() runs for the first call only; an entry a caller removes is not put back, and
    // forgetStore() leaves this list alone.
    static QStringList list = districtNames();
    return list;
}

QStringList& allUnit() {
    static QStringList list = {
        QStringLiteral("حلب"),  QStringLiteral("سطل"),  QStringLiteral("پک"),
        QStringLiteral("رول"),  QStringLiteral("بکس"),  QStringLiteral("جعبه"),
        QStringLiteral("ساشه"), QStringLiteral("کیسه"), QStringLiteral("پاکت"),
        QStringLiteral("متر"),  QStringLiteral("شانه"), QStringLiteral("عدد"),
        QStringLiteral("بطری"), QStringLiteral("باکس"), QStringLiteral("کارتن"),
        QStringLiteral("بسته"), QStringLiteral("کیلو")};
    return list;
}

QVariantList& allCategories() {
    static QVariantList list;
    return list;
}

QVariantList& allFactors() {
    static QVariantList list;
    return list;
}

QList<InvoiceModels>& waitingInvoice() {
    static QList<InvoiceModels> list;
    return list;
}

QList<InvoiceModels>& storeApproveInvoice() {
    static QList<InvoiceModels> list;
    return list;
}

QList<InvoiceModels>& approvedInvoice() {
    static QList<InvoiceModels> list;
    return list;
}

QList<InvoiceModels>& sendingInvoice() {
    static QList<InvoiceModels> list;
    return list;
}

QList<InvoiceModels>& receivedInvoice() {
    static QList<InvoiceModels> list;
    return list;
}

QList<InvoiceModels>& cancelInvoice() {
    static QList<InvoiceModels> list;
    return list;
}

QList<OrderCart>& allOrders() {
    static QList<OrderCart> list;
    return list;
}

qint64& allOrdersCount() {
    static qint64 count = 0;
    return count;
}

qint64& allOrdersPrice() {
    static qint64 price = 0;
    return price;
}

namespace {
bool& activeProviderValue() {
    static bool value = false;
    return value;
}
QString& storeLogoValue() {
    static QString value;
    return value;
}
}  // namespace

bool activeProvider() {
    return activeProviderValue();
}

void setActiveProvider(bool active) {
    activeProviderValue() = active;
}

QString storeLogo() {
    return storeLogoValue();
}

void setStoreLogo(const QString& path) {
    storeLogoValue() = path;
}

QList<AddressModels>& allAddress() {
    static QList<AddressModels> list;
    return list;
}

QString supportPhone() {
    return QStringLiteral("02191012345");
}

QString salesPhone() {
    return QStringLiteral("02191012346");
}

void forgetStore() {
    clearUser();
    checkedAccountValue().reset();
    smsCountValue().reset();
    setStoreLogo(QString());
    setActiveProvider(false);
    allApprovedPayItems().clear();
    allCategories().clear();
    allFactors().clear();
    allAddress().clear();
    // The lists are emptied in place, so references held to them stay valid.
    for (QList<InvoiceModels>* list :
         {&waitingInvoice(), &storeApproveInvoice(), &approvedInvoice(), &sendingInvoice(),
          &receivedInvoice(), &cancelInvoice()}) {
        list->clear();
    }
    allOrders().clear();
    allOrdersCount() = 0;
    allOrdersPrice() = 0;
}

namespace {
// Followed from the start: every sign-out reaches the lists, whoever signs out.
[[maybe_unused]] const bool kListsFollowReset = [] {
    // Without a receiver object the connection is direct: forgetStore() runs in the thread that
    // emits the signal, before the emit returns. The constant exists only to make the connection
    // during static initialisation.
    QObject::connect(&StoreReset::instance(), &StoreReset::forgotten, &forgetStore);
    return true;
}();
}  // namespace

}  // namespace constants
