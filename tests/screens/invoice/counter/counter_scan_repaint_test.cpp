#include "db/db.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "services/searched_barcode_state.h"
#include "support/broadcast_fixture.h"
#include "support/shown_counter.h"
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

// The area each widget was asked to paint while it is installed, by widget.
class PaintLog : public QObject {
public:
    PaintLog() { qApp->installEventFilter(this); }
    ~PaintLog() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            QWidget* widget = static_cast<QWidget*>(object);
            painted.append({widget, region.boundingRect()});
        }
        return false;
    }
    QList<std::pair<QPointer<QWidget>, QRect>> painted;
};

QString barcodeOf(int id) {
    return QStringLiteral("62600000%1").arg(id, 5, 10, QLatin1Char('0'));
}

// Types a barcode as the scanner does, key by key, then Enter.
void scanInto(SearchedBarcode* counter, const QString& code) {
    for (const QChar c : code) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + (c.unicode() - u'0'), Qt::NoModifier,
                        QString(c));
        counter->keyHandler()->_handleKey(press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    counter->keyHandler()->_handleKey(enter);
    QApplication::processEvents();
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

    // The first line of an invoice changes the cart and the figures at once. The panel is laid
    // out before the paint, so none of its widgets is painted twice, and the header, which does
    // not change, is not painted at all. Both on a fresh counter and after an invoice was emptied
    // (a card of the old lines then shows the new one).
    void firstLinePaintsEachWidgetOnce_data() {
        QTest::addColumn<bool>("afterEmptiedInvoice");
        QTest::newRow("fresh counter") << false;
        QTest::newRow("after an emptied invoice") << true;
    }
    void firstLinePaintsEachWidgetOnce() {
        QFETCH(bool, afterEmptiedInvoice);
        ShownCounter shown(1300);
        SearchedBarcode* counter = shown.counter;
        QVERIFY(shown.waitUntilReady());
        counter->state()._resetInvoice();
        QApplication::processEvents();
        if (afterEmptiedInvoice) {
            scanInto(counter, barcodeOf(2));
            scanInto(counter, barcodeOf(3));
            QApplication::processEvents();
            counter->state()._resetInvoice();
        }
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
        }

        PaintLog log;
        scanInto(counter, barcodeOf(1));
        QApplication::processEvents();
        QApplication::processEvents();
        QCOMPARE(counter->state().cartItems().size(), qsizetype(1));
        QCOMPARE(counter->panel()->lineCards().size(), qsizetype(1));

        QHash<QWidget*, int> times;
        for (const auto& [widget, rect] : std::as_const(log.painted)) {
            if (widget) {
                ++times[widget];
            }
        }
        InvoiceLineCard* card = counter->panel()->lineCards().constFirst();
        QCOMPARE(times.value(card), 1);
        for (auto it = times.cbegin(); it != times.cend(); ++it) {
            if (!counter->panel()->isAncestorOf(it.key())) {
                continue;
            }
            QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("%1 (%2) was painted %3 times")
                                                     .arg(it.key()->objectName(),
                                                          it.key()->metaObject()->className())
                                                     .arg(it.value())));
        }
        for (const QString& name : {QStringLiteral("onlineBadge"), QStringLiteral("backButton"),
                                    QStringLiteral("shortcutsButton")}) {
            const QWidget* unchanged = counter->findChild<QWidget*>(name);
            QVERIFY(unchanged);
            QVERIFY2(!times.contains(const_cast<QWidget*>(unchanged)),
                     qPrintable(name + " was painted"));
        }
        // The line shown is the scanned one, also on a card that showed another line before.
        QVERIFY(card->isVisible());
        QCOMPARE(card->productId(), qint64(1));
        QCOMPARE(card->findChild<QLabel*>("lineName")->text(), QStringLiteral("کالا 1"));
    }

    void scanLeavesTheBarsAsTheyAre() {
        ShownCounter shown(900);
        SearchedBarcode* counter = shown.counter;
        QVERIFY(shown.waitUntilReady());

        const auto scan = [counter](const QString& code) { scanInto(counter, code); };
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

    // A line added to an invoice repaints the cart and the figures that changed. The cards under
    // the cart only move (copied on screen, not painted again) and the header stays as it was.
    void scanRepaintsOnlyWhatChanged() {
        // Tall enough for the three lines without a scroll bar (its coming repaints the panel).
        ShownCounter shown(1300);
        SearchedBarcode* counter = shown.counter;
        QVERIFY(shown.waitUntilReady());
        const auto scan = [counter](const QString& code) { scanInto(counter, code); };
        counter->state()._resetInvoice();  // an invoice left from another test comes back
        QApplication::processEvents();
        scan(barcodeOf(1));
        QApplication::processEvents();

        const QStringList unchanged = {QStringLiteral("customerCard"),
                                       QStringLiteral("customerPhoneField"),
                                       QStringLiteral("offField"), QStringLiteral("creditSwitch"),
                                       QStringLiteral("onlineBadge")};
        for (const int id : {2, 3}) {
            const qsizetype lines = counter->state().cartItems().size();
            PaintLog log;
            scan(barcodeOf(id));
            QApplication::processEvents();
            QCOMPARE(counter->state().cartItems().size(), lines + 1);
            QStringList painted;
            bool summaryPainted = false;
            for (const auto& [widget, rect] : std::as_const(log.painted)) {
                if (!widget) {
                    continue;
                }
                painted << widget->objectName();
                summaryPainted = summaryPainted || widget->objectName() == "summaryPayable";
            }
            for (const QString& name : unchanged) {
                QVERIFY2(!painted.contains(name), qPrintable(name + " was painted again"));
            }
            QVERIFY2(summaryPainted, "the new total was not painted");
        }

        // The cards' ground is the panel's: the gap between two of the lower cards has the
        // colour of the gap above the cart.
        const QImage shot = shown.window.grab().toImage();
        const QWidget* cart = counter->panel()->findChild<QLabel*>("cartTitle")->parentWidget();
        const QWidget* customer = counter->panel()->findChild<QWidget*>("customerCard");
        const QPoint aboveCart = cart->mapTo(&shown.window, QPoint(cart->width() / 2, -4));
        const QPoint belowCustomer =
            customer->mapTo(&shown.window, QPoint(customer->width() / 2, customer->height() + 4));
        QCOMPARE(shot.pixelColor(belowCustomer), shot.pixelColor(aboveCart));
    }
};

QTEST_MAIN(CounterScanRepaintTest)
#include "counter_scan_repaint_test.moc"
