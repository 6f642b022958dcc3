/*
 * Asks the server whether the account still exists and copies its reply into the shared constants,
 * the local database and signals for the page. run() chooses between the full check, a request for
 * the SMS credit alone, and no request; the replies go to _apply() or _applyCreditOnly(). A full
 * check that cannot be read to its end goes on to _readUpgradeNotice(). Each path through these
 * handlers ends in one finished(), so a new early return has to emit it or reach code that does.
 * Databases, pop-ups, navigation and HTTP are reached through the HomePorts entries that
 * defaultHomePorts() fills.
 */
#include "screens/home/home_connection_check.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "components/sign_out_progress.h"
#include "constants.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "route/navigator.h"
#include "route/view_factory.h"
#include "components/shell_reconnect.h"
#include "screens/auth/auth_ports.h"
#include "db/db.h"
#include "db/staff_store.h"
#include "db/db_record_helpers.h"
#include "db/read_result.h"
#include "platform/clock.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "services/sync_service.h"
#include "providers/notifier_store_products.h"
#include "providers/statistics_provider.h"
#include "services/http_client.h"
#include "util/json_number.h"
#include "util/worker_result.h"
#include "db/account_store.h"

#include <QDebug>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace {

const QString kHomePath = QStringLiteral("apis/home");
const QString kUpgradePath = QStringLiteral("media/upgrade.json");

// A missing key yields an undefined value, so missing, null and mistyped all come back as nullopt.
// Nothing is converted: 1 or "true" is no bool here.
std::optional<bool> boolOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isBool()) {
        return std::nullopt;
    }
    return value.toBool();
}

// An empty text still counts as present: an empty "storeLogo" is applied as the new logo, while a
// null one ends the reading in _apply().
std::optional<QString> textOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// Whole numbers arrive as 3 or 3.0 alike; a fraction or a text is no whole number.
std::optional<qint64> wholeOf(const QJsonObject& object, const char* key) {
    const QJsonValue value = object.value(QLatin1String(key));
    // JSON has one number type, so this test only shuts out texts, bools, null and missing keys;
    // whether the number is whole is left to readWhole().
    if (!value.isDouble()) {
        return std::nullopt;
    }
    return jsonnum::readWhole(value);
}

}  // namespace

// Several entries capture `db` by reference, so the database must outlive the returned ports and
// each object that holds a copy of them. The clock, the `today` entry and the upgrade timeout keep
// their defaults from the struct.
HomePorts defaultHomePorts(DB& db) {
    HomePorts ports;
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
    ports.clearDatabase = [&db](QWidget* page) {
        return signOutWithProgress(db, page, AccountStore::UnsentSales::Keep);
    };
    ports.updateDeviceInfo = [&db](qint64 userId, qint64 number, const QString& code) {
        return AccountStore(db).updateUserDeviceInfo(userId, number, code);
    };
    ports.sessionChecked = [] { return constants::sessionChecked(); };
    ports.setSessionChecked = [] { constants::setSessionChecked(); };
    ports.statistics = [](QWidget* page) -> StatisticsProvider* {
        if (!page) {
            return nullptr;
        }
        // A registered lookup is asked first and may answer null; then the window's children are
        // searched. The result is null when neither knows a holder, so callers have to test it.
        // The three holders below follow the same order.
        const auto& lookup = rootHolderLookup().statistics;
        StatisticsProvider* found = lookup ? lookup(page->window()) : nullptr;
        return found ? found : page->window()->findChild<StatisticsProvider*>();
    };
    ports.connectingState = [](QWidget* page) -> ConnectingState* {
        if (!page) {
            return nullptr;
        }
        const auto& lookup = rootHolderLookup().connectingState;
        ConnectingState* found = lookup ? lookup(page->window()) : nullptr;
        return found ? found : page->window()->findChild<ConnectingState*>();
    };
    ports.products = [](QWidget* page) -> NotifierStoreProducts* {
        if (!page) {
            return nullptr;
        }
        const auto& lookup = rootHolderLookup().products;
        NotifierStoreProducts* found = lookup ? lookup(page->window()) : nullptr;
        return found ? found : page->window()->findChild<NotifierStoreProducts*>();
    };
    ports.invoiceState = [](QWidget* page) -> InvoiceState* {
        if (!page) {
            return nullptr;
        }
        const auto& lookup = rootHolderLookup().invoiceState;
        InvoiceState* found = lookup ? lookup(page->window()) : nullptr;
        return found ? found : page->window()->findChild<InvoiceState*>();
    };
    ports.loadStaff = [&db](QObject* guard,
                            std::function<void(std::optional<staff::Summary>)> done) {
        // Both ways out of this entry share this adapter, which turns a failed read into nullopt;
        // the error text does not reach `done`.
        const auto handBack = [done = std::move(done)](const ReadResult<staff::Summary>& read) {
            done(read.ok ? std::optional<staff::Summary>(read.value) : std::nullopt);
        };
        // A closed database takes the same guarded route back as a real read, so the caller needs
        // no separate handling for it.
        if (!db.isOpen()) {
            workerresult::answerLater(guard, ReadResult<staff::Summary>::failure(QString()),
                                      handBack);
            return;
        }
        // The summary walks every attendance row: worked out on the worker beside the read.
        const QDate today = Clock::system().now().date();
        workerresult::onResult(
            guard,
            dbrecords::readOnWorker(
                db,
                [today](QSqlDatabase connection) {
                    // The job reads through the connection handed to it and not through `db`,
                    // because a Qt SQL connection may only be used on the thread that owns it.
                    const ReadResult<StaffTables> read = StaffStore::readStaffTables(connection);
                    if (!read.ok) {
                        return ReadResult<staff::Summary>::failure(read.error);
                    }
                    return ReadResult<staff::Summary>::success(staff::summarize(read.value, today));
                }),
            handBack);
    };
    ports.syncService = [] { return &SyncService::instance(); };
    ports.reconnect = [](QWidget* context) { reconnectFromShell(context); };
    ports.openOnboarding = [](QWidget* page) {
        // The root navigator wins over the one around the page, so the onboarding page lies above
        // everything in the window. With neither of them the call does nothing.
        Navigator* navigator = Navigator::root() ? Navigator::root() : Navigator::of(page);
        if (navigator) {
            navigator->pushNamed(QStringLiteral("onbording"));
        }
    };
    ports.launchUrl = [](const QUrl& url) {
        UrlLauncher* launcher = PlatformServices::instance().get<UrlLauncher>(
            QString::fromLatin1(platform_service_names::urlLauncher));
        // Stands in when no launcher is registered. It lives on the stack until the return, which
        // is long enough because launch() is called within the same expression.
        DesktopUrlLauncher fallback;
        return (launcher ? *launcher : static_cast<UrlLauncher&>(fallback)).launch(url);
    };
    ports.createView = [&db](const QString& viewName, const QString& barcode) -> QWidget* {
        // The product sheet's argument is the product's id, the counter's the barcode typed.
        return viewfactory::createPushed(db, viewName, barcode);
    };
    ports.openPage = [](QWidget* context, const QString& viewName, QWidget* view) {
        Navigator* navigator = Navigator::root() ? Navigator::root() : Navigator::of(context);
        if (navigator) {
            navigator->push(viewName, view);
        } else {
            // Without a navigator nobody takes over the view that the caller built, so it is
            // released here; otherwise it would leak.
            view->deleteLater();
        }
    };
    ports.openSheet = [](QWidget* context, QWidget* view, double heightFactor) {
        BottomSheetOptions options;
        // The factor is applied to the window, not to the widget passed in: 0.5 in a window 800
        // pixels high asks for 400. Without a context the options keep their default height.
        if (context && context->window()) {
            options.height = context->window()->height() * heightFactor;
        }
        customModalBottomSheet(context, view, {}, options);
    };
    return ports;
}

HomeConnectionCheck::HomeConnectionCheck(HomePorts ports, QObject* parent)
    : QObject(parent), _ports(std::move(ports)) {}

void HomeConnectionCheck::run() {
    if (!_ports.http) {
        emit finished();
        return;
    }
    const userModel& user = constants::user();
    // Both requests below send the same fields to the same path; only the handler of the reply
    // differs.
    const FormFields fields{{QStringLiteral("code"), user.userCode},
                            {QStringLiteral("phone"), user.userName},
                            {QStringLiteral("deviceId"), constants::deviceId()}};
    if (_ports.sessionChecked && _ports.sessionChecked()) {
        // A sign-in confirmed the account but brought no SMS credit: without this the whole
        // first session would count it as none and refuse every group SMS.
        if (!constants::smsCount()) {
            _ports.http().postForm(kHomePath, fields, this, [this](const HttpAnswer& answer) {
                _applyCreditOnly(answer.json, answer.ok);
            });
            return;
        }
        emit finished();
        return;
    }
    _ports.http().postForm(kHomePath, fields, this,
                           [this](const HttpAnswer& answer) { _apply(answer.json, answer.ok); });
}

// Takes the credit only when the reply is usable, "check" and "userExists" are both true and
// "smsCount" is a whole number. Any other reply leaves the credit as it was: here a false
// "userExists" clears nothing, and a failure does not lead to the upgrade notice.
void HomeConnectionCheck::_applyCreditOnly(const QJsonObject& answer, bool answered) {
    const std::optional<qint64> sms = wholeOf(answer, "smsCount");
    if (answered && boolOf(answer, "check").value_or(false) &&
        boolOf(answer, "userExists").value_or(false) && sms) {
        constants::setSmsCount(int(*sms));
        emit redrawNeeded();
    }
    emit finished();
}

void HomeConnectionCheck::_apply(const QJsonObject& answer, bool answered) {
    // Keys are read in order; the first missing or mistyped one ends the reading and what was
    // applied before it stays.
    auto fail = [this](const QString& why) {
        qDebug() << "Home check failed:" << why;
        emit redrawNeeded();
        _readUpgradeNotice();
    };
    if (!answered) {
        fail(QStringLiteral("no usable answer"));
        return;
    }
    const std::optional<bool> check = boolOf(answer, "check");
    if (!check) {
        fail(QStringLiteral("check"));
        return;
    }
    // A false "check" is a readable reply and not a failure: no upgrade notice is read and nothing
    // is applied. The session stays unchecked, so a later run() repeats the full request.
    if (!*check) {
        emit redrawNeeded();
        emit finished();
        return;
    }
    const std::optional<bool> userExists = boolOf(answer, "userExists");
    if (!userExists) {
        fail(QStringLiteral("userExists"));
        return;
    }
    if (!*userExists) {
        // The port needs a widget to find the window; if the parent is not one, it receives null.
        // A failed clearing is only logged and accountGone() still follows, so a listener cannot
        // take that signal as proof that the data are gone.
        if (_ports.clearDatabase && !_ports.clearDatabase(qobject_cast<QWidget*>(parent()))) {
            qDebug() << "Home check: clearing the local database failed";
        }
        emit accountGone();
        emit finished();
        return;
    }
    const std::optional<bool> activeProvider = boolOf(answer, "activeProvider");
    if (!activeProvider) {
        fail(QStringLiteral("activeProvider"));
        return;
    }
    constants::setActiveProvider(*activeProvider);
    const std::optional<QString> logo = textOf(answer, "storeLogo");
    if (!logo) {
        fail(QStringLiteral("storeLogo"));
        return;
    }
    constants::setStoreLogo(*logo);
    emit storeLogoChanged(*logo);
    const std::optional<qint64> sms = wholeOf(answer, "smsCount");
    if (!sms) {
        fail(QStringLiteral("smsCount"));
        return;
    }
    constants::setSmsCount(int(*sms));
    // The device pair may be absent, but once "deviceNumber" is there both values must be
    // readable. A "deviceCode" without a number is ignored.
    if (answer.contains(QStringLiteral("deviceNumber"))) {
        const std::optional<qint64> number = wholeOf(answer, "deviceNumber");
        const std::optional<QString> code = textOf(answer, "deviceCode");
        if (!number || !code) {
            fail(QStringLiteral("deviceNumber/deviceCode"));
            return;
        }
        userModel user = constants::user();
        user.deviceNumber = *number;
        user.deviceCode = *code;
        // The user in memory changes before the database does, so a failed write below leaves the
        // new number in use for this process. A user without an id skips the write, having no key
        // to store it under.
        constants::setUser(user);
        if (user.id && _ports.updateDeviceInfo &&
            !_ports.updateDeviceInfo(*user.id, *number, *code)) {
            qDebug() << "Home check: storing the device number failed";
        }
    }
    emit redrawNeeded();
    if (_ports.setSessionChecked) {
        // Reached only after the required keys were read and applied. The returns above leave the
        // session unchecked.
        _ports.setSessionChecked();
    }
    if (answer.contains(QStringLiteral("androidBuildNumber"))) {
        const double build = jsonnum::realOr(answer.value(QStringLiteral("androidBuildNumber")));
        // With build 67 running, a server build of 70 brings the notice. A minimum of 68 then
        // makes it mandatory, since 68 > 67, while a minimum of 67 or less leaves it optional.
        if (build > kBuildNumber) {
            const double minimum =
                jsonnum::realOr(answer.value(QStringLiteral("minAndroidBuildNumber")));
            emit updateAvailable(minimum > kBuildNumber);
        }
    }
    emit finished();
}

void HomeConnectionCheck::_readUpgradeNotice() {
    if (!_ports.http) {
        emit finished();
        return;
    }
    _ports.http().getJson(
        kUpgradePath, _ports.upgradeTimeoutMs, this, [this](const HttpAnswer& answer) {
            // Both conditions count: the status must be exactly 200 and the body usable. Otherwise
            // the check ends without a notice.
            if (answer.status == 200 && answer.ok) {
                const QJsonValue version = answer.json.value(QStringLiteral("versionCode"));
                // An unreadable "versionCode" counts as 0 and so brings no notice; a missing or
                // mistyped "isMandatory" makes the notice optional.
                if (jsonnum::readReal(version).value_or(0) > kBuildNumber) {
                    emit updateAvailable(
                        answer.json.value(QStringLiteral("isMandatory")).toBool(false));
                }
            }
            emit finished();
        });
}
