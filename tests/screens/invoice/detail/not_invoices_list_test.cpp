/*
 * Checks the list of sales that are kept on this device and not yet registered: paging, search,
 * totals, overlapping and failed loads, results handed back by the detail sheet, and the upload
 * button. A Fixture opens a database of its own, stores the wanted number of sales and then opens
 * the page, which starts its first load by itself. Rows come from that database unless a test
 * passes a HeldLoader, which keeps each request until the test answers it. The DB instance and the
 * list of approved payments are shared by the whole process, so they are reset before a test
 * relies on them.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "bus/safe_background_service.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/invoice/detail/not_invoices_list.h"
#include "services/sync_service.h"
#include "support/invoice_builder.h"
#include "support/recording_messages.h"
#include "support/test_env.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

namespace {

// Sale n gets id kFirstLocalId + n, so a higher n counts as newer: of 31 sales, the one with
// kFirstLocalId + 30 comes first.
constexpr qint64 kFirstLocalId = 17'000'000'000'000'000;

// The values that tests search for or match follow from n: sale 7 has sequence 107, phone
// 09120000007, date 2025-03-08 and payment id pay-7. Days repeat after 28 sales, so a date picks
// out a single sale only in shorter lists.
StoreMainInvoice offlineSale(int n) {
    StoreMainInvoice invoice =
        InvoiceBuilder(kFirstLocalId + n)
            .seq(100 + n)
            .phone(QStringLiteral("0912000%1").arg(n, 4, 10, QChar('0')))
            .date(QStringLiteral("2025-03-%1").arg(1 + n % 28, 2, 10, QChar('0')))
            .finalPrice(1000)
            .offline(QStringLiteral("pay-%1").arg(n));
    return invoice;
}

// A loader that answers only when the test says so, to order overlapping reads.
struct HeldLoader {
    struct Call {
        int limit;
        int offset;
        // std::nullopt reports a failed read, a list one that worked.
        std::function<void(std::optional<QList<StoreMainInvoice>>)> done;
    };
    QList<Call> calls;
    // The returned function holds a pointer to this object, so the HeldLoader must stay alive and
    // in place while the page can still ask for rows. Requests are kept in the order they were
    // made, the oldest at calls[0].
    PreInvoicePageLoader loader() {
        return [this](int limit, int offset, auto done) { calls.append({limit, offset, done}); };
    }
};

QList<StoreMainInvoice> rows(int from, int count) {
    QList<StoreMainInvoice> list;
    for (int i = from; i < from + count; ++i) {
        list.append(offlineSale(i));
    }
    return list;
}

struct Fixture {
    // Members are destroyed in reverse order, so the window and the page inside it go before the
    // bus, link state and sync service the page has pointers to.
    SafeBackgroundService bus;
    ConnectingState connection;
    SyncService sync{SyncBackend{}};
    QStringList notices;
    RecordingMessages messages;
    QWidget window;
    // Owned by the window through Qt's parent link. It is null until open() runs, so
    // uploadButton() needs an open page.
    PreInvoices* page = nullptr;

    explicit Fixture(const QString& name, int sales) {
        DB& db = DB::instance();
        db.close();
        db.open(testenv::freshDir(name));
        // QVERIFY returns on failure. Inside the lambda that return ends only the lambda, and the
        // failure is still recorded.
        [&] { QVERIFY(SettingsStore(db).insertDefaultSettings()); }();
        for (int i = 0; i < sales; ++i) {
            [&] { QVERIFY(SaleInvoiceStore(db).insertStoreMainInvoice(offlineSale(i))); }();
        }
        messages.onShown = [this](const ShownMessage& shown) { notices.append(shown.text); };
        window.resize(1200, 800);
        window.show();
    }
    // With an empty loader the page reads the database, so sales must be stored before this call:
    // opening already starts the first read.
    PreInvoices& open(PreInvoicePageLoader loader = {}) {
        PreInvoicesServices services;
        services.screen.bus = &bus;
        services.screen.connection = &connection;
        services.sync = &sync;
        services.loadPage = std::move(loader);
        page = new PreInvoices(DB::instance(), services, &window);
        page->resize(window.size());
        page->show();
        return *page;
    }
    // Looked up anew on each call; null when the list is empty, as there is no button then.
    QPushButton* uploadButton() const {
        return page->findChild<QPushButton*>(QStringLiteral("uploadAllButton"));
    }
};

}  // namespace

class NotInvoicesListTest : public QObject {
    Q_OBJECT
private slots:
    void pagesOfThirty_data() {
        QTest::addColumn<int>("sales");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("afterScroll");
        QTest::newRow("none") << 0 << 0 << 0;
        QTest::newRow("exactly 30") << 30 << 30 << 30;
        QTest::newRow("31") << 31 << 30 << 31;
    }
    void pagesOfThirty() {
        QFETCH(int, sales);
        QFETCH(int, firstPage);
        QFETCH(int, afterScroll);
        Fixture f(QStringLiteral("queue_pages"), sales);
        // Raised beforehand, so the empty case proves that loading clears the flag.
        f.connection.setNotSaveInvoice(true);
        PreInvoices& page = f.open();
        QCOMPARE(page.invoices().size(), firstPage);
        QCOMPARE(f.connection.notSaveInvoice(), sales > 0);
        QCOMPARE(page.findChild<QWidget*>(QStringLiteral("emptyState")) != nullptr, sales == 0);
        QCOMPARE(f.uploadButton() != nullptr, sales > 0);
        if (sales == 0) {
            return;
        }
        QCOMPARE(page.invoices().first().id, kFirstLocalId + sales - 1);  // newest first
        // True even for exactly 30 sales: a full page cannot tell whether more follow, and only
        // the next read, which brings nothing, settles it.
        QVERIFY(page.hasMore());
        auto* scroll = page.findChild<QScrollArea*>(QStringLiteral("preInvoicesScroll"));
        // The scroll range is zero until the layout has run; setting the value before that would
        // not move the bar or ask for the next page.
        QTRY_VERIFY(scroll->verticalScrollBar()->maximum() > 0);
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        QTRY_VERIFY(!page.hasMore());
        QCOMPARE(page.invoices().size(), afterScroll);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("loadedCountBadge"))->text(),
                 QString::number(afterScroll) + QStringLiteral(" فاکتور"));
    }

    void searchNarrowsLoadedRows_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("shown");
        // Sales 0 to 9 have phones beginning with 0912000000; sale 10 has 09120000010 and falls
        // out.
        QTest::newRow("part of a phone") << "0912000000" << 10;
        QTest::newRow("part of an id") << QString::number(kFirstLocalId + 7) << 1;
        QTest::newRow("sequence number") << "107" << 1;
        QTest::newRow("date") << "2025-03-05" << 1;
        QTest::newRow("blanks around") << "  09120000011  " << 1;
        QTest::newRow("nothing") << "zz" << 0;
    }
    void searchNarrowsLoadedRows() {
        QFETCH(QString, query);
        QFETCH(int, shown);
        Fixture f(QStringLiteral("queue_search"), 12);
        PreInvoices& page = f.open();
        page.findChild<QLineEdit*>(QStringLiteral("preInvoicesSearch"))->setText(query);
        QCOMPARE(page.shownInvoices().size(), shown);
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("noSearchResult")) != nullptr, shown == 0);
        // The badge counts loaded rows, not matches, so it stays at 12 during a search.
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("loadedCountBadge"))->text(),
                 QStringLiteral("12 فاکتور"));
    }

    void pendingTotalAndCardTexts() {
        Fixture f(QStringLiteral("queue_total"), 0);
        StoreMainInvoice half = offlineSale(1);
        half.finalPrice = 12500.5;
        half.phone.clear();
        StoreMainInvoice small = offlineSale(2);
        small.finalPrice = 999;
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(half));
        QVERIFY(SaleInvoiceStore(DB::instance()).insertStoreMainInvoice(small));
        PreInvoices& page = f.open();
        // 12,500.5 + 999 is 13,499.5; the half is dropped, not rounded up.
        QCOMPARE(page.pendingTotal(), qint64(13499));
        QCOMPARE(page.findChild<QLabel*>(QStringLiteral("pendingTotal"))->text(),
                 QStringLiteral("13,499 تومان"));
        QStringList amounts;
        for (QLabel* l : page.findChildren<QLabel*>(QStringLiteral("cardAmount"))) {
            amounts.append(l->text());
        }
        // Sale 2 is newer, so its amount comes first.
        QCOMPARE(amounts, (QStringList{"999 تومان", "12,500 تومان"}));
        QStringList titles;
        for (QLabel* l : page.findChildren<QLabel*>(QStringLiteral("cardTitle"))) {
            titles.append(l->text());
        }
        QVERIFY(titles.contains(QStringLiteral("مشتری متفرقه / بدون نام")));
    }

    // Two full loads in flight: only the newer one fills the list, so no row shows twice.
    void newerFullLoadWins() {
        Fixture f(QStringLiteral("queue_overlap"), 0);
        HeldLoader held;
        PreInvoices& page = f.open(held.loader());
        page.getAllData();
        QCOMPARE(held.calls.size(), 2);
        // Call 0 came from opening the page, call 1 from getAllData(). Answering them in reverse
        // makes call 0 the late one; adding its rows too would give 6.
        held.calls[1].done(rows(0, 3));
        held.calls[0].done(rows(0, 3));
        QCOMPARE(page.invoices().size(), 3);
        QVERIFY(!page.isLoading());
    }

    // A failed further page is read again at the next attempt instead of being skipped.
    void failedPageIsReadAgain() {
        Fixture f(QStringLiteral("queue_more_fails"), 0);
        HeldLoader held;
        PreInvoices& page = f.open(held.loader());
        held.calls[0].done(rows(0, 30));
        page.loadMoreData();
        QCOMPARE(held.calls.last().offset, 30);
        held.calls.last().done(std::nullopt);
        // The page number moves only after a successful read. Moving it here would make the next
        // request start at 60 and lose the rows from 30 on.
        QCOMPARE(page.page(), 0);
        QVERIFY(!page.isLoadingMore());
        page.loadMoreData();
        QCOMPARE(held.calls.last().offset, 30);
        held.calls.last().done(rows(30, 2));
        QCOMPARE(page.page(), 1);
        QCOMPARE(page.invoices().size(), 32);
        // Two rows are fewer than a full page of 30, which marks the end.
        QVERIFY(!page.hasMore());
    }

    void registeredFromDetailLeavesTheList() {
        Fixture f(QStringLiteral("queue_registered"), 2);
        constants::allApprovedPayItems().clear();
        PreInvoices& page = f.open();
        page._applyDetailResult(QVariantMap{{"type", "delete"}, {"invoiceId", 1}});
        page._applyDetailResult(
            QVariantMap{{"type", "approved"}, {"invoiceId", 900}, {"payId", "pay-9"}});
        QCOMPARE(page.invoices().size(), 2);
        // Rows are matched by payment id: 900 belongs to no row here, yet pay-1 removes sale 1,
        // while pay-9 above removed nothing.
        page._applyDetailResult(
            QVariantMap{{"type", "approved"}, {"invoiceId", 900}, {"payId", "pay-1"}});
        QCOMPARE(page.invoices().size(), 1);
        QVERIFY(f.connection.notSaveInvoice());
        page._applyDetailResult(
            QVariantMap{{"type", "approved"}, {"invoiceId", 901}, {"payId", "pay-0"}});
        QVERIFY(page.invoices().isEmpty());
        QVERIFY(!f.connection.notSaveInvoice());
        QCOMPARE(constants::allApprovedPayItems(), (QStringList{"pay-1", "pay-0"}));
    }

    // The bottom button follows the link without a reload.
    void uploadButtonFollowsTheLink() {
        Fixture f(QStringLiteral("queue_button"), 1);
        PreInvoices& page = f.open();
        QVERIFY(!f.uploadButton()->isEnabled());
        QCOMPARE(f.uploadButton()->text(), QStringLiteral("اتصال با سرور برقرار نیست"));
        f.connection.setTextMain(ConnectingState::onlineText());
        // The button is looked up on each try and may be missing for a moment while the page
        // changes.
        QTRY_VERIFY(f.uploadButton() && f.uploadButton()->isEnabled());
        QCOMPARE(
            f.uploadButton()->text(),
            QStringLiteral(
                "ارسال و همگام‌سازی تمام فاکتورها با سرور"));
        QCOMPARE(page.invoices().size(), 1);
    }
};

QTEST_MAIN(NotInvoicesListTest)
#include "not_invoices_list_test.moc"
