/*
 * Words a fatal start-up error and shows it. databaseText builds the message, and report passes it
 * to an installed reporter or else shows a modal box. The reporter is one process-wide value that
 * setReporter replaces.
 */
#include "ui/startup_failure.h"

#include <QDir>
#include <QGuiApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QIcon>

namespace startup_failure {

namespace {

// Returned by reference so that setReporter can assign to the same object report reads. It is
// created on first use and starts empty.
Reporter& installed() {
    static Reporter reporter;
    return reporter;
}

bool canAnswerABox() {
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

// A path or an English reason inside Persian text keeps its own left-to-right order.
QString leftToRight(const QString& text) {
    return QChar(0x2066) + text + QChar(0x2069);
}

}  // namespace

QString databaseText(const QString& filePath, const QString& reason) {
    QString text = QStringLiteral(
        "پایگاه داده برنامه باز نشد و برنامه بسته می‌شود.");
    if (!filePath.isEmpty()) {
        text += QStringLiteral("\nپرونده: ") + leftToRight(QDir::toNativeSeparators(filePath));
    }
    // A reason of nothing but spaces counts as none, so no label stands without a text after it.
    if (!reason.trimmed().isEmpty()) {
        text += QStringLiteral("\nعلت: ") + leftToRight(reason.trimmed());
    }
    return text;
}

void report(QWidget* parent, const QString& text) {
    // Asked before the platform check, so a reporter gets the text on the offscreen platform too.
    if (const Reporter& reporter = installed()) {
        reporter(parent, text);
        return;
    }
    if (!canAnswerABox()) {
        return;
    }
    QMessageBox box(QMessageBox::Critical, QStringLiteral("سولوانتا"), text, QMessageBox::Ok,
                    parent);
    box.setLayoutDirection(Qt::RightToLeft);
    QAbstractButton* close = box.button(QMessageBox::Ok);
    close->setText(QStringLiteral("بستن"));
    close->setIcon(QIcon());
    // Blocks until the user closes the box, so the caller goes on only after that.
    box.exec();
}

void setReporter(Reporter reporter) {
    installed() = std::move(reporter);
}

}  // namespace startup_failure
