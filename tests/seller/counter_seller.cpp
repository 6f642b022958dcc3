/*
 * Plays one sale at a counter window and reports each step as a line on stdout: linked, sent,
 * answer, sheet or failed. start() opens the database, puts the device and user in place and opens
 * the link, then a timer hands over to _sell() once the connection is online. _sell() types the
 * barcode as key presses, clicks approve and leaves the rest to its subscriptions. The event loop
 * must run after start(), since the timer depends on it.
 */
#include "seller/counter_seller.h"

#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

#include "bus/bus_events.h"
#include "constants.h"
#include "db/db.h"
#include "link/device_identity.h"
#include "link/server_link.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "util/json_number.h"
#include "db/account_store.h"

namespace {

constexpr int kLinkWaitMs = 30000;

}  // namespace

CounterSeller::CounterSeller(Options options, QObject* parent)
    : QObject(parent), _options(std::move(options)) {}

CounterSeller::~CounterSeller() = default;

// Flushed line by line because stdout into a pipe is buffered in blocks; a process frozen or
// killed later would take its unflushed lines with it.
void CounterSeller::_say(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// True means only that waiting for the link has begun; a later failure says its line and exits
// with code 2.
bool CounterSeller::start() {
    DB& db = DB::instance();
    if (!db.open(DB::defaultFolder())) {
        _say(QStringLiteral("failed database: ") + db.lastError());
        return false;
    }
    const DeviceIdentity& identity = DeviceIdentity::initialize();
    constants::setDeviceId(identity.deviceId);
    const QList<userModel> users = AccountStore(db).getUser();
    // Exactly one, since the first account becomes the user who sells.
    if (users.size() != 1) {
        _say(QStringLiteral("failed account rows: ") + QString::number(users.size()));
        return false;
    }
    constants::setUser(users.first());

    // The link's state reaches the counter as it reaches the program's shared holder.
    _linkStatus = constants::newService().on(
        busevent::updateSituation,
        [this](const QVariantMap& data) {
            if (data.contains(QStringLiteral("text"))) {
                _connection.setTextMain(data.value(QStringLiteral("text")).toString());
            }
        },
        this);
    // Opened after the identity, the user and the status subscription are in place, so the first
    // change of state is heard.
    initDesktopWebSocket(_linkDatabase, identity.deviceId);

    auto* waiting = new QTimer(this);
    waiting->setInterval(20);
    const qint64 until = QDateTime::currentMSecsSinceEpoch() + kLinkWaitMs;
    connect(waiting, &QTimer::timeout, this, [this, waiting, until] {
        if (_connection.online()) {
            waiting->deleteLater();
            _sell();
        } else if (QDateTime::currentMSecsSinceEpoch() > until) {
            waiting->deleteLater();
            _say(QStringLiteral("failed the link did not open"));
            QCoreApplication::exit(2);
        }
    });
    waiting->start();
    return true;
}

void CounterSeller::_sell() {
    // Subscribed before the counter, so it hears of the answer first.
    _answerHeard = constants::newService().on(
        busevent::approvedAddMainProductSales,
        [this](const QVariantMap& data) {
            _say(QStringLiteral("answer ") +
                 QString::number(jsonnum::intOr(data.value(QStringLiteral("invoiceId")), 0)));
            // Never goes back to the event loop, so the counter, subscribed later, does not get to
            // handle the answer before the process dies. pause() returns after a caught signal,
            // hence the loop.
            if (_options.freezeOnAnswer) {
                for (;;) {
                    ::pause();  // until the test's SIGKILL
                }
            }
        },
        this);

    CounterServices services;
    services.connection = &_connection;
    services.refreshPendingCount = [] {};
    services.responseTimeoutMs = _options.responseTimeoutMs;
    _window = std::make_unique<QWidget>();
    _window->resize(1400, 860);
    auto* layout = new QVBoxLayout(_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    _counter = new SearchedBarcode(DB::instance(), QString(), services, _window.get());
    layout->addWidget(_counter);
    connect(&_counter->state(), &SearchedBarcodeState::printRequested, this,
            [this](const PrintFactorArgs& args) {
                // The screen opens its sheet on the same signal, before this runs.
                QTimer::singleShot(0, this, [this, id = args.invoiceId] {
                    if (_counter->printSheet()) {
                        _say(QStringLiteral("sheet ") + QString::number(id));
                    }
                });
            });
    _window->show();
    // The keys below go to windowHandle(), so the window has to be on screen before any scan is
    // typed.
    if (!QTest::qWaitForWindowExposed(_window.get())) {
        _say(QStringLiteral("failed the window was not shown"));
        QCoreApplication::exit(2);
        return;
    }
    QTest::qWait(0);  // the counter's first frame takes the keys
    _say(QStringLiteral("linked"));

    // As a barcode scanner types: the digits in one burst, then Enter.
    for (int scan = 0; scan < _options.scans; ++scan) {
        for (const QChar c : _options.barcode) {
            QTest::keyClick(_window->windowHandle(), c.toLatin1());
        }
        QTest::keyClick(_window->windowHandle(), Qt::Key_Return);
    }
    // Repeated scans must gather on one line: three scans give one line with pSaleCount 3, not
    // three lines.
    const QList<StoreProducts>& lines = _counter->state().cartItems();
    if (lines.size() != 1 || lines.first().pSaleCount != _options.scans) {
        _say(QStringLiteral("failed the scans made %1 lines").arg(lines.size()));
        QCoreApplication::exit(2);
        return;
    }
    QTest::mouseClick(_counter->approveButton(), Qt::LeftButton);
    // Read straight after the click, so the counter has to set the pay id and the submitting state
    // within the click itself.
    const QString payId = _counter->state().pendingPayId();
    if (payId.isEmpty() || !_counter->state().isSubmitting()) {
        _say(QStringLiteral("failed the sale did not go out"));
        QCoreApplication::exit(2);
        return;
    }
    _say(QStringLiteral("sent ") + payId);
}
