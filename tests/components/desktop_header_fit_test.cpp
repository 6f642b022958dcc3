/*
 * Checks that the header of the desktop shell fits at small window widths. The data function
 * crosses widths, pages and link states; for each row the test builds a complete shell, selects
 * the page and measures the header's visible children. A part passes when it is at least as wide
 * as its size hint, lies inside the header and overlaps no sibling.
 */
#include "components/desktop_nav.h"
#include "components/desktop_shell.h"
#include "components/help_icon_widget.h"
#include "platform/documents_folder.h"
#include "providers/theme_provider.h"
#include "support/shell_ports.h"
#include "support/test_env.h"
#include "theme/theme_switch_button.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <memory>

// The shell's header at the narrow widths a small screen gives it, on every page of the side
// bar, the link up and down: the page's title, the date with its year and the link's state show
// whole, inside the header and apart from each other.
class DesktopHeaderFitTest : public QObject {
    Q_OBJECT

private slots:
    void headerCutsNothing_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("online");
        // One row for each combination, so a failure names the width, page and link state that
        // broke the header.
        for (const int width : {1000, 1024, 1280}) {
            for (int page = 0; page < desktop_nav::kPageCount; ++page) {
                for (const bool online : {true, false}) {
                    QTest::addRow("%d px, page %d, %s", width, page, online ? "online" : "offline")
                        << width << page << online;
                }
            }
        }
    }
    void headerCutsNothing() {
        QFETCH(int, width);
        QFETCH(int, page);
        QFETCH(bool, online);
        ShellConnection connection;
        // Set before the shell is built, so the connection chip has the row's state from the
        // start.
        connection.online = online;
        DesktopShellPorts ports = shellPorts(
            &connection, [&connection] { return connection.online; }, std::nullopt,
            QDate(2026, 12, 18));
        // Every control the program's header holds.
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("desktop_header_fit")));
        // Declared before the shell and so destroyed after it, because the theme switch in the
        // header keeps a pointer to it.
        ThemeProvider provider;
        ports.createHelpIcon = [](QWidget* parent) {
            return new HelpIconWidget(QStringLiteral("http://127.0.0.1/learn"),
                                      QStringLiteral("آموزش کلی"), parent);
        };
        ports.createThemeSwitch = [&provider](QWidget* parent) {
            return new ThemeSwitchButton(&provider, parent);
        };
        // As in the window: the home page first, then the page chosen in the side bar.
        DesktopShell shell(
            new QLabel(QStringLiteral("content")), desktop_nav::kHomePage, [](int) {}, ports);
        shell.resize(width, 700);
        shell.show();
        QVERIFY(QTest::qWaitForWindowExposed(&shell));
        shell.setSelectedIndex(page);
        QCoreApplication::processEvents();
        // A minimum width above the requested one would widen the shell, and the header would then
        // be measured with more room than the row promises.
        QCOMPARE(shell.width(), width);

        QWidget* header = shell.findChild<QWidget*>(QStringLiteral("header"));
        QVERIFY(header);
        QList<QWidget*> shown;
        // Only direct children are compared. Their geometry is in the header's coordinates, while
        // labels nested in a chip would always overlap that chip.
        for (QWidget* child : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isVisible()) {
                shown.append(child);
            }
        }
        for (const char* name : {"titleChip", "dateChip", "connectionChip"}) {
            auto* part = header->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(part && part->isVisible(), name);
            // The size hint is the room the whole text needs; anything narrower would cut it.
            QVERIFY2(part->width() >= part->sizeHint().width(),
                     qPrintable(QStringLiteral("%1: %2 of %3")
                                    .arg(QString::fromLatin1(name))
                                    .arg(part->width())
                                    .arg(part->sizeHint().width())));
        }
        auto* date = header->findChild<QLabel*>(QStringLiteral("dateText"));
        // The label is measured apart from its chip, since a chip of full width could still
        // squeeze the text inside it.
        QVERIFY(date->width() >= date->sizeHint().width());
        for (QWidget* part : shown) {
            QVERIFY2(header->rect().contains(part->geometry()), qPrintable(part->objectName()));
            for (QWidget* other : shown) {
                // Compares the part with every other visible one; touching edges are allowed,
                // shared pixels are not.
                QVERIFY2(
                    part == other || !part->geometry().intersects(other->geometry()),
                    qPrintable(part->objectName() + QStringLiteral(" / ") + other->objectName()));
            }
        }
    }
};

QTEST_MAIN(DesktopHeaderFitTest)
#include "desktop_header_fit_test.moc"
