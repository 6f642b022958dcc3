/*
 * Drives a real Settings page over a fresh database and checks three things after each action:
 * what the stores hold, what the page shows and what went out on the bus. The page reaches the
 * outside through ports, whose answers come from members of the test object, so a test sets those
 * members and then calls the page. Bus messages and restarts are recorded rather than carried out.
 * Theme, print service, device id and database are shared by the whole process, so init sets the
 * last three up again before each run, and tests that change the theme put the light one back.
 */
#include "bus/safe_background_service.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/wheel_focus_guard.h"
#include "constants.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "screens/setting/settings.h"
#include "screens/setting/settings_rules.h"
#include "support/fake_answers.h"
#include "support/sign_out_progress_watch.h"
#include "support/test_env.h"
#include "theme/app_theme.h"
#include "db/account_store.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QWheelEvent>
#include <QSqlQuery>
#include <QtTest>

using namespace settings_rules;

namespace {

// The bus carries the real message as JSON text under "message". Comparing it as a parsed object
// ignores key order and spacing; text that does not parse gives an empty object, so the comparison
// fails rather than crashes.
QJsonObject innerOf(const QVariantMap& call) {
    return QJsonDocument::fromJson(call.value(QStringLiteral("message")).toString().toUtf8())
        .object();
}

}  // namespace

// The settings page: its texts, printer matching, the queue-number messages and the writes
// that must not report success when nothing was stored.
class SettingsTest : public QObject {
    Q_OBJECT

    std::shared_ptr<RecordingPrintService> _print;
    SafeBackgroundService _bus;
    // The data of each "sendMessage" call in the order sent, so _sent[0] is the first message
    // since init.
    QList<QVariantMap> _sent;
    // What the time picker answers; an empty optional stands for a picker that was cancelled.
    std::optional<QTime> _picked;
    bool _confirm = true;
    // Sign-out ends in a restart. Counting the calls lets the test go on in the same process and
    // check the database afterwards.
    int _restarts = 0;

    // The lambdas read the members when the page calls them, not when the ports are built, so a
    // test may change _confirm or _picked after the page exists and the next action sees the new
    // answer.
    Settings::Ports ports() {
        Settings::Ports p;
        p.confirmResetTurn = [this](QWidget*) { return _confirm; };
        p.pickTime = [this](QWidget*, QTime) { return _picked; };
        p.restart = [this](QWidget*) { ++_restarts; };
        p.bus = &_bus;
        return p;
    }

private slots:
    // Qt Test runs this before each test function and before each data row. The database comes
    // from a fresh directory and has no Settings row until a test inserts one, which
    // switchesOnAFreshDatabaseAreKept relies on.
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("settings_page"))));
        // The same object is kept here and handed to PrintService, so a test can fill in the
        // printer list that the page will later ask for.
        _print = std::make_shared<RecordingPrintService>();
        PrintService::setInstance(_print);
        _sent.clear();
        // Other bus calls are dropped, so the counts checked on _sent concern messages to other
        // devices alone.
        _bus.setHandler([this](const QString& name, const QVariantMap& data) {
            if (name == QLatin1String("sendMessage")) {
                _sent << data;
            }
        });
        // One test object runs all the tests, so answers and counts left by the last one are put
        // back here.
        _picked.reset();
        _confirm = true;
        _restarts = 0;
        // The messages checked below carry this id, both in the outer map and in the inner JSON.
        constants::setDeviceId(QStringLiteral("dev-1"));
    }

    // Runs after a failed test too, so the recording service and the open database do not reach
    // the next one.
    void cleanup() {
        PrintService::setInstance(nullptr);
        DB::instance().close();
    }

    void matchesStoredPrinters_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("chosen");
        QTest::newRow("address") << "ipp://10.0.0.5/q" << 1;
        QTest::newRow("display name") << "Kitchen" << 1;
        // "EPSON" equals neither a whole name nor an address; it is found inside "EPSON TM-T20
        // Receipt", which is index 0.
        QTest::newRow("part of a name, first listed wins") << "EPSON" << 0;
        QTest::newRow("no longer listed") << "Gone" << -1;
        QTest::newRow("nothing stored") << "" << -1;
    }
    void matchesStoredPrinters() {
        QFETCH(QString, stored);
        QFETCH(int, chosen);
        // The first printer has no address and the second has one, so both kinds of entry go
        // through the matching.
        const QList<PrinterInfo> printers = {
            {QStringLiteral("EPSON TM-T20 Receipt"), QString()},
            {QStringLiteral("Kitchen"), QStringLiteral("ipp://10.0.0.5/q")}};
        QCOMPARE(matchPrinter(printers, stored), chosen);
    }

    // Switched to the dark look while the page is open, its cards turn dark with it.
    void cardsFollowASwitchToTheDarkLook() {
        AppTheme::apply(AppTheme::lightTheme());
        Settings page(DB::instance(), ports());
        page.resize(900, 1200);
        page.show();
        auto* card = page.findChild<QWidget*>(QStringLiteral("settingsCard"));
        QVERIFY(card);
        // Samples one pixel at half the card's width, three pixels below its top edge. That spot
        // has to stay bare surface: a thicker border or content placed there would change the
        // colour read.
        const auto cardColour = [card] {
            return card->grab().toImage().pixelColor(card->width() / 2, 3);
        };
        QCOMPARE(cardColour(), AppTheme::lightTheme().colors.surface);
        // The same card pointer is grabbed again, so the open page itself must repaint; building a
        // new page would not prove it.
        AppTheme::apply(AppTheme::darkTheme());
        QCOMPARE(cardColour(), AppTheme::darkTheme().colors.surface);
        AppTheme::apply(AppTheme::lightTheme());
    }

    // A row's "go on" chevron points the way the page reads on: to the left. Its tip is where
    // its ink is narrowest, so the left columns of a left-pointing chevron hold less height of
    // ink than its right ones.
    void rowChevronsPointLeft_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void rowChevronsPointLeft() {
        QFETCH(bool, dark);
        AppTheme::apply(dark ? AppTheme::darkTheme() : AppTheme::lightTheme());
        Settings page(DB::instance(), ports());
        page.resize(900, 1200);
        page.show();
        const QList<QLabel*> chevrons =
            page.findChildren<QLabel*>(QStringLiteral("settingsChevron"));
        QVERIFY(!chevrons.isEmpty());
        for (QLabel* chevron : chevrons) {
            const QImage image = chevron->grab().toImage();
            // The corner pixel is taken as the background, so the chevron must not reach it.
            const QColor ground = image.pixelColor(0, 0);
            // Lightness and alpha both run from 0 to 255. On a ground of lightness 255, a pixel of
            // 200 differs by 55 and is not ink, while one of 190 differs by 65 and is. This leaves
            // out faint smoothed edges, and the alpha test covers a ground that is transparent.
            const auto isInk = [&](int x, int y) {
                const QColor c = image.pixelColor(x, y);
                return std::abs(c.lightness() - ground.lightness()) > 60 ||
                       std::abs(c.alpha() - ground.alpha()) > 128;
            };
            // Starting outside the image on both sides means that an image without ink leaves
            // right at -1, below left, and the check after the loop reports it.
            int left = image.width(), right = -1;
            for (int x = 0; x < image.width(); ++x) {
                for (int y = 0; y < image.height(); ++y) {
                    if (isInk(x, y)) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
                }
            }
            QVERIFY2(right > left, "the chevron draws nothing");
            // Measures the span from the highest to the lowest ink pixel, not how many there are.
            // Where the two arms end, ink at rows 4 and 14 counts as 11 although the middle is
            // empty; a tip on row 9 alone counts as 1.
            const auto inkHeight = [&](int x) {
                int top = image.height(), bottom = -1;
                for (int y = 0; y < image.height(); ++y) {
                    if (isInk(x, y)) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
                }
                return bottom < top ? 0 : bottom - top + 1;
            };
            QVERIFY2(inkHeight(left) < inkHeight(right),
                     qPrintable(QStringLiteral("ink %1 px high at its left, %2 at its right")
                                    .arg(inkHeight(left))
                                    .arg(inkHeight(right))));
        }
        AppTheme::apply(AppTheme::lightTheme());
    }

    void pageTexts() {
        // Twenty characters is the limit: 26 letters are cut to the first 20 plus three dots, and
        // the next check shows that exactly 20 stay whole.
        QCOMPARE(printerLabel(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ")),
                 QStringLiteral("ABCDEFGHIJKLMNOPQRST..."));
        QCOMPARE(printerLabel(QStringLiteral("ABCDEFGHIJKLMNOPQRST")),
                 QStringLiteral("ABCDEFGHIJKLMNOPQRST"));
        // -100 is a marker for an unlimited balance, not a count to print.
        QCOMPARE(smsBalanceText(-100), QStringLiteral("نامحدود"));
        QCOMPARE(smsBalanceText(250), QStringLiteral("250 پیامک"));
        // With no turn yet the next number is a fixed Persian digit, while a running turn prints
        // its numbers in Latin digits, so the two texts cannot be built from one pattern.
        QCOMPARE(turnLine(0), QStringLiteral("هنوز نوبتی ثبت نشده (نوبت بعدی: ۱)"));
        QCOMPARE(turnLine(7), QStringLiteral("شماره نوبت فعلی: 7 (نوبت بعدی: 8)"));
        QCOMPARE(shownPaperSize(QStringLiteral("A5")), QStringLiteral("A5"));
        // A size the page does not offer falls back to 80mm for showing.
        QCOMPARE(shownPaperSize(QStringLiteral("110mm")), QStringLiteral("80mm"));
        QVERIFY(isRestaurant(QStringLiteral("کافه")));
        QVERIFY(!isRestaurant(QStringLiteral("سوپرمارکت")));
        // Without the first value the row stays empty even though the second is known; without the
        // second, the separator goes too.
        QCOMPARE(deviceRowText(std::nullopt, QStringLiteral("X")), QString());
        QCOMPARE(deviceRowText(3, std::nullopt), QStringLiteral("3"));
        QCOMPARE(deviceRowText(3, QStringLiteral("AB12")), QStringLiteral("3 - AB12"));
    }

    void pickerStartTimes_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QTime>("start");
        // A lone "7" is not read as seven o'clock: without a colon the whole text is refused and
        // the picker starts at midnight.
        QTest::newRow("no colon") << "7" << QTime(0, 0);
        // A bad hour discards the good minute as well, giving 00:00 and not 00:30. The next row is
        // the other way round: a bad minute keeps the hour.
        QTest::newRow("hour not a number") << "x:30" << QTime(0, 0);
        QTest::newRow("minute not a number") << "06:xx" << QTime(6, 0);
        QTest::newRow("well formed") << "23:45" << QTime(23, 45);
    }
    void pickerStartTimes() {
        QFETCH(QString, stored);
        QFETCH(QTime, start);
        QCOMPARE(pickerStartTime(stored), start);
    }

    // Printers are listed after the page shows; the stored ones are found among them and a
    // choice stores the address (or the name when there is none).
    void printersArriveAfterShowingAndChoicesAreStored() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(SettingsStore(DB::instance()).updateFirstPrinterName(QStringLiteral("Kitchen")) ==
                WriteResult::Written);
        _print->printers = {{QStringLiteral("A very long receipt printer name"), QString()},
                            {QStringLiteral("Kitchen"), QStringLiteral("ipp://k")}};
        Settings page(DB::instance(), ports());
        // The constructor must not list the printers itself; the list may come only after the page
        // is shown, hence the wait below.
        QVERIFY(!page.printersLoaded());
        page.show();
        QTRY_VERIFY(page.printersLoaded());
        QCOMPARE(page.mainPrinter(), 1);
        QCOMPARE(page.secondPrinter(), -1);
        QCOMPARE(page.printerCombo(false)->currentText(), QStringLiteral("Kitchen"));
        // Printer indexes and box rows differ by one, because the "not chosen" entry comes first:
        // printer 0 is row 1. Its label is cut after 20 characters, the last of them a space.
        QCOMPARE(page.printerCombo(false)->itemText(1), QStringLiteral("A very long receipt ..."));
        QCOMPARE(page.printerCombo(true)->currentText(), QStringLiteral("انتخاب نشده"));

        // The flag true means the second printer. This one has no address, so its name is stored,
        // and in full rather than as the shortened label.
        page.choosePrinter(true, 0);
        QCOMPARE(SettingsStore(DB::instance()).getSecondPrinterName(),
                 QStringLiteral("A very long receipt printer name"));
        QCOMPARE(lastShownMessage(&page), QStringLiteral("پرینتر دوم به روز شد"));
        // Index -1 takes the choice back: the stored name is emptied and the box returns to its
        // "not chosen" entry.
        page.choosePrinter(false, -1);
        QCOMPARE(SettingsStore(DB::instance()).getPrinterName(), QString());
        QCOMPARE(page.printerCombo(false)->currentText(), QStringLiteral("انتخاب نشده"));
    }

    // The queue-number reset and the reset time are written here first, then sent even without
    // a link; the sent maps carry the device id as texts.
    void resetTurnAndResetTimeAreWrittenThenSent() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // The turn is stored with the current cycle's date. With an older date the page would
        // treat 7 as spent and show no turn.
        QVERIFY(QueueNumberStore(DB::instance())
                    .updateCurrentTurnIfGreater(
                        7, QueueNumberStore(DB::instance()).currentTurnCycleDate()));
        Settings page(DB::instance(), ports());
        QCOMPARE(page.currentTurn(), 7);

        // A refused confirmation must stop before anything is sent.
        _confirm = false;
        page.resetTurn();
        QVERIFY(_sent.isEmpty());

        _confirm = true;
        page.resetTurn();
        QCOMPARE(QueueNumberStore(DB::instance()).getCurrentTurn(), 0);
        QCOMPARE(page.turnLineText(), QStringLiteral("هنوز نوبتی ثبت نشده (نوبت بعدی: ۱)"));
        QCOMPARE(lastShownMessage(&page), QStringLiteral("شماره نوبت بازنشانی شد. نوبت بعدی: ۱"));
        QCOMPARE(_sent.size(), 1);
        QCOMPARE(_sent[0].value("deviceId").toString(), QStringLiteral("dev-1"));
        QCOMPARE(innerOf(_sent[0]), (QJsonObject{{"type", "resetTurn"}, {"deviceId", "dev-1"}}));

        page.changeResetTime();  // cancelled: nothing happens
        QCOMPARE(_sent.size(), 1);

        _picked = QTime(7, 5);
        page.changeResetTime();
        // The picked 7:05 is padded to "07:05", and that one text is stored, shown, announced and
        // sent.
        QCOMPARE(QueueNumberStore(DB::instance()).getTurnResetTime(), QStringLiteral("07:05"));
        QCOMPARE(page.resetTime(), QStringLiteral("07:05"));
        QCOMPARE(lastShownMessage(&page), QStringLiteral("ساعت ریست روزانه به 07:05 تغییر یافت"));
        QCOMPARE(_sent.size(), 2);
        QCOMPARE(innerOf(_sent[1]), (QJsonObject{{"type", "updateTurnResetTime"},
                                                 {"resetTime", "07:05"},
                                                 {"deviceId", "dev-1"}}));
    }

    // The page's turn is the one the next sale follows: a number stored in an earlier cycle
    // (the daily reset has passed since) is spent, and the next sale gets 1.
    void shownTurnIsTheOneTheNextSaleFollows_data() {
        // Zero or more counts cycles back from the current one; -1 stands for a row that has no
        // cycle date at all.
        QTest::addColumn<int>("cycleDaysAgo");
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("next");
        QTest::newRow("this cycle") << 0 << "شماره نوبت فعلی: 21 (نوبت بعدی: 22)" << 22;
        QTest::newRow("an earlier cycle") << 1 << "هنوز نوبتی ثبت نشده (نوبت بعدی: ۱)" << 1;
        QTest::newRow("never a cycle") << -1 << "هنوز نوبتی ثبت نشده (نوبت بعدی: ۱)" << 1;
    }
    void shownTurnIsTheOneTheNextSaleFollows() {
        QFETCH(int, cycleDaysAgo);
        QFETCH(QString, line);
        QFETCH(int, next);
        DB& db = DB::instance();
        QVERIFY(SettingsStore(db).insertDefaultSettings(21));
        // Counts back from the store's own cycle date instead of today's, so the rows do not
        // depend on the hour the test runs. With a cycle of 2025-03-07, one day ago gives
        // 2025-03-06.
        const QString cycle =
            cycleDaysAgo < 0
                ? QString()
                : QDate::fromString(QueueNumberStore(db).currentTurnCycleDate(), Qt::ISODate)
                      .addDays(-cycleDaysAgo)
                      .toString(Qt::ISODate);
        QVERIFY(
            db.exec(QStringLiteral("UPDATE Settings SET currentTurn = 21, lastTurnResetDate = ?"),
                    {cycle}));
        Settings page(DB::instance(), ports());
        QCOMPARE(page.turnLineText(), line);
        // Asked last because getNextTurn hands out a number and keeps it as the current turn;
        // called earlier, it would alter the state being compared.
        QCOMPARE(QueueNumberStore(db).getNextTurn(), next);
    }

    // The SMS credit and the turn are read again each time the page is shown: the home check
    // and sales change them while it is away.
    void showingThePageReadsItsFiguresAgain() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // An unknown credit is shown as zero.
        constants::setSmsCount(std::nullopt);
        Settings page(DB::instance(), ports());
        // Looks for a label whose whole text matches, so it does not depend on where the page puts
        // the figure.
        const auto shown = [&page](const QString& text) {
            const QList<QLabel*> labels = page.findChildren<QLabel*>();
            return std::any_of(labels.cbegin(), labels.cend(),
                               [&text](const QLabel* label) { return label->text() == text; });
        };
        QVERIFY(shown(QStringLiteral("0 پیامک")));
        constants::setSmsCount(120);
        // Takes number 1 just as a sale would, behind the back of the page that is already built.
        QCOMPARE(QueueNumberStore(DB::instance()).getNextTurn(), 1);
        // No events are processed between this call and the checks, so the figures have to be read
        // during show() itself.
        page.show();
        QVERIFY(shown(QStringLiteral("120 پیامک")));
        QCOMPARE(page.turnLineText(), QStringLiteral("شماره نوبت فعلی: 1 (نوبت بعدی: 2)"));
    }

    // Scrolling the page over the paper-size box scrolls the page: nothing is stored, nothing
    // is announced.
    void wheelOverThePaperBoxStoresNothing() {
        // A QComboBox moves its current item on a wheel turn even while closed, and that would
        // store a new paper size. The guard is what keeps the box still.
        WheelFocusGuard::install();
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        const QString before = SettingsStore(DB::instance()).getPrinterPaperSize();
        Settings page(DB::instance(), ports());
        page.resize(900, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QComboBox* paper = nullptr;
        for (QComboBox* box : page.findChildren<QComboBox*>()) {
            // The printer boxes are of the same class, so the paper box is told apart by having
            // "A5" as item data.
            if (box->findData(QStringLiteral("A5")) >= 0) {
                paper = box;
            }
        }
        QVERIFY(paper);
        const QPointF centre = QRectF(paper->rect()).center();
        for (int notch = 0; notch < 3; ++notch) {
            // An angle of -120 is one notch of an ordinary wheel, turned down. The event is sent
            // straight to the box, as if the pointer were over its centre.
            QWheelEvent wheel(centre, paper->mapToGlobal(centre), QPoint(), QPoint(0, -120),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(paper, &wheel);
        }
        QCOMPARE(SettingsStore(DB::instance()).getPrinterPaperSize(), before);
        QCOMPARE(lastShownMessage(&page), QString());
    }

    // A failed write is an error, and nothing goes to the other devices.
    void failedTurnWritesSendNothing() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(QueueNumberStore(DB::instance())
                    .updateCurrentTurnIfGreater(
                        3, QueueNumberStore(DB::instance()).currentTurnCycleDate()));
        // Built before the trigger exists, so the page already holds turn 3 and the default reset
        // time when writes begin to fail.
        Settings page(DB::instance(), ports());
        QSqlQuery trigger(DB::instance().database());
        QVERIFY(trigger.exec(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON Settings BEGIN SELECT RAISE(ABORT, 'no'); "
            "END")));
        page.resetTurn();
        QCOMPARE(lastShownMessage(&page), QStringLiteral("خطای نامشخصی رخ داد."));
        _picked = QTime(7, 5);
        page.changeResetTime();
        // Checked after both attempts, so neither the reset nor the new time may have been sent
        // before its write succeeded.
        QVERIFY(_sent.isEmpty());
        // The page must go on showing the stored values, not the ones it failed to write.
        QCOMPARE(page.resetTime(), QStringLiteral("00:00"));
        QCOMPARE(page.currentTurn(), 3);

        // A switch whose write fails keeps its old value and says so.
        const bool before = page.switchValue(Settings::SendSms);
        // Asks for the opposite of the present value, so the switch has something to write
        // whichever way it stands.
        page.setSwitch(Settings::SendSms, !before);
        QCOMPARE(page.switchValue(Settings::SendSms), before);
        QCOMPARE(lastShownMessage(&page), QStringLiteral("خطای نامشخصی رخ داد."));
    }

    // On a database without a Settings row the switches show off and turning one on is kept
    // (the row is made first) rather than silently dropped.
    void switchesOnAFreshDatabaseAreKept() {
        Settings page(DB::instance(), ports());
        for (auto which : {Settings::ReceiveNotifications, Settings::SendSms,
                           Settings::PrintInvoices, Settings::ApplyOldPrices}) {
            QVERIFY(!page.switchValue(which));
        }
        page.setSwitch(Settings::ApplyOldPrices, true);
        QCOMPARE(SettingsStore(DB::instance()).getPastPrice(), std::optional<bool>(true));
        // This switch already shows off, yet choosing off must still be stored: the getter then
        // gives false, not the std::nullopt it gives when there is no row.
        page.setSwitch(Settings::SendSms, false);
        QCOMPARE(SettingsStore(DB::instance()).getSendSMS(), std::optional<bool>(false));
        // The second switch's write must leave the first one's value alone.
        QVERIFY(page.switchValue(Settings::ApplyOldPrices));

        page.choosePaperSize(QStringLiteral("A4"));
        QCOMPARE(SettingsStore(DB::instance()).getPrinterPaperSize(), QStringLiteral("A4"));
        QCOMPARE(page.paperCombo()->currentData().toString(), QStringLiteral("A4"));
    }

    // The account row's logout asks first: its sheet says nothing is deleted and waits for the
    // red button; closing the sheet keeps the account, the button signs out.
    void logoutAsksBeforeSigningOut() {
        DB& db = DB::instance();
        userModel account;
        account.id = 7;
        account.userName = QStringLiteral("09120000001");
        QVERIFY(AccountStore(db).insertUser(account));
        QVERIFY(SettingsStore(db).insertDefaultSettings());
        QWidget window;
        window.resize(900, 800);
        // The page is a child of the window because the sheets are looked up by that window.
        auto* page = new Settings(DB::instance(), ports(), &window);
        page->resize(window.size());
        window.show();
        QLabel* row = nullptr;
        // The object name alone does not settle which label is meant, so the logout row is picked
        // by its text.
        for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("settingsDanger"))) {
            if (label->text() == QStringLiteral("خروج از حساب کاربری")) {
                row = label;
            }
        }
        QVERIFY(row);
        auto tapRow = [row] {
            // The click goes to the label's parent, since the row and not its text takes the tap;
            // events are then processed so that the sheet can open.
            QTest::mouseClick(row->parentWidget(), Qt::LeftButton);
            QCoreApplication::processEvents();
        };
        // Looks among the open sheets each time it is called and gives nullptr when the logout
        // sheet is not there, so it serves both to find the sheet and to wait for it to go.
        auto openSheet = [&window]() -> QWidget* {
            for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
                if (sheet->view() && sheet->view()->objectName() == QLatin1String("logoutSheet")) {
                    return sheet->view();
                }
            }
            return nullptr;
        };

        tapRow();
        QWidget* sheet = openSheet();
        QVERIFY(sheet);
        QStringList texts;
        for (QLabel* label : sheet->findChildren<QLabel*>()) {
            texts << label->text();
        }
        QVERIFY(texts.contains(
            QStringLiteral("با خروج از حساب کاربری هیچکدام از اطلاعات شما حذف نخواهد شد.")));
        QCOMPARE(_restarts, 0);
        QCOMPARE(AccountStore(db).getUser().size(), 1);
        for (CustomModalBottomSheet* open : CustomModalBottomSheet::openSheets(&window)) {
            // Closing without a value stands for the person dismissing the sheet.
            open->closeWith();
        }
        // Closing need not finish within the call, so it is waited for before the row is tapped
        // again.
        QTRY_VERIFY(!openSheet());
        QCOMPARE(AccountStore(db).getUser().size(), 1);

        tapRow();
        // The earlier pointer belonged to the sheet that was closed, so the new one must be looked
        // up.
        sheet = openSheet();
        QVERIFY(sheet);
        auto* confirm = sheet->findChild<QPushButton*>(QStringLiteral("logoutConfirmButton"));
        QVERIFY(confirm);
        QCOMPARE(confirm->text(), QStringLiteral("خروج از حساب کاربری"));
        // The confirmation is answered on screen before the clearing holds the window (about a
        // second on a large store): a text over the window is painted by the time the store
        // starts to leave, and gone once the sign-out leads to the start.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Must exist before the click: the whole sign-out, restart included, runs inside click(),
        // and a watch made afterwards would see nothing.
        SignOutProgressWatch progress;
        confirm->click();
        QVERIFY2(progress.paintsAsTheStoreLeft() > 0,
                 qPrintable(QString::number(progress.paintsAsTheStoreLeft())));
        // findChild finds hidden widgets too, so the text must have been removed from the window,
        // not merely hidden.
        QVERIFY(!window.findChild<QWidget*>(QStringLiteral("signOutProgress")));
        QCOMPARE(_restarts, 1);
        QCOMPARE(AccountStore(db).getUser().size(), 0);
    }

    // Logout refuses while sales made offline are unsent: the message shows, nothing is
    // cleared, nothing restarts. Once they are sent it clears and restarts.
    void logoutRefusesWithUnsentSales() {
        DB& db = DB::instance();
        // Turn 4 is a trace to look for: still being 4 after the refused logout shows that the
        // settings were not cleared.
        QVERIFY(SettingsStore(db).insertDefaultSettings(4));
        // The row counts as unsent because isRegistered is 0; setting that to 1 further down is
        // enough to let the logout through.
        QVERIFY(db.exec(
            QStringLiteral("INSERT INTO StoreMainInvoices (id, off, phone, paymentItems, date, "
                           "time, allOrders, debt, hasDebt, finalPrice, remindPrice, "
                           "isRegistered) VALUES (-17, 0, '', '[]', '2025-03-07', '10:00', '{}', "
                           "0, 0, 1000, 0, 0)")));
        Settings page(DB::instance(), ports());
        // Called directly, logout skips the question the account row asks first, so only the rule
        // on unsent sales is tested here.
        page.logout();
        QCOMPARE(_restarts, 0);
        // Looks for the word for invoice alone, which leaves the rest of the message free to
        // change.
        QVERIFY(lastShownMessage(&page).contains(QStringLiteral("فاکتور")));
        QCOMPARE(QueueNumberStore(db).getCurrentTurn(), 4);
        QCOMPARE(AccountStore(db).unsentInvoiceCount(), 1);

        QVERIFY(db.exec(QStringLiteral("UPDATE StoreMainInvoices SET isRegistered = 1")));
        page.logout();
        QCOMPARE(_restarts, 1);
        // std::nullopt, as opposed to a stored false, shows that the settings row itself is gone.
        QCOMPARE(SettingsStore(db).getSendSMS(), std::nullopt);
    }
};

// Makes the QApplication the widgets need and runs the private slots. The generated file is
// included after the class because a Q_OBJECT class declared in a .cpp needs its meta-object code
// in the same unit.
QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
