#include "bus/safe_background_service.h"
#include "db/db.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "services/searched_barcode_state.h"
#include "support/broadcast_fixture.h"
#include "support/test_env.h"
#include "db/settings_store.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

namespace {

// The widgets restyled (a style sheet set on them) while it is installed.
class RestyleLog : public QObject {
public:
    RestyleLog() { qApp->installEventFilter(this); }
    ~RestyleLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::StyleChange && object->isWidgetType()) {
            restyled.insert(object->objectName());
        }
        return false;
    }
    QSet<QString> restyled;
};

QString barcodeOf(int id) {
    return QStringLiteral("62600000%1").arg(id, 5, 10, QLatin1Char('0'));
}

}  // namespace

// A scanned line changes the invoice's rows and totals; the counter's bars around them stay as
// they are, so a scan does not restyle, lay out and repaint them.
class CounterScanRepaintTest : public QObject {
    Q_OBJECT
private slots:
    void init() {
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("counter_scan_repaint"))));
        QVERIFY(bfix::seedAccount());
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        for (int id = 1; id <= 3; ++id) {
            QVERIFY(bfix::seedProduct(id, 10, 1000 * id, 500, QStringLiteral("کالا %1").arg(id)));
            QVERIFY(DB::instance().exec("UPDATE StoreProducts SET kID = ? WHERE id = ?",
                                        {barcodeOf(id), id}));
        }
    }
    void cleanup() { DB::instance().close(); }

    void scanLeavesTheBarsAsTheyAre() {
        SafeBackgroundService bus;
        CounterServices services;
        services.bus = &bus;
        services.refreshPendingCount = [] {};
        QWidget window;
        window.resize(1400, 900);
        auto* counter = new SearchedBarcode(QString(), services, &window);
        counter->resize(window.size());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto scan = [&](const QString& code) {
            for (const QChar c : code) {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier,
                                QString(c));
                counter->keyHandler()->_handleKey(press);
            }
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            counter->keyHandler()->_handleKey(enter);
            QApplication::processEvents();
        };
        scan(barcodeOf(1));  // the first scan may settle what a fresh counter shows
        QCOMPARE(counter->state().cartItems().size(), qsizetype(1));

        for (const int id : {2, 3}) {
            const QPointer<QPushButton> chip = counter->findChild<QPushButton*>("tabChip");
            QVERIFY(chip);
            RestyleLog log;
            scan(barcodeOf(id));
            QCOMPARE(counter->state().cartItems().size(), qsizetype(id));
            // The tab's chip shows the new count, and is the same chip.
            QVERIFY2(chip, "the tab chips were made again");
            QVERIFY2(chip->text().contains(QString::number(id) + QStringLiteral(" قلم")),
                     qPrintable(chip->text()));
            QVERIFY2(!log.restyled.contains(QStringLiteral("onlineText")),
                     "the online label was restyled");
            QVERIFY2(!log.restyled.contains(QStringLiteral("tabChip")), "a tab chip was restyled");
        }
    }
};

QTEST_MAIN(CounterScanRepaintTest)
#include "counter_scan_repaint_test.moc"
