/*
 * Plays text into a widget as synthetic key events, so the widget's own key handling sees it,
 * unlike a direct setText.
 */
#include "support/typing.h"

#include <QLineEdit>
#include <QtTest>

void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(widget, char(c.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
}

void typeInto(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    // The selection made above goes with one key.
    QTest::keyClick(field, Qt::Key_Delete);
    typeText(field, text);
}
