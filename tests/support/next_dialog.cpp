/*
 * Accepts from a zero-delay timer, so it must be called before the dialog's blocking event loop
 * starts.
 */
#include "support/next_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QtTest>

void acceptNextDialog() {
    QTimer::singleShot(0, [] {
        QTRY_VERIFY(qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept();
    });
}
