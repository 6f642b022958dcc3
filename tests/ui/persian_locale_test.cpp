#include "ui/persian_locale.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <memory>

// Pop-ups are windows of their own: they follow the application's direction, not the widget
// they open from. Every kind a page opens must read right to left, in Persian.
class PersianLocaleTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void popUpsOpenRightToLeft_data();
    void popUpsOpenRightToLeft();
    void qtsOwnTextsArePersian();
};

void PersianLocaleTest::initTestCase() {
    QVERIFY2(installPersianLocale(), "qtbase_fa.qm is missing: install qt6-translations-l10n");
}

void PersianLocaleTest::popUpsOpenRightToLeft_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("fieldLeftToRight");  // a number field set left to right on purpose
    for (const char* kind : {"drop-down list", "menu", "field's context menu", "dialog"}) {
        QTest::newRow(kind) << QString::fromLatin1(kind) << false;
    }
    // A number field is set left to right on purpose; what opens from it still reads right to left.
    for (const char* kind : {"drop-down list", "menu", "field's context menu", "dialog"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 of a left-to-right widget").arg(kind)))
            << QString::fromLatin1(kind) << true;
    }
}

void PersianLocaleTest::popUpsOpenRightToLeft() {
    QFETCH(QString, kind);
    QFETCH(bool, fieldLeftToRight);
    QWidget page;
    page.resize(400, 300);
    if (fieldLeftToRight) {
        page.setLayoutDirection(Qt::LeftToRight);
    }
    auto* combo = new QComboBox(&page);
    combo->addItems({QStringLiteral("رول حرارتی ۸۰ میلیمتر"), QStringLiteral("کاغذ A4")});
    auto* field = new QLineEdit(&page);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));

    QWidget* popUp = nullptr;
    std::unique_ptr<QWidget> owned;
    if (kind == QLatin1String("drop-down list")) {
        combo->showPopup();
        popUp = combo->view()->window();
    } else if (kind == QLatin1String("menu")) {
        auto* menu = new QMenu(&page);
        menu->addAction(QStringLiteral("چاپ"));
        menu->popup(page.mapToGlobal(QPoint(10, 10)));
        popUp = menu;
    } else if (kind == QLatin1String("field's context menu")) {
        owned.reset(field->createStandardContextMenu());
        popUp = owned.get();
    } else {
        auto* dialog = new QDialog(&page);
        dialog->show();
        popUp = dialog;
    }
    QVERIFY(popUp && popUp->isWindow());
    QVERIFY2(popUp->isRightToLeft(), qPrintable(kind));
    if (kind == QLatin1String("drop-down list")) {
        QVERIFY2(combo->view()->isRightToLeft(), "the list's items");
        combo->hidePopup();
    }
}

void PersianLocaleTest::qtsOwnTextsArePersian() {
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    for (QAbstractButton* button : buttons.buttons()) {
        const QString text = button->text().remove(QLatin1Char('&'));
        QVERIFY2(text != QLatin1String("OK") && text != QLatin1String("Cancel"), qPrintable(text));
    }
    // The file dialog's own labels, as the restore and export dialogs show them.
    QVERIFY(QCoreApplication::translate("QFileDialog", "Open") != QLatin1String("Open"));
    QVERIFY(QCoreApplication::translate("QPlatformTheme", "Cancel") != QLatin1String("Cancel"));
}

QTEST_MAIN(PersianLocaleTest)
#include "persian_locale_test.moc"
