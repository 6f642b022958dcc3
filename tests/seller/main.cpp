// The selling device of the crash tests (CounterSeller), run as its own process:
//   solvanta_test_seller --barcode CODE [--scans N] [--freeze-on-answer]
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "seller/counter_seller.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption barcode(
        QStringLiteral("barcode"), QStringLiteral("The barcode scanned."), QStringLiteral("CODE"));
    const QCommandLineOption scans(QStringLiteral("scans"),
                                   QStringLiteral("How many times it is scanned."),
                                   QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption freeze(
        QStringLiteral("freeze-on-answer"),
        QStringLiteral("Stop the UI thread once the registration answer has arrived."));
    parser.addOptions({barcode, scans, freeze});
    parser.process(app);

    CounterSeller::Options options;
    options.barcode = parser.value(barcode);
    options.scans = parser.value(scans).toInt();
    options.freezeOnAnswer = parser.isSet(freeze);
    CounterSeller seller(options);
    if (options.barcode.isEmpty() || options.scans < 1 || !seller.start()) {
        return 2;
    }
    // A seller the test forgot to kill does not stay.
    QTimer::singleShot(120000, &app, [] { QCoreApplication::exit(3); });
    return app.exec();
}
