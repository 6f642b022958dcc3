/*
 * Opens the drop-down with a click under each of the two application-wide layout directions. It
 * then checks that the popup's list runs right to left and that both choices end up at the right
 * edge. The popup and its list are looked up only after the click.
 */
#include "screens/profile_screen/profile_dropdown.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QtTest>

// The store profile's drop-down opens its choices right to left, each written from the right
// edge as the box above it.
class ProfileDropdownTest : public QObject {
    Q_OBJECT
private slots:
    void choicesStartAtTheRightEdge_data() {
        QTest::addColumn<Qt::LayoutDirection>("window");
        QTest::newRow("right-to-left window") << Qt::RightToLeft;
        QTest::newRow("left-to-right window") << Qt::LeftToRight;
    }
    void choicesStartAtTheRightEdge() {
        QFETCH(Qt::LayoutDirection, window);
        QApplication::setLayoutDirection(window);
        // The direction belongs to the whole application, and a failing QVERIFY returns early, so
        // a scope guard puts it back on every way out.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        ProfileDropdown dropdown(QStringLiteral("نوع کسب‌وکار"));
        dropdown.setChoices({QStringLiteral("کافه"), QStringLiteral("رستوران")});
        dropdown.setValue(QStringLiteral("کافه"));
        dropdown.resize(320, 90);
        dropdown.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dropdown));
        auto* box = dropdown.findChild<QPushButton*>(QStringLiteral("dropdownBox"));
        QVERIFY(box);
        box->click();
        auto* popup = dropdown.findChild<QWidget*>(QStringLiteral("dropdownPopup"));
        QVERIFY(popup);
        auto* list = popup->findChild<QListWidget*>();
        QVERIFY(list);
        QCOMPARE(list->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(list->count(), 2);
        for (int row = 0; row < list->count(); ++row) {
            // Qt mirrors a plain AlignLeft or AlignRight in a right-to-left widget: AlignLeft is
            // drawn at the right edge. The check therefore compares the drawn side, not the stored
            // flag.
            const auto drawn = QStyle::visualAlignment(
                list->layoutDirection(), Qt::Alignment(list->item(row)->textAlignment()));
            QVERIFY2(drawn.testFlag(Qt::AlignRight), qPrintable(list->item(row)->text()));
        }
        popup->close();
    }
};

QTEST_MAIN(ProfileDropdownTest)
#include "profile_dropdown_test.moc"
