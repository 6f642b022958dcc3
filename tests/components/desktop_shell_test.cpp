/*
 * Tests the desktop shell with its side panel, page titles, Jalali date, store card, gated quick
 * sale and connection chip. ShellFixture supplies the shell's ports as lambdas over its own
 * fields, so a test sets a field, builds the shell, clicks widgets found by object name and reads
 * the recorded calls. The shell reports a selection through its callback and moves the highlight
 * only when setSelectedIndex is called. Tests of appearance grab a widget into an image and
 * measure the pixels that stand out from the background.
 */
#include "components/desktop_nav.h"
#include "components/desktop_shell.h"
#include "components/help_icon_widget.h"
#include "platform/documents_folder.h"
#include "providers/theme_provider.h"
#include "support/recording_access_gate.h"
#include "support/test_env.h"
#include "theme/app_theme.h"
#include "theme/theme_switch_button.h"
#include "util/app_version.h"
#include "util/digits.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QtTest>

// Lets the access answer be stored in a data column and fetched by the quick-sale test.
Q_DECLARE_METATYPE(FlagAnswer)

namespace {

// Stands in for the connection holder: a QObject with changed().
class FakeConnection : public QObject {
    Q_OBJECT
public:
    bool online = false;
    // Stores the value before emitting, so a listener that reads online in its slot sees the new
    // state. The signal is sent even when the value stays the same.
    void set(bool value) {
        online = value;
        emit changed();
    }
signals:
    void changed();
};

// The ports and the selection callback capture this fixture by pointer. It must therefore stay at
// its address and outlive the shell, which is why the tests declare it before the shell.
struct ShellFixture {
    std::optional<ShellAccount> account = ShellAccount{QStringLiteral("کافه نارنج"), std::nullopt};
    FlagAnswer addMainOrder = FlagAnswer::Granted;
    RecordingAccessGate gate;
    FakeConnection connection;
    QList<int> selections;
    QStringList errors;
    int reconnects = 0;
    int quickSales = 0;
    int storeQrs = 0;
    QDate today = QDate(2025, 3, 21);
    // What the entry point does with a selection (nothing by default: the shell waits for it).
    std::function<void(int)> onSelect;

    DesktopShellPorts ports() {
        // Gives the same answer for whichever flag is asked about, and reads the field at that
        // moment.
        gate.answer = [this](AccessFlag) { return addMainOrder; };
        // Each refusal is kept as text and seconds joined by a bar, so one comparison covers both:
        // a five-second message ends in "|5".
        gate.onRefusal = [this](const QString& text, int seconds) {
            errors << QStringLiteral("%1|%2").arg(text).arg(seconds);
        };
        // The ports look up the fixture's fields at each call, so changes made after the shell is
        // built still count. The help icon and theme switch factories are left unset; the header
        // test adds them to its own copy.
        DesktopShellPorts p;
        p.account = [this] { return account; };
        p.connectionState = [this](QWidget*) { return &connection; };
        p.isOnline = [this](QWidget*) { return connection.online; };
        p.reconnect = [this](QWidget*) { ++reconnects; };
        p.openQuickSale = [this](QWidget*) { ++quickSales; };
        p.openStoreQr = [this](QWidget*) { ++storeQrs; };
        p.today = [this] { return today; };
        return p;
    }

    std::unique_ptr<DesktopShell> shell(int selected = 0) {
        auto shell = std::make_unique<DesktopShell>(
            new QLabel("content"), selected,
            [this](int i) {
                // Recorded before onSelect runs, so the list shows the click whatever the handler
                // does. onSelect is looked up at each click and may be set once the shell exists.
                selections << i;
                if (onSelect) {
                    onSelect(i);
                }
            },
            ports());
        shell->resize(1400, 900);
        return shell;
    }
};

// Searches all descendants, hidden ones too, and returns null when the name is absent. A null
// result thus means the widget does not exist, not merely that it is out of sight.
template <typename T = QWidget>
T* child(QWidget* parent, const QString& name) {
    return parent->findChild<T*>(name);
}

// A click where the pointer is, in `top`'s coordinates, delivered to the widget found there.
QWidget* clickAt(QWidget* top, const QPoint& at) {
    // childAt gives the deepest visible child at the point, or null where only `top` itself lies.
    QWidget* target = top->childAt(at);
    if (target) {
        // mouseClick expects the position in the target's own coordinates.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(top, at));
    }
    // Handed back so that the caller can check which widget really lay under the pointer.
    return target;
}

// The columns of a picture holding ink: pixels clearly unlike its top-left corner (the ground).
QList<int> inkColumns(const QImage& image) {
    const QColor ground = image.pixelColor(0, 0);
    QList<int> columns;
    // Columns are visited from left to right and the break adds each at most once. The list is
    // therefore ascending, and its first and last entries are the edges of the ink.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor p = image.pixelColor(x, y);
            // A summed channel difference above 90, out of a possible 765, leaves out faint edge
            // pixels that blend into the ground.
            if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) +
                    std::abs(p.blue() - ground.blue()) >
                90) {
                columns << x;
                break;
            }
        }
    }
    return columns;
}

// The bounding box of the pixels inside `area` that differ clearly from `ground`.
QRect inkBox(const QImage& image, const QRect& area, const QColor& ground) {
    // Starts as a null rectangle; uniting it with the first pixel found gives that pixel, and
    // later ones widen the box. Without any ink it stays empty, which callers test for. `area` has
    // to lie inside the image.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - ground.red()) + std::abs(p.green() - ground.green()) +
                    std::abs(p.blue() - ground.blue()) >
                90) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

}  // namespace

class DesktopShellTest : public QObject {
    Q_OBJECT
private slots:
    void titleFollowsTheSelectedPage_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("title");
        QTest::newRow("home") << 0 << "داشبورد و میز کار اصلی";
        QTest::newRow("products") << 1 << "کالاها و موجودی انبار";
        QTest::newRow("expenses") << 8 << "هزینه‌های جاری فروشگاه";
        QTest::newRow("supplier orders") << 10 << "سفارش تامین‌کنندگان";
        QTest::newRow("help") << 18 << "مرکز پشتیبانی و راهنما";
        // Valid pages run from 0 to 18, so 19 and -1 lie just outside either end and both get the
        // general title.
        QTest::newRow("no entry") << 19 << "سولوانتا دسکتاپ";
        QTest::newRow("negative") << -1 << "سولوانتا دسکتاپ";
    }
    void titleFollowsTheSelectedPage() {
        QFETCH(int, index);
        QFETCH(QString, title);
        QCOMPARE(desktop_nav::activePageTitle(index), title);
        ShellFixture fixture;
        auto shell = fixture.shell(index);
        QCOMPARE(shell->titleText(), title);
        // The home button stands in the header on every page but home.
        QCOMPARE(child(shell.get(), "homeButton") != nullptr, index != 0);
    }

    void navigationHoldsNineteenEntriesInOrder() {
        // The home entry stands outside the sections, so the order starts with it and the count
        // starts at 1.
        QList<int> order{desktop_nav::homeItem().pageIndex};
        int entries = 1;
        for (const auto& section : desktop_nav::navSections()) {
            for (const auto& item : section.items) {
                order << item.pageIndex;
                ++entries;
            }
        }
        QCOMPARE(desktop_nav::navSections().size(), 4);
        // Compared before the loop, as a failure here returns and keeps order[i] from running past
        // the end of the list.
        QCOMPARE(entries, 19);
        // An entry's position equals its page index, which means the sections must list their
        // pages without gaps or swaps.
        for (int i = 0; i < 19; ++i) {
            QCOMPARE(order[i], i);
        }
        // Half spaces are kept where Persian writes them.
        QVERIFY(desktop_nav::activePageTitle(12).contains(QChar(0x200C)));
    }

    void jalaliDate_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("new year 1404") << QDate(2025, 3, 21) << "جمعه 1 فروردین 1404";
        // 1403 is a Jalali leap year with 30 days in Esfand, so 20 March 2025 still belongs to it
        // and the new year starts on the next day.
        QTest::newRow("last day of 1403") << QDate(2025, 3, 20) << "پنج شنبه 30 اسفند 1403";
        QTest::newRow("saturday") << QDate(2025, 3, 22) << "شنبه 2 فروردین 1404";
        QTest::newRow("sunday") << QDate(2025, 3, 23) << "یک شنبه 3 فروردین 1404";
        // The first six Jalali months have 31 days and Mehr has 30, so 1 Aban comes 6 * 31 + 30 =
        // 216 days after 20 March 2024, the first day of 1403.
        QTest::newRow("mid year") << QDate(2024, 10, 22) << "سه شنبه 1 آبان 1403";
        QTest::newRow("leap esfand 30") << QDate(2025, 3, 20) << "پنج شنبه 30 اسفند 1403";
        QTest::newRow("dey") << QDate(2024, 12, 21) << "شنبه 1 دی 1403";
    }
    void jalaliDate() {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(desktop_nav::shamsiDate(date), text);
    }

    void dateChipShowsToday() {
        ShellFixture fixture;
        auto shell = fixture.shell();
        QCOMPARE(shell->dateText(), QString("جمعه 1 فروردین 1404"));
        // The shell keeps no date of its own here: changing the fixture is enough for the next
        // rebuild to show another day.
        fixture.today = QDate(2025, 3, 22);
        shell->setSelectedIndex(3);  // computed again at every rebuild
        QCOMPARE(shell->dateText(), QString("شنبه 2 فروردین 1404"));
    }

    void sidePanelNarrowsAndWidensOver250ms() {
        ShellFixture fixture;
        auto shell = fixture.shell();
        shell->show();
        QCOMPARE(shell->sidePanel()->width(), 260);
        QVERIFY(child(shell.get(), "storeCard"));
        QVERIFY(child(shell.get(), "productName"));
        QVERIFY(child(shell.get(), "versionLabel"));
        // The program's one version number, as the settings page and the version block give it.
        QCOMPARE(child<QLabel>(shell.get(), "versionLabel")->text(),
                 QStringLiteral("نسخه ویندوز ") + persianDigits(appVersion()));
        QCOMPARE(appVersion(), QStringLiteral("1.7.3"));

        child<QPushButton>(shell.get(), "collapseButton")->click();
        QVERIFY(!shell->isExpanded());
        // The same animation object serves both directions, so this pointer is used again when the
        // panel is widened below.
        QVariantAnimation* anim = shell->panelAnimation();
        QCOMPARE(anim->duration(), 250);
        // The contents change at the click itself, while the width follows over the animation; the
        // checks up to setCurrentTime run before the panel has reached 76.
        QCOMPARE(anim->endValue().toInt(), 76);
        // Narrow: icons only, dividers for section titles, no card nor name, the desktop icon.
        QVERIFY(!child(shell.get(), "storeCard"));
        QVERIFY(!child(shell.get(), "productName"));
        QVERIFY(!child(shell.get(), "versionLabel"));
        QVERIFY(child(shell.get(), "footIcon"));
        QVERIFY(!child(shell.get(), "sectionTitle"));
        // One divider stands for each of the four sections.
        QCOMPARE(shell->findChildren<QWidget*>("sectionDivider").size(), 4);
        // The tile itself stays and loses only its text, so it can still be clicked.
        QVERIFY(child<QPushButton>(shell.get(), "navTile_5")->text().isEmpty());
        // Jumps to the end of the 250 ms, so the test needs no real waiting.
        anim->setCurrentTime(250);
        QCOMPARE(shell->sidePanel()->width(), 76);
        // The header is unchanged.
        QCOMPARE(shell->titleText(), QString("داشبورد و میز کار اصلی"));

        child<QPushButton>(shell.get(), "expandButton")->click();
        QCOMPARE(anim->endValue().toInt(), 260);
        anim->setCurrentTime(250);
        QCOMPARE(shell->sidePanel()->width(), 260);
        QCOMPARE(shell->findChildren<QWidget*>("sectionTitle").size(), 4);
    }

    void storeCard_data() {
        QTest::addColumn<bool>("hasAccount");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("status");
        QTest::addColumn<QString>("shownStatus");
        QTest::newRow("with status") << true << "کافه نارنج" << QVariant("کافی شاپ") << "کافی شاپ";
        // An invalid variant stands for an account without a status, and the card then falls back
        // to a general caption.
        QTest::newRow("no status") << true << "کافه نارنج" << QVariant() << "مدیر سیستم";
        // An empty name hides the card even though a status is present.
        QTest::newRow("empty name") << true << "" << QVariant("کافی شاپ") << "";
        QTest::newRow("no account") << false << "" << QVariant() << "";
    }
    void storeCard() {
        QFETCH(bool, hasAccount);
        QFETCH(QString, name);
        QFETCH(QVariant, status);
        QFETCH(QString, shownStatus);
        ShellFixture fixture;
        fixture.account = std::nullopt;
        if (hasAccount) {
            fixture.account = ShellAccount{
                name, status.isValid() ? std::optional<QString>(status.toString()) : std::nullopt};
        }
        auto shell = fixture.shell();
        auto* card = child(shell.get(), "storeCard");
        // An empty expected status doubles as the sign that no card should be there at all.
        QCOMPARE(card != nullptr, !shownStatus.isEmpty());
        if (card) {
            QCOMPARE(child<QLabel>(card, "storeName")->text(), name);
            QCOMPARE(child<QLabel>(card, "storeStatus")->text(), shownStatus);
        }
    }

    void entriesReportTheirPageAndShowTheSelection() {
        ShellFixture fixture;
        auto shell = fixture.shell(7);
        auto* selected = child<QPushButton>(shell.get(), "navTile_7");
        QVERIFY(selected->property("selected").toBool());
        // The icon's form changes with the selection: round for the selected entry, outlined for
        // the others.
        QCOMPARE(selected->property("iconForm").toString(), QString("round"));
        QCOMPARE(child<QPushButton>(shell.get(), "navTile_0")->property("iconForm").toString(),
                 QString("outlined"));
        child<QPushButton>(shell.get(), "navTile_12")->click();
        child<QPushButton>(shell.get(), "homeButton")->click();
        // The home button goes through the same callback as the entries and reports page 0.
        QCOMPARE(fixture.selections, (QList<int>{12, 0}));
        // The shell decides nothing itself: the highlight waits for the entry point.
        QVERIFY(child<QPushButton>(shell.get(), "navTile_7")->property("selected").toBool());
    }

    void quickSaleIsGated_data() {
        QTest::addColumn<FlagAnswer>("answer");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("messages");
        QTest::newRow("granted") << FlagAnswer::Granted << 1 << 0;
        QTest::newRow("off") << FlagAnswer::Denied << 0 << 1;
        // A missing settings row counts as a refusal and tells the user, just like a flag that is
        // off.
        QTest::newRow("no Settings row") << FlagAnswer::NoRow << 0 << 1;
        // A failed read opens nothing either, but shows no refusal message, since access was not
        // actually denied.
        QTest::newRow("read failed") << FlagAnswer::Failed << 0 << 0;
    }
    void quickSaleIsGated() {
        QFETCH(FlagAnswer, answer);
        QFETCH(int, opened);
        QFETCH(int, messages);
        ShellFixture fixture;
        fixture.addMainOrder = answer;
        auto shell = fixture.shell();
        child<QPushButton>(shell.get(), "quickSaleButton")->click();
        QCOMPARE(fixture.quickSales, opened);
        QCOMPARE(fixture.errors.size(), messages);
        if (messages) {
            // The part after the bar is the display time, five seconds.
            QCOMPARE(fixture.errors.first(),
                     QString("دسترسی شما به بخش افزودن فاکتور فروش محدود شده است...|5"));
        }
    }

    void connectionChipFollowsTheHolder() {
        ShellFixture fixture;
        auto shell = fixture.shell();
        auto* chip = child<QPushButton>(shell.get(), "connectionChip");
        QCOMPARE(chip->text(), QString("در حال اتصال..."));
        // Only the holder's signal tells the shell about the change; nothing is rebuilt or
        // selected in between.
        fixture.connection.set(true);
        QCOMPARE(chip->text(), QString("برخط (متصل)"));
        chip->click();
        // The chip asks for a reconnect even while it shows the link as up.
        QCOMPARE(fixture.reconnects, 1);
        fixture.connection.set(false);
        QCOMPARE(chip->text(), QString("در حال اتصال..."));
    }

    // The list is built once: a click moves only the highlight, so the list stays where it was
    // scrolled and the entry under the pointer is still the one clicked; a second click there
    // selects it again rather than another page. A live change of the look keeps it too.
    void clickedEntryStaysUnderThePointer_data() {
        QTest::addColumn<int>("index");
        QTest::newRow("last entry") << 18;
        QTest::newRow("lower section") << 13;
        QTest::newRow("middle") << 8;
    }
    void clickedEntryStaysUnderThePointer() {
        QFETCH(int, index);
        AppTheme::apply(AppTheme::lightTheme());  // the program's fonts, as it runs
        ShellFixture fixture;
        auto shell = fixture.shell();
        // Feeds the selection back into the shell as the entry point does, so the click goes
        // through the full path and moves the highlight.
        fixture.onSelect = [&shell](int i) { shell->setSelectedIndex(i); };
        // A height of 460 is too small for nineteen entries, which forces the list to scroll.
        shell->resize(1200, 460);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        QScrollArea* list = shell->sidePanel()->navList();
        QScrollBar* bar = list->verticalScrollBar();
        // The scroll range is known only after the layout has run, so it is polled.
        QTRY_VERIFY(bar->maximum() > 0);
        DesktopNavTile* tile = shell->sidePanel()->tile(index);
        bar->setValue(bar->maximum());
        // Starting from the bottom, this scrolls back only as far as the tile needs to be fully
        // visible, so the list is left at an offset that a rebuild would lose.
        list->ensureWidgetVisible(tile, 0, 0);
        const int scrolled = bar->value();
        QVERIFY(scrolled > 0);
        // Fixed once in the shell's coordinates and used for every click below. If the list moved,
        // the same point would hit another tile and the comparison would fail.
        const QPoint at = tile->mapTo(shell.get(), tile->rect().center());

        QCOMPARE(clickAt(shell.get(), at), tile);
        QCOMPARE(fixture.selections, QList<int>{index});
        QVERIFY(tile->isSelected());
        // Gives a delayed layout the chance to move the list before the offset is compared.
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(clickAt(shell.get(), at), tile);
        QCOMPARE(fixture.selections, (QList<int>{index, index}));

        // Switching the look restyles the live shell, which must keep both the offset and the tile
        // objects.
        AppTheme::apply(AppTheme::darkTheme());
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), scrolled);
        QCOMPARE(clickAt(shell.get(), at), tile);
        // Puts the light look back, as it outlives this test.
        AppTheme::apply(AppTheme::lightTheme());
    }

    // Right to left, an entry reads from the right edge: its icon in one column at the edge,
    // its title ending right beside the icon, whatever the title's length.
    void entriesReadFromTheRightEdge_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("shortTitle");
        QTest::newRow("short title") << 0 << true;
        QTest::newRow("suppliers") << 14 << true;
        QTest::newRow("long title") << 16 << false;
        QTest::newRow("half space") << 12 << false;
    }
    void entriesReadFromTheRightEdge() {
        QFETCH(int, index);
        QFETCH(bool, shortTitle);
        ShellFixture fixture;
        // Selects some other page, so the measured tile is not drawn with the highlight of the
        // selected entry.
        auto shell = fixture.shell(index == 0 ? 3 : 0);
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        DesktopNavTile* tile = shell->sidePanel()->tile(index);
        // Makes sure that the panel is in its wide form, where titles are drawn.
        QVERIFY(tile->width() > 200);
        const QImage image = tile->grab().toImage();
        const QList<int> ink = inkColumns(image);
        QVERIFY(!ink.isEmpty());
        const int w = image.width();
        // The icon column lies one padding in from the right edge, and its left side is one icon
        // width further in.
        const int iconLeft = w - DesktopNavTile::kPadding - DesktopNavTile::kIconSize;
        // Nothing beyond the icon column, and the icon fills it.
        QVERIFY2(ink.last() < w - DesktopNavTile::kPadding + 1,
                 qPrintable(QString::number(ink.last())));
        // Allows up to four pixels of blank margin within the icon's own drawing.
        QVERIFY(ink.last() >= w - DesktopNavTile::kPadding - 4);
        // The title ends within a few pixels of the gap before the icon.
        int textRight = -1;
        // The columns ascend, so the last one left of the icon is where the title ends. Two pixels
        // are left out for an icon edge that spills over.
        for (int x : ink) {
            if (x < iconLeft - 2) {
                textRight = x;
            }
        }
        // textRight stays -1 when no title was drawn, and that fails here too.
        QVERIFY2(textRight >= iconLeft - DesktopNavTile::kGap - 6,
                 qPrintable(
                     QStringLiteral("title ends at %1, icon at %2").arg(textRight).arg(iconLeft)));
        // A short title leaves the far (left) side of the entry empty.
        if (shortTitle) {
            // The ink has to begin in the right two thirds of the tile.
            QVERIFY2(ink.first() > w / 3, qPrintable(QString::number(ink.first())));
        }
    }

    // The store QR and quick-sale buttons stand on the same centre line as the help icon and
    // the theme pill, and their icons are as large as the help icon.
    void headerControlsShareOneLine() {
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("desktop_shell")));
        // Must outlive the shell, whose theme switch points to it, and so is declared first.
        ThemeProvider provider;
        ShellFixture fixture;
        DesktopShellPorts ports = fixture.ports();
        ports.createHelpIcon = [](QWidget* parent) {
            return new HelpIconWidget(QStringLiteral("http://127.0.0.1/learn"),
                                      QStringLiteral("آموزش کلی"), parent);
        };
        ports.createThemeSwitch = [&provider](QWidget* parent) {
            return new ThemeSwitchButton(&provider, parent);
        };
        // Page 4 is selected because the home button, measured below, is missing on the home page.
        DesktopShell shell(
            new QLabel("content"), 4, [](int) {}, ports);
        shell.resize(1400, 800);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        auto* header = child(&shell, "header");
        const QImage image = header->grab().toImage();
        // The header is measured against the surface colour of the current look, so anything
        // clearly unlike it counts as ink.
        const QColor ground = AppTheme::current().colors.surface;
        // Measures what is actually drawn within a control, not its widget rectangle, since
        // padding could hide a shifted icon. The geometry is used directly on the header's image,
        // so the controls have to be direct children of the header.
        auto boxOf = [&](const char* name) {
            QWidget* w = child(header, name);
            // A control that is not found yields an empty box, which the loop below reports.
            return w ? inkBox(image, w->geometry(), ground) : QRect();
        };
        const QRect qr = boxOf("storeQrButton");
        const QRect quick = boxOf("quickSaleButton");
        const QRect help = boxOf("helpIcon");
        const QRect pill = boxOf("themeSwitch");
        const QRect chip = boxOf("connectionChip");
        const QRect home = boxOf("homeButton");
        for (const QRect& box : {qr, quick, help, pill, chip, home}) {
            QVERIFY(!box.isEmpty());
            // The pill sets the reference line; two pixels are allowed for rounding in boxes of
            // odd and even height.
            QVERIFY2(std::abs(box.center().y() - pill.center().y()) <= 2,
                     qPrintable(QStringLiteral("centre %1, pill %2")
                                    .arg(box.center().y())
                                    .arg(pill.center().y())));
        }
        for (const QRect& box : {qr, quick}) {
            // Icons drawn from different shapes seldom fill the same height, so four pixels of
            // difference are accepted.
            QVERIFY2(std::abs(box.height() - help.height()) <= 4,
                     qPrintable(
                         QStringLiteral("%1 high, help %2").arg(box.height()).arg(help.height())));
        }
    }

    void sidePanelStandsAtTheRightEdge() {
        ShellFixture fixture;
        auto shell = fixture.shell();
        shell->show();
        QVERIFY(QTest::qWaitForWindowExposed(shell.get()));
        // QRect::right() is left + width - 1, so in a shell 1400 wide the panel's last column is
        // 1399.
        QCOMPARE(shell->sidePanel()->geometry().right(), shell->width() - 1);
    }
};

// Both FakeConnection and the test class carry Q_OBJECT in this .cpp, so the moc output has to
// come after the two of them.
QTEST_MAIN(DesktopShellTest)
#include "desktop_shell_test.moc"
