#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "bus/bus_events.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "services/held_invoices_service.h"
#include "bus/safe_background_service.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

// The counter's tabs over its state: saving and loading tabs, closing, parking and restoring,
// and the open tabs surviving the counter's end and a new process.

using Answer = CounterTabsPrompts::CloseAnswer;

class CounterTabsTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3))};
    std::unique_ptr<SafeBackgroundService> _bus;
    QString _dir;
    Answer _closeAnswer = Answer::Cancel;
    QStringList _closeAsked;
    std::optional<CounterTabsPrompts::ParkAnswer> _parkAnswer;
    QString _defaultParkTitle;
    QStringList _notices;

    struct Counter {
        std::unique_ptr<SearchedBarcodeState> state;
        std::unique_ptr<CounterTabs> tabs;
        ~Counter() { tabs.reset(); }
    };
    std::unique_ptr<Counter> open(ConnectingState* connection = nullptr) {
        auto counter = std::make_unique<Counter>();
        CounterServices services;
        services.bus = _bus.get();
        services.connection = connection;
        services.clock = &_clock;
        services.refreshPendingCount = [] {};
        counter->state = std::make_unique<SearchedBarcodeState>(services);
        CounterTabsPrompts prompts;
        prompts.confirmClose = [this](const QString& title) {
            _closeAsked << title;
            return _closeAnswer;
        };
        prompts.askPark = [this](const QString& title, int, double) {
            _defaultParkTitle = title;
            return _parkAnswer;
        };
        prompts.confirmDelete = [](const HeldInvoiceData&) { return true; };
        counter->tabs = std::make_unique<CounterTabs>(*counter->state, prompts, &_clock);
        auto keep = [this](CounterNotice, const QString& text, int) { _notices << text; };
        QObject::connect(counter->state.get(), &SearchedBarcodeState::notice, keep);
        QObject::connect(counter->tabs.get(), &CounterTabs::notice, keep);
        counter->state->getData();
        counter->tabs->_loadPersistedTabs();
        return counter;
    }
    void addLine(Counter& c, qint64 productId) {
        c.state->addProduct(*ProductStore(DB::instance()).getProductById(productId));
        _clock.advanceSeconds(1);
    }
    QStringList titles(const Counter& c) const {
        QStringList out;
        for (const HeldInvoiceData& t : c.tabs->invoiceTabs()) out << t.title;
        return out;
    }
    // Three tabs A, B, C (each with one line except as told) and the given one shown.
    std::unique_ptr<Counter> threeTabs(int shown) {
        auto c = open();
        addLine(*c, 1);
        c->tabs->_addNewTab();
        _clock.advanceSeconds(1);
        addLine(*c, 2);
        c->tabs->_addNewTab();
        _clock.advanceSeconds(1);
        addLine(*c, 3);
        c->tabs->_switchTab(shown);
        return c;
    }

private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("counter_tabs")));
        DB::instance().setClock(&_clock);
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        for (int id = 1; id <= 3; ++id) {
            QVERIFY(bfix::seedProduct(id, 10, 100 * id, 50, QStringLiteral("کالا %1").arg(id)));
        }
        _bus = std::make_unique<SafeBackgroundService>();
        _dir = testenv::freshDir(QStringLiteral("counter_tabs_docs"));
        DocumentsFolder::setOverride(_dir);
        HeldInvoicesService::instance().resetForTests();
        _closeAnswer = Answer::Cancel;
        _closeAsked.clear();
        _parkAnswer.reset();
        _notices.clear();
    }

    void newTabsAreNumberedAndTheFirstUsesPersianDigit() {
        auto c = open();
        QCOMPARE(c->tabs->invoiceTabs()[0].id, QStringLiteral("tab_1"));
        c->tabs->_addNewTab();
        _clock.advanceSeconds(1);
        c->tabs->_addNewTab();
        QCOMPARE(titles(*c), (QStringList{"فاکتور ۱", "فاکتور 2", "فاکتور 3"}));
        c->tabs->_closeTab(0);
        _clock.advanceSeconds(1);
        c->tabs->_addNewTab();
        QCOMPARE(titles(*c), (QStringList{"فاکتور 2", "فاکتور 3", "فاکتور 3"}));
    }

    // The counter opens on what is within bounds and says, once, each file it set aside:
    // an unreadable parked list and a tabs file of more tabs than it shows.
    void filesSetAsideAreSaidOnce() {
        HeldInvoicesService& service = HeldInvoicesService::instance();
        {
            QFile parked(service._getFile());
            QVERIFY(parked.open(QIODevice::WriteOnly));
            parked.write("\x01\x02 not a list");
        }
        {
            QByteArray list;
            for (int i = 0; i < HeldInvoicesService::kMaxTabs + 20; ++i) {
                list += (i ? "," : "") + QByteArray("{\"id\":\"tab_") + QByteArray::number(i) +
                        "\",\"title\":\"T" + QByteArray::number(i) + "\"}";
            }
            QFile tabs(service._getActiveTabsFile());
            QVERIFY(tabs.open(QIODevice::WriteOnly));
            tabs.write("{\"activeIndex\":3,\"tabs\":[" + list + "]}");
        }
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^❌ "));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File set aside as "));
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^File set aside as "));
        auto c = open();
        QCOMPARE(c->tabs->invoiceTabs().size(), HeldInvoicesService::kMaxTabs);
        QCOMPARE(c->tabs->activeTabIndex(), 3);
        const QStringList aside =
            QDir(_dir).entryList({QStringLiteral("*.unreadable-*"), QStringLiteral("*.too-many-*")},
                                 QDir::Files, QDir::Name);
        QCOMPARE(aside.size(), 2);
        // One notice naming both: a second card lay over the first and went with it.
        QCOMPARE(_notices.size(), 1);
        for (const QString& name : aside) {
            const auto naming = [&](const QString& text) { return text.contains(name); };
            QCOMPARE(std::count_if(_notices.cbegin(), _notices.cend(), naming), 1);
        }
        c.reset();
        _notices.clear();
        auto again = open();
        QCOMPARE(again->tabs->invoiceTabs().size(), HeldInvoicesService::kMaxTabs);
        QCOMPARE(_notices, QStringList{});
    }

    void closingKeepsTheShownPosition_data() {
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("closed");
        QTest::addColumn<QString>("nowShown");
        QTest::newRow("B shown, close A") << 1 << 0 << "C";
        QTest::newRow("B shown, close C") << 1 << 2 << "B";
        QTest::newRow("B shown, close B") << 1 << 1 << "C";
        QTest::newRow("C shown, close C") << 2 << 2 << "B";
    }
    void closingKeepsTheShownPosition() {
        QFETCH(int, shown);
        QFETCH(int, closed);
        QFETCH(QString, nowShown);
        auto c = threeTabs(shown);
        _closeAnswer = Answer::Discard;
        c->tabs->_closeTab(closed);
        QCOMPARE(_closeAsked.size(), 1);
        const QMap<QString, qint64> product{{"A", 1}, {"B", 2}, {"C", 3}};
        QCOMPARE(c->state->cartItems().size(), 1);
        QCOMPARE(c->state->cartItems()[0].id, product[nowShown]);
    }

    void closeQuestionOnlyForTabsWithLines() {
        auto c = open();
        c->tabs->_addNewTab();
        c->state->setCustomerPhoneText(QStringLiteral("09121112233"));
        c->tabs->_closeTab(1);  // a customer but no lines: closes without a question
        QVERIFY(_closeAsked.isEmpty());
        QCOMPARE(c->tabs->invoiceTabs().size(), 1);
        // With one tab, Ctrl+W does nothing and closing empties it.
        addLine(*c, 1);
        c->tabs->closeActiveTab();
        QCOMPARE(c->state->cartItems().size(), 1);
        c->tabs->_closeTab(0);
        QVERIFY(c->state->cartItems().isEmpty());
        QCOMPARE(c->tabs->invoiceTabs().size(), 1);
        // Cancel changes nothing.
        addLine(*c, 1);
        c->tabs->_addNewTab();
        c->tabs->_closeTab(0);
        QCOMPARE(_closeAsked, QStringList{"فاکتور ۱"});
        QCOMPARE(c->tabs->invoiceTabs().size(), 2);
    }

    void parkingAndRestoring() {
        HeldInvoicesService& held = HeldInvoicesService::instance();
        auto c = open();
        // Nothing to park.
        _parkAnswer = CounterTabsPrompts::ParkAnswer{"", ""};
        c->tabs->_holdCurrentInvoice();
        QCOMPARE(held.heldCount(), 0);
        // A phone alone can be parked; a blank title stores the default one.
        c->state->setCustomerPhoneText(QStringLiteral("09121112233"));
        _parkAnswer = CounterTabsPrompts::ParkAnswer{"   ", QStringLiteral(" یادداشت ")};
        c->tabs->_holdCurrentInvoice();
        QCOMPARE(_defaultParkTitle, QStringLiteral("فاکتور معلق #1"));
        QCOMPARE(held.heldCount(), 1);
        HeldInvoiceData first = held.heldInvoices()[0];
        QVERIFY(first.id.startsWith("held_"));
        QCOMPARE(first.title, QStringLiteral("فاکتور معلق #1"));
        QCOMPARE(first.note, QStringLiteral("یادداشت"));
        QVERIFY(first.items.isEmpty());
        // Parking with one tab leaves it open and empty.
        QCOMPARE(c->tabs->invoiceTabs().size(), 1);
        QVERIFY(c->state->customerPhoneText().isEmpty());

        // A cancelled park changes nothing.
        addLine(*c, 2);
        _parkAnswer.reset();
        c->tabs->_holdCurrentInvoice();
        QCOMPARE(held.heldCount(), 1);

        // Parking with three tabs closes the active one.
        c->tabs->_addNewTab();
        addLine(*c, 3);
        c->tabs->_addNewTab();
        addLine(*c, 1);
        _parkAnswer = CounterTabsPrompts::ParkAnswer{QStringLiteral("میز ۴"), ""};
        c->tabs->_holdCurrentInvoice();
        QCOMPARE(c->tabs->invoiceTabs().size(), 2);
        QCOMPARE(held.heldCount(), 2);
        QCOMPARE(held.heldInvoices()[0].title, QStringLiteral("میز ۴"));

        // Restoring while the cart has lines opens a new tab at the end.
        const HeldInvoiceData table = held.heldInvoices()[0];
        c->tabs->_restoreHeldInvoice(table);
        QCOMPARE(c->tabs->invoiceTabs().size(), 3);
        QCOMPARE(c->tabs->activeTabIndex(), 2);
        QVERIFY(c->tabs->invoiceTabs()[2].id.startsWith("tab_"));
        QCOMPARE(c->state->cartItems()[0].id, qint64(1));
        QCOMPARE(held.heldCount(), 1);

        // Restoring into an empty cart takes the active tab's place with the parked id.
        c->tabs->_addNewTab();
        c->tabs->_restoreHeldInvoice(first);
        QCOMPARE(c->tabs->invoiceTabs().size(), 4);
        QCOMPARE(c->tabs->invoiceTabs()[3].id, first.id);
        QCOMPARE(c->state->customerPhoneText(), QStringLiteral("09121112233"));
        // Its note does not travel into the tab.
        QCOMPARE(c->tabs->invoiceTabs()[3].note, QString());
        QCOMPARE(held.heldCount(), 0);

        // Parking from the close dialog stores the tab under its own id.
        addLine(*c, 2);
        _closeAnswer = Answer::Park;
        c->tabs->_closeTab(3);
        QCOMPARE(held.heldCount(), 1);
        QCOMPARE(held.heldInvoices()[0].id, first.id);
        QCOMPARE(held.heldInvoices()[0].note, QString());
        QCOMPARE(held.heldInvoices()[0].items.size(), 1);
    }

    void tabsSurviveTheCounterAndANewProcess() {
        {
            auto c = open();
            addLine(*c, 1);
            c->tabs->_addNewTab();
            _clock.advanceSeconds(1);
            addLine(*c, 2);
            c->state->quantityTextEdited(0, QStringLiteral("4"));
            c->tabs->_addNewTab();
            _clock.advanceSeconds(1);
            addLine(*c, 3);
            c->state->setCustomerNameText(QStringLiteral("مریم"));
            c->tabs->_switchTab(1);
        }
        QFile file(_dir + "/" + HeldInvoicesService::activeTabsFileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        QVERIFY(!text.contains('\n'));
        QVERIFY(text.startsWith("{\"activeIndex\":1,\"tabs\":[{\"id\":\"tab_1\""));
        QVERIFY(text.contains("\"allOrdersFinalPrice\":800.0"));
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) {
                HeldInvoicesService::instance().resetForTests();  // as a new process
            }
            auto c = open();
            QCOMPARE(c->tabs->invoiceTabs().size(), 3);
            QCOMPARE(c->tabs->activeTabIndex(), 1);
            QCOMPARE(c->state->cartItems().size(), 1);
            QCOMPARE(c->state->cartItems()[0].quantityText, QStringLiteral("4"));
            QCOMPARE(c->state->totalPrice(), 800.0);
            QCOMPARE(c->tabs->invoiceTabs()[2].customerName, QStringLiteral("مریم"));
        }
    }

    void cartEditsWriteOnceAfterTheDelay() {
        auto c = open();
        addLine(*c, 1);
        QVERIFY(c->tabs->persistPending());
        QFile file(_dir + "/" + HeldInvoicesService::activeTabsFileName());
        QTRY_VERIFY(!c->tabs->persistPending());
        HeldInvoicesService::instance().flushActiveTabs();  // written on the worker
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"id\":1,"));
    }

    // Changes that come faster than the write's delay (another device's sale every 300 ms
    // moving the cart's stock) each move the write on, but the saved tabs are never older than
    // the deadline: a kill at any moment restores the cart of at most a second before.
    void aStreamOfChangesIsSavedWithinItsDeadline() {
        auto c = open();
        const QString path = _dir + "/" + HeldInvoicesService::activeTabsFileName();
        const auto savedTotal = [&path] {
            HeldInvoicesService::instance().flushActiveTabs();  // written on the worker
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                return -1.0;
            }
            const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
            const QJsonObject tab = root.value(QStringLiteral("tabs")).toArray().at(0).toObject();
            return tab.value(QStringLiteral("allOrdersFinalPrice")).toDouble(-1);
        };
        struct Change {
            QDateTime at;
            double total = 0;
        };
        QList<Change> changes;
        QVERIFY(c->state->addProduct(*ProductStore(DB::instance()).getProductById(1)));
        QVERIFY(c->state->addProduct(*ProductStore(DB::instance()).getProductById(2)));
        c->tabs->_persistTabs();
        for (int i = 0; i < 16; ++i) {
            _clock.set(_clock.now().addMSecs(300));
            c->state->increaseQuantity(i % 2);
            changes.append({_clock.now(), double(c->tabs->invoiceTabs()[0].allOrdersFinalPrice)});
            QVERIFY(i == 0 || changes[i].total > changes[i - 1].total);
            // The oldest change the file does not hold yet, if any.
            const double saved = savedTotal();
            int firstUnsaved = 0;
            for (int k = 0; k <= i; ++k) {
                if (changes[k].total == saved) {
                    firstUnsaved = k + 1;
                }
            }
            if (firstUnsaved <= i) {
                const qint64 waiting = changes[firstUnsaved].at.msecsTo(_clock.now());
                QVERIFY2(
                    waiting < CounterTabs::kPersistDeadlineMs,
                    qPrintable(
                        QStringLiteral("change %1: the file is %2 ms behind").arg(i).arg(waiting)));
            }
        }
    }

    void frozenInvoiceIgnoresTabActions() {
        auto c = open();
        addLine(*c, 1);
        c->state->approveFactor();  // offline: stored and the print sheet opens
        QTRY_VERIFY(c->state->isPrinting());
        _parkAnswer = CounterTabsPrompts::ParkAnswer{"x", ""};
        c->tabs->_addNewTab();
        c->tabs->_holdCurrentInvoice();
        QCOMPARE(c->tabs->invoiceTabs().size(), 1);
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 0);
        // Nor does a spoken list reach the frozen invoice.
        const int lines = int(c->state->cartItems().size());
        c->state->_parseAndAddProducts(QStringLiteral("دو تا ") + c->state->cartItems()[0].name,
                                       c->state->cartItems());
        QCOMPARE(c->state->cartItems().size(), lines);
        QCOMPARE(c->state->cartItems()[0].pSaleCount, 1.0);
    }

    // A sale that went out keeps its pay id in the tabs file, on disk before it leaves, until
    // its fate is known. After a restart a tab found stored (its offline copy, or the invoice
    // registered under the device's number with the same lines) is emptied with a notice naming
    // the invoice; one not found stays as it went, is confirmed again under the same pay id, and
    // can be discarded; its answer arriving late empties it too.
    void sentSaleSurvivesARestart_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("nothing stored, answer comes") << "none";
        QTest::newRow("nothing stored, discarded") << "discard";
        QTest::newRow("kept offline") << "offline";
        QTest::newRow("registered") << "registered";
        QTest::newRow("another sale took the number") << "other";
    }
    void sentSaleSurvivesARestart() {
        QFETCH(QString, stored);
        ConnectingState link;
        link.setTextMain(ConnectingState::onlineText());
        QStringList sent;
        const BusSubscription listening =
            _bus->on(busevent::sendMessage, [&sent](const QVariantMap& data) {
                sent << data.value(QStringLiteral("message")).toString();
            });
        QString payId;
        qint64 seqId = 0;
        {
            auto c = open(&link);
            addLine(*c, 1);
            addLine(*c, 2);
            c->state->quantityTextEdited(0, QStringLiteral("2"));
            c->state->approveFactor();
            QVERIFY(c->state->isSubmitting());
            QTRY_COMPARE(sent.size(), 1);
            payId = c->state->pendingPayId();
            QVERIFY(!payId.isEmpty());
            QVERIFY(sent.first().contains(payId));
            // Already in the file, before any answer or later write.
            QFile file(HeldInvoicesService::instance()._getActiveTabsFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QJsonObject tab = QJsonDocument::fromJson(file.readAll())
                                        .object()
                                        .value(QStringLiteral("tabs"))
                                        .toArray()
                                        .at(0)
                                        .toObject();
            QCOMPARE(tab.value(QStringLiteral("payId")).toString(), payId);
            seqId = tab.value(QStringLiteral("sentSeqId")).toInteger();
            QVERIFY(seqId > 0);
        }
        StoreMainInvoice row;
        row.seqId = seqId;
        row.deviceCode = constants::user().deviceCode.value_or(QString());
        row.date = QStringLiteral("2024-03-07");
        row.allOrders = QStringLiteral(R"([{"productId":1,"count":2},{"productId":2,"count":1}])");
        if (stored == QLatin1String("offline")) {
            row.id = 1'709'800'000'000'000;
            row.paymentItems = payId;
            row.isRegistered = false;
            QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(row));
        } else if (stored == QLatin1String("registered") || stored == QLatin1String("other")) {
            row.id = 1000;
            row.paymentItems = QStringLiteral("{}");
            if (stored == QLatin1String("other")) {
                row.allOrders = QStringLiteral(R"([{"productId":3,"count":1}])");
            }
            QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(row));
        }

        HeldInvoicesService::instance().resetForTests();  // a new process
        _notices.clear();
        auto c = open(&link);
        if (stored == QLatin1String("offline") || stored == QLatin1String("registered")) {
            QVERIFY(c->state->cartItems().isEmpty());
            QVERIFY(c->state->pendingPayId().isEmpty());
            QVERIFY(!c->state->invoiceFrozen());
            const QString number = stored == QLatin1String("offline") ? QString::number(seqId)
                                                                      : QStringLiteral("1000");
            QCOMPARE(_notices.size(), 1);
            QVERIFY2(_notices.first().contains(number), qPrintable(_notices.first()));
            QTRY_COMPARE(sent.size(), 1);
            return;
        }
        // Fate unknown: the sale as it went, closed to edits, with a notice.
        QCOMPARE(c->state->cartItems().size(), 2);
        QCOMPARE(c->state->pendingPayId(), payId);
        QVERIFY(c->state->invoiceFrozen());
        QCOMPARE(_notices.size(), 1);
        c->state->addProduct(*ProductStore(DB::instance()).getProductById(3));
        QCOMPARE(c->state->cartItems().size(), 2);
        if (stored == QLatin1String("none")) {
            // Its answer comes after the restart: registered, so emptied.
            _bus->emitLocal(busevent::approvedAddMainProductSales,
                            {{"invoiceId", 1000}, {"payId", payId}, {"turn", 1}});
            QTRY_VERIFY(c->state->cartItems().isEmpty());
            QVERIFY(c->state->pendingPayId().isEmpty());
            QVERIFY(_notices.last().contains(QStringLiteral("1000")));
            return;
        }
        if (stored == QLatin1String("discard")) {
            c->tabs->closeActiveTab();
            QVERIFY(c->state->cartItems().isEmpty());
            QVERIFY(c->state->pendingPayId().isEmpty());
            QVERIFY(c->tabs->invoiceTabs().first().payId.isEmpty());
            QTRY_COMPARE(sent.size(), 1);
            return;
        }
        c->state->approveFactor();
        QTRY_COMPARE(sent.size(), 2);
        QVERIFY(
            sent.last().contains(QStringLiteral("\"payId\":\"") + payId + QStringLiteral("\"")));
        // Refused this time: the invoice may be corrected and goes out as a new sale.
        _bus->emitLocal(busevent::wrongAddMainProductSales,
                        {{"newMessage", QStringLiteral("رد شد")}, {"payId", payId}});
        QTRY_VERIFY(!c->state->isSubmitting());
        QVERIFY(c->state->pendingPayId().isEmpty());
        QCOMPARE(c->state->cartItems().size(), 2);
    }

    // The pay id must be on disk before a sale leaves: when the tabs cannot be written the
    // cashier is told and the sale is held (neither sent nor stored, the invoice open as it
    // was); once the folder can be written again the same invoice goes out, its pay id on disk.
    void unsavedTabsHoldTheSale_data() {
        QTest::addColumn<bool>("online");
        QTest::newRow("online") << true;
        QTest::newRow("offline") << false;
    }
    void unsavedTabsHoldTheSale() {
        QFETCH(bool, online);
        ConnectingState link;
        if (online) {
            link.setTextMain(ConnectingState::onlineText());
        }
        QStringList sent;
        const BusSubscription listening =
            _bus->on(busevent::sendMessage, [&sent](const QVariantMap& data) {
                sent << data.value(QStringLiteral("message")).toString();
            });
        auto c = open(&link);
        addLine(*c, 1);
        const QString unwritable = _dir + QStringLiteral("/missing/deeper");
        DocumentsFolder::setOverride(unwritable);
        c->state->approveFactor();
        QCOMPARE(_notices.size(), 1);
        QCOMPARE(
            _notices.first(),
            QStringLiteral(
                "ذخیره فاکتور روی دیسک ممکن نشد؛ فاکتور ارسال نشد. فضای دیسک را بررسی کنید و دوباره تلاش کنید"));
        QVERIFY(!c->state->isSubmitting());
        QVERIFY(!c->state->isPrinting());
        QVERIFY(c->state->pendingPayId().isEmpty());
        QVERIFY(!c->state->invoiceFrozen());
        QCOMPARE(c->state->cartItems().size(), 1);
        QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreMainInvoices").toInt(), 0);

        QVERIFY(QDir().mkpath(unwritable));
        c->state->approveFactor();
        const QString payId = c->state->pendingPayId();
        QVERIFY(!payId.isEmpty());
        if (online) {
            // The first confirmation was never sent: this is the only message.
            QTRY_COMPARE(sent.size(), 1);
            QVERIFY(sent.first().contains(payId));
        } else {
            QTRY_VERIFY(c->state->isPrinting());
            QCOMPARE(bfix::value("SELECT COUNT(*) FROM StoreMainInvoices").toInt(), 1);
        }
        QFile file(HeldInvoicesService::instance()._getActiveTabsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(payId.toUtf8()));
    }

    // A kept invoice whose product was deleted since loses that line with a notice naming it,
    // from a tab after a restart and from a parked invoice; what remains follows today's stock,
    // and a confirmation never sends the deleted product.
    void deletedProductsLeaveKeptInvoices() {
        {
            auto c = open();
            addLine(*c, 1);
            addLine(*c, 2);
            c->tabs->_addNewTab();
            addLine(*c, 2);
            addLine(*c, 3);
            _parkAnswer = CounterTabsPrompts::ParkAnswer{QStringLiteral("میز"), QString()};
            c->tabs->_holdCurrentInvoice();
        }
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM StoreProducts WHERE id = 2")));
        QVERIFY(ProductStore(DB::instance()).updateProductCount(1, 7));
        HeldInvoicesService::instance().resetForTests();
        _notices.clear();
        auto c = open();
        QCOMPARE(c->state->cartItems().size(), 1);
        QCOMPARE(c->state->cartItems()[0].id, qint64(1));
        QCOMPARE(c->state->cartItems()[0].pCount, 6.0);
        QVERIFY(!c->state->isMarked(2));
        QCOMPARE(_notices.size(), 1);
        QVERIFY(_notices.first().contains(QStringLiteral("کالا 2")));

        HeldInvoicesService::instance().init();
        QCOMPARE(HeldInvoicesService::instance().heldCount(), 1);
        c->tabs->_restoreHeldInvoice(HeldInvoicesService::instance().heldInvoices().first());
        QCOMPARE(c->state->cartItems().size(), 1);
        QCOMPARE(c->state->cartItems()[0].id, qint64(3));
        QVERIFY(_notices.contains(
            QStringLiteral("این کالا از فهرست کالاها حذف شده و از فاکتور برداشته شد: کالا 2")));

        // Deleted while on the screen: the confirmation takes it out instead of selling it.
        addLine(*c, 1);
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM StoreProducts WHERE id = 3")));
        c->state->approveFactor();
        QVERIFY(!c->state->isPrinting());
        QCOMPARE(c->state->cartItems().size(), 1);
        QCOMPARE(c->state->cartItems()[0].id, qint64(1));
        QCOMPARE(bfix::value(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")),
                 QStringLiteral("0"));
        c->state->approveFactor();
        QTRY_VERIFY(c->state->isPrinting());
        QVERIFY(!bfix::value(QStringLiteral("SELECT allOrders FROM StoreMainInvoices"))
                     .contains(QStringLiteral("\"productId\":3")));
    }

    // Lines and grid cards show the stock as it changes: a sale here or on another device, a
    // count, and the stock of now after a restart through the saved tabs.
    void linesFollowTheStock() {
        {
            auto c = open();
            addLine(*c, 1);
            QCOMPARE(c->state->cartItems()[0].pCount, 9.0);
            // The events are raised after the count is stored, and the lines re-read the store.
            QVERIFY(ProductStore(DB::instance()).updateProductCount(1, 8));
            _bus->emitLocal(busevent::changeProductCount, {{"productId", 1}, {"count", 8.0}});
            QTRY_COMPARE(c->state->cartItems()[0].pCount, 7.0);
            QCOMPARE(c->state->cartItems()[0].count, 8.0);
            QVERIFY(ProductStore(DB::instance()).updateProductCount(1, 5));
            _bus->emitLocal(busevent::editStoreProductCount,
                            {{"storeProductId", 1}, {"newCount", QStringLiteral("5")}});
            QTRY_COMPARE(c->state->cartItems()[0].pCount, 4.0);
            // Another product's change leaves the line alone.
            QVERIFY(ProductStore(DB::instance()).updateProductCount(2, 1));
            _bus->emitLocal(busevent::changeProductCount, {{"productId", 2}, {"count", 1.0}});
            QCOMPARE(c->state->cartItems()[0].pCount, 4.0);
            c->tabs->_persistTabs();
        }
        QVERIFY(ProductStore(DB::instance()).updateProductCount(1, 3));
        HeldInvoicesService::instance().resetForTests();
        auto c = open();
        QCOMPARE(c->state->cartItems().size(), 1);
        QCOMPARE(c->state->cartItems()[0].pCount, 2.0);
    }

    void finishedSaleClosesItsTab() {
        auto c = open();
        addLine(*c, 1);
        c->tabs->_addNewTab();
        addLine(*c, 2);
        c->state->approveFactor();
        QTRY_VERIFY(c->state->isPrinting());
        c->state->printSheetClosed();
        QCOMPARE(c->tabs->invoiceTabs().size(), 1);
        QCOMPARE(c->state->cartItems()[0].id, qint64(1));
    }
};

QTEST_MAIN(CounterTabsTest)
#include "counter_tabs_test.moc"
