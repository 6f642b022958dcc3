/*
 * Runs the supplier list, its add and rename forms, a supplier's purchase list and the
 * raw-material sheet against a real database, without a live server. Each test seeds rows through
 * the stores and builds a screen on the ports of a PurchaseRecorder, which sets the online state
 * and collects errors, sent messages and closes. Server answers are put on the recorder's bus by
 * hand, so the test decides which answer a waiting form sees. Later work is awaited with the QTRY
 * macros. DB::instance() and the documents folder override are shared by the whole process, so
 * init() points both at a fresh directory.
 */
#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "screens/store_provider/add_new_store_provider.h"
#include "screens/store_provider/check_init_detail.h"
#include "screens/store_provider/edit_store_provider.h"
#include "screens/store_provider/store_provider_detail.h"
#include "screens/store_provider/store_providers.h"
#include "server/broadcast_answers.h"
#include "services/supplier_records.h"
#include "support/purchase_recorder.h"
#include "support/test_env.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"
#include "db/settings_store.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QtTest>

#include <memory>

// The supplier screens over a real database: the list and its search, the add and rename forms
// and the answers they wait for, a supplier's purchases with totals, paging and sheet results,
// and the raw-material purchase with its deletion.
namespace {

// The amounts tell their sources apart: the price is 1000, while the lines of a "main" record come
// to 1 x 100 = 100 and those of an "init" record to 2.5 x 1999 = 4997.5. A total therefore shows
// which field a screen has summed.
StoreCheck stored(qint64 id, qint64 provider, qint64 isPassed, const QString& type = "main") {
    StoreCheck c;
    c.id = id;
    c.storeProviderId = provider;
    c.price = 1000;
    c.factorCode = QStringLiteral("F-%1").arg(id);
    c.code = QStringLiteral("S-%1").arg(id);
    c.description = QStringLiteral("note");
    c.date = QStringLiteral("2024/4/27");
    c.checkType = type;
    c.allLogs = type == QLatin1String("init")
                    ? QStringLiteral(R"([{"productId":4,"count":2.5,"price":1999}])")
                    : QStringLiteral(R"([{"productId":1,"count":1,"productionPrice":100}])");
    // The record is added yesterday although its own date lies in 2024, so a filter on yesterday
    // finds it only if it goes by addedDate.
    c.addedDate = QDateTime::currentDateTime().addDays(-1).toString(Qt::ISODateWithMs);
    c.isPassed = isPassed;
    return c;
}

// QVERIFY returns from this helper only: a failed insert marks the test as failed, but the calling
// test goes on.
void addProvider(qint64 id, const QString& name) {
    StoreProvider p;
    p.id = id;
    p.name = name;
    QVERIFY(PurchaseStore(DB::instance()).addStoreProvider(p));
}

}  // namespace

class SupplierScreensTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before every test function and every data row, so ids such as 5 or 7 can
    // be used again without meeting the rows of an earlier test.
    void init() {
        const QString dir = testenv::freshDir(QStringLiteral("supplier_screens"));
        QVERIFY(DB::instance().open(dir));
        DocumentsFolder::setOverride(dir);
    }
    // Drops the override so that nothing after the test resolves documents in its directory.
    void cleanup() { DocumentsFolder::setOverride(QString()); }

    void listWithoutSuppliers() {
        PurchaseRecorder rec;
        StoreProviders page(DB::instance(), rec.ports());
        // No events have run since the constructor, so the list has to be loaded inside it; only
        // the chart may come later and is waited for.
        QVERIFY(!page.isLoading());
        QCOMPARE(page.countsText(), QStringLiteral("0 تامین کننده ثبت شده|0|0|0 مورد"));
        QTRY_VERIFY(page.chartReady());
        QVERIFY(page.chartPoints().isEmpty());
    }

    void listSearchSurvivesReload() {
        for (auto [id, name] : {std::pair{3, "Mill"}, {7, "Bakery"}, {12, "Dairy"}})
            addProvider(id, name);
        QVERIFY(PurchaseStore(DB::instance()).addStoreCheck(stored(1, 7, 1)));
        PurchaseRecorder rec;
        StoreProviders page(DB::instance(), rec.ports());
        // The supplier with the highest id comes first.
        QCOMPARE(page.shownList().first().id, qint64(12));
        page.searchField()->setText(QStringLiteral("BAK"));
        // Capital BAK finds Bakery, so the search ignores case. The first number of the counts
        // stays at 3 because it counts the registered suppliers, not the matches.
        QCOMPARE(page.shownList().size(), 1);
        QCOMPARE(page.countsText(), QStringLiteral("3 تامین کننده ثبت شده|3|1|1 مورد"));
        addProvider(20, "bakehouse");
        page.refreshData();
        // The reload does not finish inside refreshData(), so the list is judged only once loading
        // has ended. Of the four suppliers now stored, Bakery and bakehouse match BAK.
        QTRY_VERIFY(!page.isLoading());
        // The typed search still applies to the reloaded list.
        QCOMPARE(page.shownList().size(), 2);
        QTRY_VERIFY(page.chartReady());
        // Only supplier 7 has a purchase and makes a point. Its sale is the price of 1000, not the
        // 100 that the lines add up to.
        QCOMPARE(page.chartPoints().size(), 1);
        QCOMPARE(page.chartPoints().first().sale, 1000.0);
    }

    void listOpensAndSettings() {
        PurchaseRecorder rec;
        StoreProviders page(DB::instance(), rec.ports());
        QStringList opened;
        // The hooks replace the navigation, so the test sees what the page asks to open without
        // building a second screen.
        page.pushDetail = [&](QWidget*, const QString& name, qint64 id) {
            opened << name + QString::number(id);
        };
        int addClosed = 0;
        page.showAddForm = [&](QWidget*, std::function<void()> closed) {
            ++addClosed;
            closed();  // closed without saving still reloads
        };
        // Id 0 is not treated as missing: it reaches the detail hook together with the name,
        // unchanged.
        page.openProvider(QStringLiteral("تامین کننده"), 0);
        QCOMPARE(opened, QStringList{QStringLiteral("تامین کننده0")});
        page.openAddProvider();
        QCOMPARE(addClosed, 1);
        // The closed callback has already run inside openAddProvider(), so the reload must be
        // under way here.
        QVERIFY(page.isLoading());
        QTRY_VERIFY(!page.isLoading());
        ProviderChartSettings s = page.chartSettings();
        s.chartType = QStringLiteral("column");
        page.changeSettings(s);
        QFile file(ProviderChartSettings::filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read without a wait, so changeSettings() must have written it by the time it
        // returns, byte for byte as toJson() gives it.
        QCOMPARE(file.readAll(), s.toJson());
    }

    // An empty error column means that the form is expected to send. The check for a taken name
    // respects case: with Mill stored, "Mill" is refused before sending, while "mill" goes out to
    // the server.
    void addForm_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << true << "نام تامین کننده را وارد کنید";
        QTest::newRow("blanks only") << "   " << true << "نام تامین کننده را وارد کنید";
        QTest::newRow("taken") << "Mill" << true << "تامین کننده ای با این نام قبلا ثبت شده است";
        QTest::newRow("offline") << "Bakery" << false
                                 << "ارتباط با سرور قطع می باشد. لطفا ارتباط اینترنت را بررسی کنید";
        QTest::newRow("case differs: sent") << "mill" << true << "";
    }
    void addForm() {
        QFETCH(QString, name);
        QFETCH(bool, online);
        QFETCH(QString, error);
        addProvider(3, "Mill");
        PurchaseRecorder rec;
        rec.online = online;
        AddNewStoreProvider form(DB::instance(), rec.ports());
        form.nameField()->setText(name);
        form.submit();
        form.submit();  // a second press while sending sends nothing more
        // value(0) gives an empty string when no error was recorded, so one comparison serves both
        // the refused and the sent rows.
        QCOMPARE(rec.errors().value(0), error);
        QCOMPARE(rec.sent.size(), error.isEmpty() ? 1 : 0);
        // A refused form must leave the sending state, since a press in that state sends nothing
        // and a corrected name could not go out.
        QCOMPARE(form.sending(), error.isEmpty());
    }

    // The form has no id for the new supplier, so it knows its answer by the name it sent: "Other"
    // is ignored both before and after the send, and "Bakery" closes it.
    void addFormWaitsForItsOwnSupplier() {
        PurchaseRecorder rec;
        AddNewStoreProvider form(DB::instance(), rec.ports());
        // Another device's supplier before anything was sent closes nothing.
        rec.bus.emitLocal(busevent::approveAddStoreProvider,
                          {{"providerId", 8}, {"name", "Other"}});
        form.nameField()->setText(QStringLiteral("Bakery"));
        form.submit();
        rec.bus.emitLocal(busevent::approveAddStoreProvider,
                          {{"providerId", 8}, {"name", "Other"}});
        // Lets a queued close run before the count is checked; otherwise a wrong close could come
        // too late to be noticed.
        QCoreApplication::processEvents();
        QCOMPARE(rec.closes, 0);
        rec.bus.emitLocal(busevent::approveAddStoreProvider,
                          {{"providerId", 9}, {"name", "Bakery"}});
        QTRY_COMPARE(rec.closes, 1);
        QCOMPARE(rec.shown.last().text, QStringLiteral("تامین کننده جدید اضافه شد"));
    }

    // A typed Persian name stands at the field's right edge, where the program reads from.
    void namesStartAtTheRightEdge_data() {
        QTest::addColumn<QString>("field");
        QTest::newRow("supplier search") << "search";
        QTest::newRow("new supplier's name") << "new";
        QTest::newRow("renamed supplier's name") << "rename";
    }
    // Draws the field under a right-to-left layout and looks for the leftmost pixel of its text. A
    // short name that starts at the right edge leaves the left half empty, while a left-aligned
    // one puts ink there.
    void namesStartAtTheRightEdge() {
        QFETCH(QString, field);
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PurchaseRecorder rec;
        // Owns whichever screen is built. box points into that screen and is valid only while it
        // lives.
        std::unique_ptr<QWidget> screen;
        QLineEdit* box = nullptr;
        if (field == QLatin1String("search")) {
            auto* page = new StoreProviders(DB::instance(), rec.ports());
            box = page->searchField();
            screen.reset(page);
        } else if (field == QLatin1String("new")) {
            auto* form = new AddNewStoreProvider(DB::instance(), rec.ports());
            box = form->nameField();
            screen.reset(form);
        } else {
            auto* form =
                new EditStoreProvider(DB::instance(), QStringLiteral("Mill"), 7, rec.ports());
            box = form->nameField();
            screen.reset(form);
        }
        screen->resize(800, 900);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        box->setText(QStringLiteral("پخش قهوه"));
        // Selection and focus are dropped so that a highlight or a text cursor is not taken for
        // ink.
        box->deselect();
        box->clearFocus();
        const QImage image = box->grab().toImage();
        // The layout direction belongs to the whole application, so it is put back as soon as the
        // picture is taken, before a failing check below can end the test.
        QApplication::setLayoutDirection(Qt::LeftToRight);
        // One pixel near the top at half width serves as the background that all others are
        // compared with.
        const QColor ground = image.pixelColor(image.width() / 2, 3);
        // Starts one past the last column and keeps that value if no ink is found, which the first
        // check below reports.
        int left = image.width();
        // Four pixels on each side are left out to keep the field's edge from counting as text.
        for (int y = 4; y < image.height() - 4; ++y) {
            for (int x = 4; x < image.width() - 4; ++x) {
                // Lightness runs from 0 to 255. The absolute difference makes dark text on a light
                // ground and the reverse both count, and the threshold of 60 passes over faint
                // smoothing.
                if (std::abs(image.pixelColor(x, y).lightness() - ground.lightness()) > 60) {
                    left = std::min(left, x);
                }
            }
        }
        QVERIFY2(left < image.width(), "the field draws nothing");
        QVERIFY2(left > image.width() / 2,
                 qPrintable(QStringLiteral("ink from %1 of %2 px").arg(left).arg(image.width())));
    }

    // A pasted 5,000-character name is cut at the forms' limit, in the field and in what is sent.
    void longNamesAreCut() {
        // The text goes in through insert(), which adds it at the cursor as a paste does, so the
        // field itself has to do the cutting.
        const QString pasted(5000, QChar(0x0628));
        PurchaseRecorder rec;
        AddNewStoreProvider added(DB::instance(), rec.ports());
        added.nameField()->insert(pasted);
        QCOMPARE(added.nameField()->text().size(), suppliers::kNameMaxLength);
        added.submit();
        QCOMPARE(rec.sent.size(), 1);
        // The two checks together fix the length in the message: a run of exactly the limit is
        // found, and a run one character longer is not.
        QVERIFY(rec.sent.first().contains(QString(suppliers::kNameMaxLength, QChar(0x0628))));
        QVERIFY(!rec.sent.first().contains(QString(suppliers::kNameMaxLength + 1, QChar(0x0628))));
        EditStoreProvider renamed(DB::instance(), QStringLiteral("Mill"), 7, rec.ports());
        // With everything selected the paste replaces "Mill", so the cut text has the full limit
        // to itself.
        renamed.nameField()->selectAll();
        renamed.nameField()->insert(pasted);
        QCOMPARE(renamed.nameField()->text().size(), suppliers::kNameMaxLength);
    }

    // Takes one form through a blank name, a lost connection and a successful send. A refusal
    // keeps the form usable: after the offline error the same text is submitted again without
    // being retyped.
    void renameForm() {
        PurchaseRecorder rec;
        EditStoreProvider form(DB::instance(), QStringLiteral("Mill"), 7, rec.ports());
        form.nameField()->setText(QStringLiteral("  "));
        form.submit();
        QCOMPARE(rec.errors(), QStringList{QStringLiteral("نام تامین کننده را وارد کنید")});
        rec.online = false;
        form.nameField()->setText(QStringLiteral("New Mill "));
        form.submit();
        QCOMPARE(rec.errors().last(), QStringLiteral("اتصال با سرور برقرار نیست"));
        QVERIFY(rec.sent.isEmpty());
        rec.online = true;
        form.submit();
        // The whole text is compared, so the order of the keys counts too. The space after "New
        // Mill" shows that the name is sent untrimmed, although a name of blanks alone is refused.
        QCOMPARE(rec.sent,
                 QStringList{QStringLiteral(
                     R"({"providerId":7,"newName":"New Mill ","type":"updateProviderName"})")});
        // Unlike the add form, this one knows its supplier's id, so an answer for supplier 8 must
        // leave it open.
        rec.bus.emitLocal(busevent::finalUpdateProviderName, {{"newName", "X"}, {"providerId", 8}});
        QCoreApplication::processEvents();
        QCOMPARE(rec.closes, 0);
        rec.bus.emitLocal(busevent::finalUpdateProviderName,
                          {{"newName", "New Mill "}, {"providerId", 7}});
        QTRY_COMPARE(rec.closes, 1);
        // The close hands the new name to the opener under newName, the key that applyRename() of
        // the detail page also reads.
        QCOMPARE(rec.closedWith.value(0).toMap().value("newName").toString(),
                 QStringLiteral("New Mill "));
    }

    void detailPagesAndTotals() {
        addProvider(5, "Bakery");
        // Record 1 gets isPassed 1, record 2 gets 11 and the rest get 0. Both 1 and 11 count as
        // paid, which gives cheques of 2 x 1000 = 2000, while the purchase total adds up the
        // lines: 60 x 100 = 6000.
        for (int i = 1; i <= 60; ++i)
            QVERIFY(PurchaseStore(DB::instance())
                        .addStoreCheck(stored(i, 5, i <= 2 ? (i == 1 ? 1 : 11) : 0)));
        // This purchase belongs to supplier 6 and must appear neither in the list nor in the
        // totals of supplier 5.
        QVERIFY(PurchaseStore(DB::instance()).addStoreCheck(stored(61, 6, 1)));
        PurchaseRecorder rec;
        StoreProviderDetail page(DB::instance(), QStringLiteral("Bakery"), 5, rec.ports());
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.fullList().size(), 60);
        QCOMPARE(page.shownList().first().id, qint64(60));
        // Cards are built 50 at a time, so 60 records leave 10 for showMore(). After that nothing
        // is left to add and the button hides.
        QCOMPARE(page.cardCount(), 50);
        QVERIFY(!page.moreButton()->isHidden());
        // Every record counts, not only the first 51.
        QCOMPARE(page.totals().purchase, 6000.0);
        QCOMPARE(page.totals().cheques, 2000.0);
        page.showMore();
        QCOMPARE(page.cardCount(), 60);
        QVERIFY(page.moreButton()->isHidden());
        // The stored 2024/4/27 is the eighth day of the second month of 1403 in the Persian
        // calendar, written here with the day first.
        QCOMPARE(page.shownList().last().date, QStringLiteral("8-2-1403"));

        // Deleting record 1 takes its lines, 100, off the purchases and its price, 1000, off the
        // cheques. Paying record 3 then adds 1000 to the cheques. Both take effect at once, with
        // no reload to wait for.
        page.applyRecordResult(QVariantMap{{"checkId", 1}, {"type", "delete"}});
        QCOMPARE(page.totals().purchase, 5900.0);
        QCOMPARE(page.totals().cheques, 1000.0);
        page.applyRecordResult(QVariantMap{{"checkId", 3}, {"type", "pay"}});
        QCOMPARE(page.totals().cheques, 2000.0);

        page.searchField()->setText(QStringLiteral("S-5"));
        QCOMPARE(page.shownList().size(), 11);  // 5, 50..59
        page.searchField()->setText(QString());
        // Record 2 leads because record 1 was deleted above.
        QCOMPARE(page.shownList().first().id, qint64(2));  // storage order after a search
        // Start and end are the same day, and that day is included. All 59 records left after the
        // deletion fall on it, so the chart has a single point.
        page.filterDate(QDate::currentDate().addDays(-1), QDate::currentDate().addDays(-1));
        QCOMPARE(page.shownList().size(), 59);
        QVERIFY(!page.isLoading());
        QVERIFY(page.chartPoints().size() == 1);
    }

    void detailOpensAndRenames() {
        QVERIFY(PurchaseStore(DB::instance()).addStoreCheck(stored(1, 5, 1, "init")));
        QVERIFY(PurchaseStore(DB::instance()).addStoreCheck(stored(2, 5, 0)));
        PurchaseRecorder rec;
        // Twenty-two characters are one more than the title shows: it is cut to 21 plus three
        // dots, while shownName() keeps the full name.
        StoreProviderDetail page(DB::instance(), QString(22, QLatin1Char('n')), 5, rec.ports());
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.titleText(), QString(21, QLatin1Char('n')) + "...");
        QStringList opened;
        // This replacement sheet reports a deletion the moment it opens. The page drops the record
        // from its list, but the database is not touched, which is why the reload at the end finds
        // both purchases again.
        page.openRecordSheet = [&](QWidget*, const StoreCheck& r, auto closed) {
            opened << r.checkType;
            closed(QVariantMap{{"checkId", r.id}, {"type", "delete"}});
        };
        page.openRecord(1);
        page.openRecord(2);
        QCOMPARE(opened, (QStringList{"init", "main"}));
        QVERIFY(page.shownList().isEmpty());
        // Another supplier's rename leaves the title; its own changes it.
        page.applyRename(QVariantMap{{"newName", "Other"}, {"providerId", 6}});
        QCOMPARE(page.shownName(), QString(22, QLatin1Char('n')));
        page.applyRename(QVariantMap{{"newName", "Mill"}, {"providerId", 5}});
        QCOMPARE(page.shownName(), QStringLiteral("Mill"));
        QTRY_COMPARE(page.titleText(), QStringLiteral("Mill"));
        QStringList entries;
        // The hook must get the name as it stands after the rename. Its closed callback is what
        // starts the reload awaited below.
        page.openPurchaseEntry = [&](QWidget*, const QString& name, qint64 id,
                                     std::function<void()> closed) -> bool {
            entries << name + QString::number(id);
            closed();
            return true;
        };
        page.openNewPurchase();
        QCOMPARE(entries, QStringList{QStringLiteral("Mill5")});
        QTRY_VERIFY(!page.isLoading());
        QCOMPARE(page.shownList().size(), 2);  // reloaded from the database
    }

    void newPurchaseNeedsTheFlag() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // The default settings are stored first so that there is a row to update, and the result
        // confirms that the flag was really written.
        QCOMPARE(SettingsStore(DB::instance()).updateAddPurchaseOrder(false), WriteResult::Written);
        QWidget window;
        window.resize(800, 600);
        PurchaseRecorder rec;
        // The window owns the page and deletes it. openPurchaseEntry keeps its default here, so a
        // sheet opened over the window would show up in openSheets().
        auto* page = new StoreProviderDetail(DB::instance(), QStringLiteral("Bakery"), 5,
                                             rec.ports(), &window);
        window.show();
        page->openNewPurchase();
        QVERIFY(CustomModalBottomSheet::openSheets(&window).isEmpty());
    }

    void rawMaterialDetail() {
        StoreInitProduct flour;
        flour.id = 4;
        flour.name = QStringLiteral("Flour");
        flour.unit = QStringLiteral("kg");
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // Material 4 is the product named in the lines of an "init" record, so the sheet has a
        // name and a unit to look up.
        QVERIFY(RawMaterialStore(DB::instance()).insertMultipleProductsSafely({flour}));
        StoreCheck r = stored(12, 5, 11, "init");
        r.date = QStringLiteral("2024/4/27");
        QVERIFY(PurchaseStore(DB::instance()).addStoreCheck(r));
        PurchaseRecorder rec;
        CheckInitDetail sheet(DB::instance(), 12, rec.ports());
        QVERIFY(!sheet.loading());
        // 2.5 x 1999 = 4997.5, and the fraction is dropped instead of being rounded up to 4998.
        QCOMPARE(sheet.lines().totalAmount, qint64(4997));
        // The sheet writes the year first, where the supplier's list shows the same day as
        // 8-2-1403.
        QVERIFY(sheet.summaryText().contains(QStringLiteral("1403-2-8")));
        QVERIFY(sheet.summaryText().contains(QStringLiteral("2.5")));
        // An isPassed of 11 reads as paid here too, in line with the cheque total of the detail
        // page.
        QCOMPARE(sheet.statusButton()->text(), QStringLiteral("پرداخت شده"));
        sheet.pressEdit();
        QCOMPARE(rec.errors().last(), QStringLiteral("این گزینه به زودی فعال خواهد شد"));
        rec.online = false;
        // Without a connection the press must not set the deleting state, so that the press after
        // the link returns still goes through.
        sheet.pressDelete();
        QVERIFY(rec.sent.isEmpty());
        QVERIFY(!sheet.deleting());
        rec.online = true;
        sheet.pressDelete();
        QCOMPARE(rec.sent,
                 QStringList{QStringLiteral(R"({"checkId":12,"type":"deleteInitCheck"})")});
        // Another purchase's deletion does not close it; its own does, once.
        rec.bus.emitLocal(busevent::deleteInitCheckFinalMessage, {{"checkId", 13}});
        rec.bus.emitLocal(busevent::approvedDeleteCheck, {{"checkId", 13}});
        QCoreApplication::processEvents();
        QCOMPARE(rec.closes, 0);
        // One deletion is answered by two events that both name purchase 12. The first one closes
        // the sheet, and the second must not close it again.
        rec.bus.emitLocal(busevent::deleteInitCheckFinalMessage, {{"checkId", 12}});
        rec.bus.emitLocal(busevent::approvedDeleteCheck, {{"checkId", 12}});
        QTRY_COMPARE(rec.closes, 1);
        QCoreApplication::processEvents();
        QCOMPARE(rec.closes, 1);
        // This is the type value that applyRecordResult() of the detail page takes to remove a
        // record.
        QCOMPARE(rec.closedWith.first().toMap().value("type").toString(), QStringLiteral("delete"));

        // The double takes a deleted purchase's materials back off the stock it keeps; a purchase
        // it never answered comes back without "newCount".
        QVariantMap memory;
        // Both calls share this context, so the purchase answered first is known when its deletion
        // arrives.
        testserver::AnswerContext context{7, memory};
        const auto bought =
            testserver::answerFor({{"type", "addInitFactorCheck"},
                                   {"checkId", 40},
                                   {"allLogs", R"([{"productId":4,"count":3,"price":10}])"}},
                                  context);
        QCOMPARE(bought.first().broadcast.value("newCount").toList().first().toMap().value("count"),
                 QVariant("3"));
        const auto deleted =
            testserver::answerFor({{"type", "deleteInitCheck"}, {"checkId", 40}}, context);
        // Three were bought and three are taken back, leaving 0. The count is a number here,
        // whereas the answer to the purchase carried it as text.
        QCOMPARE(deleted.first().broadcast.value("newCount").toList(),
                 (QVariantList{QVariantMap{{"productId", 4}, {"count", 0.0}}}));
        const auto unknown =
            testserver::answerFor({{"type", "deleteInitCheck"}, {"checkId", 41}}, context);
        QVERIFY(!unknown.first().broadcast.contains("newCount"));

        PurchaseRecorder gone;
        CheckInitDetail missing(DB::instance(), 99, gone.ports());
        // Loading also ends when there is no such record, so a finished load alone does not mean
        // that there is something to show; found() tells the two apart.
        QVERIFY(!missing.loading());
        QVERIFY(!missing.found());
    }
};

QTEST_MAIN(SupplierScreensTest)
#include "supplier_screens_test.moc"
