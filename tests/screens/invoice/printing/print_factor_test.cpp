/*
 * Drives the PrintFactor sheet as a cashier would and checks what leaves it: print jobs, bus
 * frames, launched SMS links, stored customers, and the notices and labels on screen. A test
 * builds a Fixture, which opens a database and installs the recording printer and the signed-in
 * user, then writes its settings and rows, opens the sheet on a sale and triggers one action.
 * Results come back through signals and queued calls, so tests wait for them before reading the
 * recorders. Printer, user, database, notice recorder and platform services are process-wide,
 * which is why they are installed and removed around each sheet.
 */
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "components/message_recorder.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/print_service.h"
#include "providers/connecting_state.h"
#include "screens/invoice/printing/print_customer_sheet.h"
#include "screens/invoice/printing/print_factor.h"
#include "bus/safe_background_service.h"
#include "support/invoice_builder.h"
#include "support/recording_url_launcher.h"
#include "support/test_env.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"
#include "db/settings_store.h"

namespace {

constexpr qint64 kOfflineId = 1'741'336'800'000'000;  // a local id: creation time in microseconds

struct Notice {
    MessageType type;
    QString text;
};

// One sheet in a window, with a recording printer, bus, link state and clock.
struct Fixture {
    // Shared with PrintService, so the fixture can still change the printers or failures and read
    // the jobs after installing it.
    std::shared_ptr<RecordingPrintService> printer = std::make_shared<RecordingPrintService>();
    SafeBackgroundService bus;
    ConnectingState connection;
    // Month, day, hour, minute and second all have one digit, so the frame in printInPosFrame
    // shows that nothing is padded: "1403-7-9" and "9:5:7".
    FakeClock clock{QDateTime(QDate(2024, 9, 30), QTime(9, 5, 7))};  // 1403/7/9
    QList<Notice> notices;
    QStringList sent;
    // Declared after the bus and the sent list, so it is destroyed before both; its handler
    // appends to that list.
    BusSubscription listening;
    QWidget window;
    // Null until open(). The window is its Qt parent, but the destructor deletes it earlier, and
    // Qt then takes it off the window's children, so it is not deleted twice.
    PrintFactor* sheet = nullptr;

    // The database is a singleton that an earlier test or data row may have left open, so it is
    // closed before it is opened in this test's own directory. The settings row must exist before
    // tests update printer names or the current turn.
    explicit Fixture(const QString& name) {
        DB& db = DB::instance();
        db.close();
        db.open(testenv::freshDir(name));
        (void)SettingsStore(db).insertDefaultSettings();
        userModel account;
        // This id ends the invoice link that invoiceSms expects: "apis/factor/4821/7".
        account.id = 7;
        account.userName = QStringLiteral("09125550000");
        account.name = QStringLiteral("کافه نمونه");
        account.deviceCode = QStringLiteral("D1");
        constants::setUser(account);
        PrintService::setInstance(printer);
        // "Kitchen" is only part of a printer name, and "Office" is the one flagged as default;
        // the printer choice rows depend on both facts.
        printer->printers = {{"Kitchen 2", "Kitchen 2", false}, {"Office", "Office", true}};
        listening = bus.on(QStringLiteral("sendMessage"), [this](const QVariantMap& data) {
            sent.append(data.value(QStringLiteral("message")).toString());
        });
        window.resize(1000, 700);
    }
    ~Fixture() {
        // The sheet goes first, while the printer service, the user and the services it was given
        // still exist. The recorder captures this fixture, so it must be unset before the fixture
        // is gone.
        delete sheet;
        setMessageRecorder({});
        PrintService::setInstance(nullptr);
        constants::clearUser();
    }

    // Call it once per fixture: a second call would replace the pointer and leave the first sheet
    // alive in the window. The services are pointers to fixture members, so the sheet must not
    // outlive the fixture.
    PrintFactor& open(const PrintFactorData& data) {
        PrintFactorServices services;
        services.bus = &bus;
        services.connection = &connection;
        services.clock = &clock;
        // Set before the sheet is built, so notices raised during construction are recorded too.
        setMessageRecorder([this](QWidget*, MessageType type, const QString& text, int) {
            notices.append({type, text});
        });
        sheet = new PrintFactor(DB::instance(), data, services, &window);
        sheet->resize(window.size());
        // Shown after the sheet is created: Qt shows existing children with their parent, but a
        // child added later would stay hidden and the visibility checks would prove nothing.
        window.show();
        return *sheet;
    }
    // The link state is carried by its text, so setting the online text is what puts the link up.
    // Without this call the sheet counts as offline.
    void goOnline() { connection.setTextMain(ConnectingState::onlineText()); }
    QStringList texts(MessageType type) const {
        QStringList list;
        for (const Notice& notice : notices) {
            if (notice.type == type) {
                list.append(notice.text);
            }
        }
        return list;
    }
    // The spy is made before PCP() so that even a signal sent at once is counted. A failed wait
    // returns from this helper, not from the test that called it.
    void quickPrint() {
        QSignalSpy done(sheet, &PrintFactor::quickPrintFinished);
        sheet->PCP();
        QTRY_COMPARE(done.count(), 1);
    }
    // Names come in job order, and a printer listed as failing leaves no job, so a test sees both
    // the order and the gaps.
    QStringList printedOn() const {
        QStringList names;
        for (const auto& job : printer->jobs) {
            names.append(job.printerName);
        }
        return names;
    }
    // Null means no customer sheet is open; tests use that to see it close or stay away.
    PrintCustomerSheet* customerSheet() const { return window.findChild<PrintCustomerSheet*>(); }
};

// The base sale: 2 x 15000 = 30000, no discount, a server id and a named customer. Tests that need
// the customer question clear the name or set it to "0".
PrintFactorData sale() {
    PrintFactorData data;
    data.products = {QVariantMap{{"name", "چای"}, {"price", 15000}, {"count", 2}}};
    data.userName = QStringLiteral("سارا");
    data.finalPrice = 30000;
    data.remindPrice = 30000;
    data.invoiceId = 4821;
    return data;
}

}  // namespace

// QtTest runs a slot once per row of its matching _data slot, and each run builds a new Fixture,
// so rows do not share a sheet or its recorders.
class PrintFactorTest : public QObject {
    Q_OBJECT
private slots:
    void effectiveNumbers_data() {
        QTest::addColumn<qint64>("invoiceId");
        QTest::addColumn<qint64>("seqId");
        QTest::addColumn<qint64>("storedSeq");  // the stored invoice with that id; 0: none
        QTest::addColumn<qint64>("latestSeq");  // another invoice of this device; 0: none
        QTest::addColumn<qint64>("factorId");
        // The offline rows remove one source at a time: the sale's own seqId 12 beats the stored 5
        // and the latest 9, then 5 beats 9, then 9 is used, and last the local id itself.
        QTest::newRow("offline with seqId 12") << kOfflineId << 12LL << 5LL << 9LL << 12LL;
        QTest::newRow("offline, stored seqId 5") << kOfflineId << 0LL << 5LL << 9LL << 5LL;
        QTest::newRow("offline, device's latest") << kOfflineId << 0LL << 0LL << 9LL << 9LL;
        QTest::newRow("offline, nothing: the local id")
            << kOfflineId << 0LL << 0LL << 0LL << kOfflineId;
        QTest::newRow("server id 4821 whatever seqId") << 4821LL << 3LL << 0LL << 9LL << 4821LL;
        // Guards the line between server ids and local ids: 10,000,001 must come back unchanged,
        // although a seqId of 3 is at hand.
        QTest::newRow("ten million is still a server id")
            << 10'000'001LL << 3LL << 0LL << 0LL << 10'000'001LL;
    }
    void effectiveNumbers() {
        QFETCH(qint64, invoiceId);
        QFETCH(qint64, seqId);
        QFETCH(qint64, storedSeq);
        QFETCH(qint64, latestSeq);
        Fixture fixture("print_factor_numbers");
        // Stored under the sale's own id but for another device, so it is found by id. Its turn of
        // 6 is what the queue number checks below expect.
        if (storedSeq > 0) {
            QVERIFY(SaleInvoiceStore(DB::instance())
                        .insertStoreMainInvoice(
                            InvoiceBuilder(invoiceId).seq(storedSeq).device("OTHER").turn(6)));
        }
        // Id 77 differs from every sale id in the rows, so this invoice can supply a number only
        // as the device's latest. Its turn is not borrowed: without a stored invoice the queue
        // number is still 0.
        if (latestSeq > 0) {
            QVERIFY(SaleInvoiceStore(DB::instance())
                        .insertStoreMainInvoice(InvoiceBuilder(77).seq(latestSeq)));
        }
        PrintFactorData data = sale();
        data.invoiceId = invoiceId;
        data.seqId = seqId;
        PrintFactor& sheet = fixture.open(data);
        QTEST(sheet._getEffectiveFactorId(), "factorId");
        QCOMPARE(sheet.effectiveFactorId(), QString::number(sheet._getEffectiveFactorId()));
        // Queue number: the sale's, else the stored invoice's, else the current one, else 0.
        QCOMPARE(sheet._getEffectiveTurn(), storedSeq > 0 ? 6LL : 0LL);
        // Changed while the sheet is open: the answer moves from 0 to 3 without reopening, so the
        // setting is read at each call. A stored turn of 6 still wins.
        QVERIFY(DB::instance().exec(QStringLiteral("UPDATE Settings SET currentTurn = 3")));
        QCOMPARE(sheet._getEffectiveTurn(), storedSeq > 0 ? 6LL : 3LL);
    }

    // The two names treat empty differently: an empty main name falls back to the default printer,
    // while an empty second name prints nothing more.
    void quickPrintChoosesPrinters_data() {
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<QStringList>("printedOn");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<bool>("success");
        QTest::newRow("name contained")
            << "Kitchen"
            << "" << QStringList{} << QStringList{"Kitchen 2"} << QStringList{} << true;
        QTest::newRow("empty: the default")
            << ""
            << "" << QStringList{} << QStringList{"Office"} << QStringList{} << true;
        QTest::newRow("unmatched: the default")
            << "Laser"
            << "" << QStringList{} << QStringList{"Office"} << QStringList{} << true;
        // Equal names are not merged; the same printer gets two jobs.
        QTest::newRow("second equal to main: twice")
            << "Kitchen"
            << "Kitchen" << QStringList{} << QStringList{"Kitchen 2", "Kitchen 2"} << QStringList{}
            << true;
        // Success follows the main printer alone. Here "Office" fails, so there is no success
        // notice even though "Kitchen 2" prints; in the next row the roles are swapped and success
        // is shown beside the error.
        QTest::newRow("main fails: error, no success, second still printed")
            << ""
            << "Kitchen" << QStringList{"Office"} << QStringList{"Kitchen 2"}
            << QStringList{"خطا در چاپ: Office"} << false;
        QTest::newRow("second fails: its error, the main's success")
            << ""
            << "Kitchen" << QStringList{"Kitchen 2"} << QStringList{"Office"}
            << QStringList{"خطا در چاپ: Kitchen 2"} << true;
    }
    void quickPrintChoosesPrinters() {
        QFETCH(QString, main);
        QFETCH(QString, second);
        QFETCH(QStringList, failing);
        QFETCH(QStringList, errors);
        QFETCH(bool, success);
        Fixture fixture("print_factor_printers");
        QCOMPARE(SettingsStore(DB::instance()).updateFirstPrinterName(main), WriteResult::Written);
        QCOMPARE(SettingsStore(DB::instance()).updateSecondPrinterName(second),
                 WriteResult::Written);
        fixture.printer->failingPrinters = failing;
        fixture.open(sale());
        fixture.quickPrint();
        QTEST(fixture.printedOn(), "printedOn");
        // The printer list was compared just above and is not empty in any row, so this loop does
        // check at least one job.
        for (const auto& job : fixture.printer->jobs) {
            QCOMPARE(job.jobName, QString("invoice_4821.pdf"));
            QVERIFY(job.pdf.startsWith("%PDF"));
        }
        QCOMPARE(fixture.texts(MessageType::error), errors);
        QCOMPARE(fixture.texts(MessageType::success).contains("چاپ فاکتور ارسال شد"), success);
        // The whole list is compared: one "sending" notice per quick print, even when two printers
        // are used.
        QCOMPARE(fixture.texts(MessageType::info), QStringList{"در حال ارسال چاپ"});
    }

    void quickPrintWithoutPrinters() {
        Fixture fixture("print_factor_no_printers");
        fixture.printer->printers.clear();
        fixture.open(sale());
        // The finished signal must come even when there is nothing to print on, or this wait would
        // time out.
        fixture.quickPrint();
        QVERIFY(fixture.printer->jobs.isEmpty());
        QCOMPARE(fixture.texts(MessageType::error), QStringList{"هیچ چاپگری در سیستم یافت نشد"});
    }

    // One press of Control+W prints once on each printer; auto-repeats and plain W do nothing.
    void controlWPrintsOncePerPress() {
        Fixture fixture("print_factor_keys");
        QCOMPARE(SettingsStore(DB::instance()).updateSecondPrinterName("Kitchen"),
                 WriteResult::Written);
        PrintFactor& sheet = fixture.open(sale());
        QSignalSpy done(&sheet, &PrintFactor::quickPrintFinished);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
        // Sent straight to the sheet, so the result does not depend on which widget has the focus.
        QApplication::sendEvent(&sheet, &press);
        for (int i = 0; i < 5; ++i) {
            // The last argument marks the event as an auto-repeat, as when the keys are held down.
            QKeyEvent repeat(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier, QString(), true);
            QApplication::sendEvent(&sheet, &repeat);
        }
        QKeyEvent plain(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
        QApplication::sendEvent(&sheet, &plain);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_W, Qt::ControlModifier);
        QApplication::sendEvent(&sheet, &release);
        QTRY_COMPARE(done.count(), 1);
        // The wait above ends at the first finished signal; this gives a second print already
        // queued the chance to show itself before the count is checked again.
        QCoreApplication::processEvents();
        QCOMPARE(done.count(), 1);
        QCOMPARE(fixture.printedOn(), (QStringList{"Office", "Kitchen 2"}));
    }

    // The link is not put up here, yet a frame is expected, unlike in sendToPosAmount.
    void printInPosFrame() {
        Fixture fixture("print_factor_pos");
        PrintFactorData data = sale();
        StoreProducts record;
        record.name = QStringLiteral("کیک");
        record.price = 30000;
        record.off = 5;
        record.pSaleCount = 0;
        record.count = 3;
        // The list mixes both product forms. The map has no count and gives its basePrice, so it
        // becomes count 1, price 15000. The record has pSaleCount 0 and also becomes count 1, not
        // its count of 3.
        data.products = {QVariantMap{{"name", "چای"}, {"basePrice", 15000}}, record};
        // Left empty on purpose: the frame's "allOrders" must then be filled from the products.
        data.allOrders = {};
        data.off = 1000;
        data.clubOff = 500;
        data.hasDept = true;
        // 30000 - 1000 - 500 = 28500. The local id with seqId 12 gives "factorCode":12, by the
        // same rule as in effectiveNumbers.
        data.remindPrice = 28500;
        data.finalPrice = 30000;
        data.invoiceId = kOfflineId;
        data.seqId = 12;
        data.userName.clear();
        PrintFactor& sheet = fixture.open(data);
        sheet.printInPOS();
        QTRY_COMPARE(fixture.sent.size(), 1);
        // Compared as text, so key order and number form count too: totals are written as 30000.0,
        // line prices as 15000.
        QCOMPARE(fixture.sent.first(),
                 QStringLiteral(
                     R"({"type":"printInPos","date":"1403-7-9","time":"9:5:7","allOrders":[)"
                     R"({"count":1,"name":"چای","price":15000,"off":0},)"
                     R"({"count":1,"name":"کیک","price":30000,"off":5}],)"
                     R"("finalPrice":30000.0,"factorCode":12,"off":1000,"userPhone":"",)"
                     R"("userName":"","invoiceOff":1000,"deptPricing":true,"remindPrice":28500.0,)"
                     R"("clubOf":500,"turn":0})"));
        QCOMPARE(fixture.texts(MessageType::info).size(), 1);
    }

    // The card reader asks for what the customer pays now, and only while the link is up.
    void sendToPosAmount_data() {
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<QString>("frame");
        QTest::newRow("offline: nothing sent") << false << false << "";
        QTest::newRow("cash: total less both discounts")
            << true << false << R"({"price":28500.0,"type":"sendToPos"})";
        // Of the 28500 left after discounts, 8000 is paid now and 20500 stays as remindPrice; the
        // frame asks for the 8000.
        QTest::newRow("credit: the cash part")
            << true << true << R"({"price":8000.0,"type":"sendToPos"})";
    }
    void sendToPosAmount() {
        QFETCH(bool, online);
        QFETCH(bool, credit);
        QFETCH(QString, frame);
        Fixture fixture("print_factor_send_to_pos");
        if (online) {
            fixture.goOnline();
        }
        PrintFactorData data = sale();
        data.off = 1000;
        data.clubOff = 500;
        data.hasDept = credit;
        data.debt = 8000;
        data.remindPrice = credit ? 20500 : 28500;
        PrintFactor& sheet = fixture.open(data);
        sheet.sendToPos();
        QCoreApplication::sendPostedEvents();  // the bus delivers through queued calls
        // An empty frame in the row stands for no message at all, not for an empty message.
        QCOMPARE(fixture.sent, frame.isEmpty() ? QStringList{} : QStringList{frame});
        if (!online) {
            QCOMPARE(fixture.texts(MessageType::error), QStringList{"ارتباط با سرور برقرار نیست"});
        }
    }

    void customerSheet_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("printed");
        QTest::addColumn<QString>("storedName");  // the customer row for the phone afterwards
        QTest::addColumn<int>("published");
        QTest::newRow("name only: nothing stored or sent") << "علی"
                                                           << "" << true << true << "" << 0;
        QTest::newRow("phone of 10 digits: refused, sheet kept")
            << "علی"
            << "0912123456" << true << false << "" << 0;
        // The phone is typed in Persian digits but must match the row stored with Latin ones, so
        // the existing customer is renamed instead of a second one being added.
        QTest::newRow("known phone, another name: renamed and published")
            << "علی رضایی"
            << "۰۹۱۲۱۲۳۴۵۶۷" << true << true << "علی رضایی" << 1;
        QTest::newRow("offline: stored, not published")
            << "مینا"
            << "09121234567" << false << true << "مینا" << 0;
    }
    void customerSheet() {
        QFETCH(QString, name);
        QFETCH(QString, phone);
        QFETCH(bool, online);
        QFETCH(bool, printed);
        QFETCH(QString, storedName);
        QFETCH(int, published);
        Fixture fixture("print_factor_customer");
        StoreUser known;
        known.id = 55;
        known.name = QStringLiteral("قدیمی");
        known.phone = QStringLiteral("09121234567");
        known.address = QStringLiteral("نشانی");
        // The last row's name doubles as a switch: there the phone is unknown beforehand, so the
        // customer must be created.
        if (name != "مینا") {
            QVERIFY(CustomerStore(DB::instance()).insertStoreUser(known));
        }
        if (online) {
            fixture.goOnline();
        }
        PrintFactorData data = sale();
        // Without a name on the sale, the check opens the customer sheet and holds the print back
        // until it is answered.
        data.userName.clear();
        PrintFactor& sheet = fixture.open(data);
        QSignalSpy done(&sheet, &PrintFactor::quickPrintFinished);
        sheet._checkCustomerAndProceed([&sheet] { sheet.PCP(); });
        QTRY_VERIFY(fixture.customerSheet());
        PrintCustomerSheet* customer = fixture.customerSheet();
        customer->nameField()->setText(name);
        customer->phoneField()->setText(phone);
        customer->confirmAndPrint();
        if (!printed) {
            QCOMPARE(fixture.texts(MessageType::error),
                     QStringList{"شماره همراه باید ۱۱ رقم باشد"});
            // A refusal keeps the sheet open with the phone as typed, so it can be corrected, and
            // the held print has not run.
            QVERIFY(fixture.customerSheet());
            QCOMPARE(fixture.customerSheet()->phoneField()->text(), phone);
            QVERIFY(fixture.printer->jobs.isEmpty());
            return;
        }
        QTRY_COMPARE(done.count(), 1);
        QTRY_VERIFY(!fixture.customerSheet());
        QCOMPARE(fixture.printer->jobs.size(), 1);
        QCOMPARE(sheet.customerName(), name);
        QVERIFY(sheet._hasCustomer());
        const std::optional<StoreUser> stored =
            CustomerStore(DB::instance()).getStoreUserByPhone(QStringLiteral("09121234567"));
        if (storedName.isEmpty()) {
            // For a name without a phone, the known customer must keep the old name.
            QVERIFY(!stored || stored->name == known.name);
        } else {
            QVERIFY(stored);
            QCOMPARE(stored->name, storedName);
            // Renaming leaves the stored address alone; a new customer starts with none.
            QCOMPARE(stored->address, name == "مینا" ? QString() : known.address);
        }
        const QStringList frames = fixture.sent.filter("addNewStoreUser");
        QCOMPARE(frames.size(), published);
        if (published) {
            QCOMPARE(frames.first(),
                     QStringLiteral(R"({"name":"علی رضایی","phone":"09121234567","address":"",)"
                                    R"("type":"addNewStoreUser"})"));
        }
        // Once confirmed, a later action does not ask again.
        sheet._checkCustomerAndProceed([&sheet] { sheet.PCP(); });
        QTRY_COMPARE(done.count(), 2);
        QVERIFY(!fixture.customerSheet());
    }

    void printWithoutCustomerAsksAgainNextTime() {
        Fixture fixture("print_factor_without_customer");
        PrintFactorData data = sale();
        // A name of "0" counts as no customer, just like an empty one.
        data.userName = QStringLiteral("0");
        PrintFactor& sheet = fixture.open(data);
        QSignalSpy done(&sheet, &PrintFactor::quickPrintFinished);
        sheet._checkCustomerAndProceed([&sheet] { sheet.PCP(); });
        QTRY_VERIFY(fixture.customerSheet());
        fixture.customerSheet()->printWithoutCustomer();
        QTRY_COMPARE(done.count(), 1);
        // Printing without a customer answers for that one print, so the next action must ask
        // again.
        sheet._checkCustomerAndProceed([&sheet] { sheet.PCP(); });
        QTRY_VERIFY(fixture.customerSheet());
    }

    // The dialog path lays the invoice out for the page chosen in the dialog.
    void dialogPrintUsesTheChosenPage() {
        Fixture fixture("print_factor_dialog");
        fixture.printer->dialogPage = QPageLayout(QPageSize(QPageSize::A5), QPageLayout::Portrait,
                                                  QMarginsF(20, 20, 20, 20), QPageLayout::Point);
        PrintFactor& sheet = fixture.open(sale());
        QSignalSpy done(&sheet, &PrintFactor::dialogPrintFinished);
        sheet._printInvoice();
        // The call returns before the job is done, so busy is checked at once and again after the
        // finished signal.
        QVERIFY(sheet.busy());
        QTRY_COMPARE(done.count(), 1);
        QVERIFY(!sheet.busy());
        QCOMPARE(fixture.printer->jobs.size(), 1);
        QCOMPARE(fixture.printer->jobs[0].kind, QString("dialog"));
        // The page size is read from the PDF itself. Without a match the captures are empty,
        // convert to 0, and the comparisons below fail.
        const QRegularExpressionMatch box =
            QRegularExpression(R"(/MediaBox \[0 0 ([\d.]+) ([\d.]+)\])")
                .match(QString::fromLatin1(fixture.printer->jobs[0].pdf));
        // A5 is 148 x 210 mm: 148 / 25.4 x 72 = 419.53 points and 210 / 25.4 x 72 = 595.28.
        // Comparing hundredths catches a size rounded to whole points, such as 420 x 595.
        QCOMPARE(qRound(box.captured(1).toDouble() * 100), 41953);
        QCOMPARE(qRound(box.captured(2).toDouble() * 100), 59528);
    }

    void invoiceSms_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<bool>("emptyCart");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("link");
        QTest::newRow("not 09") << "08121234567" << false << "شماره تلفن نامعتبر است"
                                << "";
        QTest::newRow("too short") << "0912123" << false << "شماره تلفن نامعتبر است"
                                   << "";
        QTest::newRow("empty cart") << "09121234567" << true << "محصولی در سبد فروش ثبت نشده است"
                                    << "";
        QTest::newRow("Persian digits") << "۰۹۱۲۱۲۳۴۵۶۷" << false << ""
                                        << "sms:09121234567?body=";
        // An empty phone passes both checks: the number is not refused, and neither is the empty
        // cart that the row above refuses. The link then has no recipient.
        QTest::newRow("empty phone goes on") << "" << true << ""
                                             << "sms:?body=";
    }
    void invoiceSms() {
        QFETCH(QString, phone);
        QFETCH(bool, emptyCart);
        QFETCH(QString, error);
        QFETCH(QString, link);
        Fixture fixture("print_factor_sms");
        auto launcher = std::make_unique<RecordingUrlLauncher>();
        // Ownership moves to PlatformServices below, so this pointer is valid only until clear().
        RecordingUrlLauncher* recording = launcher.get();
        PlatformServices::instance().registerService<UrlLauncher>(
            QString::fromLatin1(platform_service_names::urlLauncher), std::move(launcher));
        // Removes every other template, so the one inserted next is sure to be used.
        QVERIFY(DB::instance().exec(QStringLiteral("DELETE FROM SmsTemplates")));
        QVERIFY(DB::instance().exec(QStringLiteral(
            "INSERT INTO SmsTemplates (content, isActive) VALUES ('$1 #$2 & $4 $7 $5', 1)")));
        PrintFactorData data = sale();
        data.userPhone = phone;
        // Unrelated to the product lines, so the body shows that the total comes from the sale's
        // data; seven digits also show the grouping, 1,234,567.
        data.finalPrice = 1234567;
        data.hasDept = true;
        data.remindPrice = 2500;
        if (emptyCart) {
            data.products.clear();
        }
        PrintFactor& sheet = fixture.open(data);
        sheet.sendInvoiceSms();
        // Copied before clear() destroys the launcher. Clearing comes before the error branch so
        // that both ways out leave no launcher registered.
        const QList<QUrl> launched = recording->launched;
        PlatformServices::instance().clear();  // the launcher goes with it
        if (!error.isEmpty()) {
            QCOMPARE(fixture.texts(MessageType::error), QStringList{error});
            QVERIFY(launched.isEmpty());
            return;
        }
        QCOMPARE(launched.size(), 1);
        const QString url = launched.first().toString(QUrl::FullyEncoded);
        QVERIFY2(url.startsWith(link), qPrintable(url));
        const QString body = QUrl::fromPercentEncoding(url.mid(url.indexOf("body=") + 5).toUtf8());
        // The count is the printed lines' quantity written as stored ("2", never "2.0").
        const QString count = emptyCart ? QStringLiteral("0") : QStringLiteral("2");
        // The template '$1 #$2 & $4 $7 $5' becomes invoice id, count, total, remaining debt and
        // link: "4821 #2 & 1,234,567 2,500 " followed by the site address and path.
        QCOMPARE(body, QStringLiteral("4821 #") + count + QStringLiteral(" & 1,234,567 2,500 ") +
                           constants::siteAPI() + QStringLiteral("apis/factor/4821/7"));
        // "#" and "&" in the text are encoded, so the body reaches the messaging app whole.
        QVERIFY2(url.contains("%20%23" + count + "%20%26%20"), qPrintable(url));
    }

    void screenShowsNumbersAndSmsState() {
        Fixture fixture("print_factor_screen");
        PrintFactorData data = sale();
        data.turn = 0;
        data.sendFactor = true;
        PrintFactor& sheet = fixture.open(data);
        auto* number = sheet.findChild<QLabel*>("invoiceNumber");
        QCOMPARE(number->text(), QStringLiteral("شماره فاکتور: 4821"));
        // A turn of 0 means no queue number, so the badge is hidden.
        QVERIFY(!sheet.findChild<QLabel*>("turnBadge")->isVisible());
        QCOMPARE(sheet.findChild<QLabel*>("smsState")->text(),
                 QStringLiteral("فاکتور به صورت پیامک ارسال شد"));
    }

    // The SMS state speaks of an SMS that was to be sent: a failure for a customer's phone,
    // nothing for a sale without a customer.
    void smsStateOnlyWhenAnSmsWasDue_data() {
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("shown");
        QTest::newRow("customer, not sent")
            << "09121234567" << QStringLiteral("ارسال فاکتور به صورت پیامک ناموفق بود");
        QTest::newRow("no customer") << "" << QString();
    }
    void smsStateOnlyWhenAnSmsWasDue() {
        QFETCH(QString, phone);
        QFETCH(QString, shown);
        Fixture fixture("print_factor_sms_state");
        PrintFactorData data = sale();
        data.userPhone = phone;
        data.sendFactor = false;
        PrintFactor& sheet = fixture.open(data);
        auto* state = sheet.findChild<QLabel*>("smsState");
        QCOMPARE(state->text(), shown);
        // Asks whether the label would show if the sheet were shown, so the result does not depend
        // on the window; an empty state must hide the label, not leave a blank one.
        QCOMPARE(state->isVisibleTo(&sheet), !shown.isEmpty());
    }
};

QTEST_MAIN(PrintFactorTest)
#include "print_factor_test.moc"
