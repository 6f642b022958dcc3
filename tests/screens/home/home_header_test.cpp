/*
 * Checks the home page's welcome header and its quick-action cards as they are really laid out and
 * painted. The header tests build the header alone and feed it a connection state, a user or a
 * window width. The card tests show a whole page at a fixed size, wait for its cards and then
 * measure labels or sample pixels. The session is reported as already checked in those pages, so
 * they start without the account check.
 */
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "screens/home/home_connection_check.h"
#include "screens/home/home_screen.h"
#include "screens/home/quick_actions.h"
#include "screens/home/welcome_header.h"
#include "theme/accent_gradients.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>

// The welcome header and the quick-action badges.
class HomeHeaderTest : public QObject {
    Q_OBJECT

private:
    // Home shown at 1400 × 900 in `window`, and its quick-action card for `key` (none if it never
    // comes).
    static QWidget* shownQuickActionCard(QWidget& window, const QString& key) {
        HomePorts p;
        // Without this the page would begin its start-up check, for which these ports hold no
        // client.
        p.sessionChecked = [] { return true; };
        auto* page = new HomeScreen(DB::instance(), p, &window);
        window.resize(1400, 900);
        window.show();
        // The cards do not exist as soon as the page is constructed, so the event loop has to run
        // until they do; a null result makes the caller's QVERIFY fail.
        if (!QTest::qWaitFor([page] { return page->quickActions() != nullptr; })) {
            return nullptr;
        }
        return page->quickActions()->card(key);
    }

private slots:
    void connectionChip_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("dot");

        QTest::newRow("online") << ConnectingState::onlineText() << "آنلاین"
                                << "green";
        QTest::newRow("connecting") << ConnectingState::connectingText() << "در حال اتصال..."
                                    << "amber";
        QTest::newRow("updating") << ConnectingState::updatingText() << "در حال اتصال..."
                                  << "amber";
        // Any text outside the three known ones, the empty one included, keeps the "connecting"
        // word but turns the dot red.
        QTest::newRow("empty status") << ""
                                      << "در حال اتصال..."
                                      << "red";
        QTest::newRow("another text") << "قطع"
                                      << "در حال اتصال..."
                                      << "red";
    }
    void connectionChip() {
        QFETCH(QString, status);
        QFETCH(QString, word);
        QFETCH(QString, dot);
        // Declared before the header, so it is destroyed after the header that points to it.
        ConnectingState state;
        int reconnects = 0;
        WelcomeHeaderActions actions;
        actions.reconnect = [&] { ++reconnects; };
        WelcomeHeader header(&state, nullptr, actions);
        // The text is set after the header was built, so the header has to follow the change and
        // not just read the state once.
        state.setTextMain(status);
        // Only the end of the text is compared, as the chip may show something in front of the
        // word.
        QVERIFY(header.connectionChip()->text().endsWith(word));
        QCOMPARE(header.connectionDot(), dot);
        header.connectionChip()->click();
        QCOMPARE(reconnects, 1);
        // The header is never shown, so isVisible() would be false whatever the chip's state;
        // isVisibleTo() tells whether it would show together with its header.
        QVERIFY(!header.offlineChip()->isVisibleTo(&header));
    }

    void storeNameAndNarrowChips() {
        userModel user;
        user.userName = QStringLiteral("09120000001");
        constants::setUser(user);
        QWidget window;
        window.resize(1100, 700);
        auto* header = new WelcomeHeader(nullptr, nullptr, {}, &window);
        header->redraw();
        // No store name: the word alone.
        QCOMPARE(header->storeLine()->text(), QStringLiteral("فروشگاه "));
        auto* chip = header->findChild<QToolButton*>(QStringLiteral("shortcutsChip"));
        QCOMPARE(chip->text(), QStringLiteral("⌨"));
        // The chip's wording depends on the window's width: the symbol alone at 1100, the full
        // text at 1180. redraw() is called by hand because the window is not shown.
        window.resize(1180, 700);
        header->redraw();
        QCOMPARE(chip->text(), QStringLiteral("⌨ F1 کلیدها"));
        user.name = QStringLiteral("کافه نمونه");
        constants::setUser(user);
        header->redraw();
        QCOMPARE(header->storeLine()->text(), QStringLiteral("فروشگاه کافه نمونه"));
    }

    void badgesFollowTheHolders() {
        QWidget window;
        auto* products = new NotifierStoreProducts(&window);
        HomePorts p;
        p.sessionChecked = [] { return true; };
        p.products = [products](QWidget*) { return products; };
        auto* page = new HomeScreen(DB::instance(), p, &window);
        window.resize(1400, 900);
        window.show();
        QTRY_VERIFY(page->quickActions());
        // With no products and no open work to count, the badges are hidden and do not show a
        // zero.
        QVERIFY(page->quickActions()->badge("F3")->isHidden());
        QVERIFY(page->quickActions()->badge("F10")->isHidden());

        QList<StoreProducts> list;
        // Empty and negative stock count as low too: 5.0, 0.0 and -2.0 make the 3 expected on the
        // F10 badge.
        for (double count : {5.0, 5.01, 0.0, -2.0}) {
            StoreProducts product;
            product.count = count;
            list.append(product);
        }
        products->setProducts(list);
        // Stock 5 counts as low, 5.01 does not.
        QTRY_COMPARE(page->quickActions()->badge("F10")->text(), QStringLiteral("3"));
        QVERIFY(!page->quickActions()->badge("F10")->isHidden());
    }

    // Every card shows its whole title and subtitle, and its key chip stands clear of them.
    void quickActionCardsShowTheirWholeTexts_data() {
        QTest::addColumn<QString>("key");
        for (const char* key : {"F2", "F3", "F4", "F5", "F9", "F10", "Shift+F9", "F11"}) {
            QTest::newRow(key) << QString::fromLatin1(key);
        }
    }
    void quickActionCardsShowTheirWholeTexts() {
        QFETCH(QString, key);
        QWidget window;
        QWidget* card = shownQuickActionCard(window, key);
        QVERIFY(card);
        QTRY_VERIFY(card->isVisible());
        auto* chip = card->findChild<QLabel*>(QStringLiteral("keyChip"));
        QVERIFY(chip);
        QCOMPARE(chip->text(), key);
        for (const char* name : {"cardTitle", "cardSubtitle"}) {
            auto* text = card->findChild<QLabel*>(QLatin1String(name));
            QVERIFY2(text, name);
            // The width the text takes on one line in the label's own font. contentsRect() leaves
            // out the margins, so a smaller value there means a cut text.
            const int needed = text->fontMetrics().horizontalAdvance(text->text());
            QVERIFY2(text->contentsRect().width() >= needed,
                     qPrintable(QStringLiteral("%1 %2: %3 of %4 pixels shown")
                                    .arg(key, QLatin1String(name))
                                    .arg(text->contentsRect().width())
                                    .arg(needed)));
            // geometry() is relative to the parent widget, so these comparisons rely on chip and
            // labels being direct children of the card.
            QVERIFY2(!chip->geometry().intersects(text->geometry()), name);
            QVERIFY2(card->rect().contains(text->geometry()), name);
        }
        QVERIFY(card->rect().contains(chip->geometry()));
    }

    // Every card stands on its own diagonal gradient, whatever characters its key holds.
    void quickActionCardsWearTheirGradient_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("gradient");
        // The position in this list is the index into quickActionGradients(), so F2 expects entry
        // 0 and F11 entry 7. Reordering either one breaks the match.
        int index = 0;
        for (const char* key : {"F2", "F3", "F4", "F5", "F9", "F10", "Shift+F9", "F11"}) {
            QTest::newRow(key) << QString::fromLatin1(key) << index++;
        }
    }
    void quickActionCardsWearTheirGradient() {
        QFETCH(QString, key);
        QFETCH(int, gradient);
        QWidget window;
        QWidget* card = shownQuickActionCard(window, key);
        QVERIFY(card);
        const QImage image = card->grab().toImage();
        // Along the top edge's middle, clear of the texts, the badge and the rounded corners,
        // the gradient runs a little over a quarter of its way.
        const QPoint at(card->width() / 2, 2);
        // On a diagonal gradient the share is the mean of the horizontal and vertical shares. For
        // a card of 200 by 100 the point is (100, 2), which gives (0.5 + 0.02) / 2 = 0.26.
        const double share = (double(at.x()) / card->width() + double(at.y()) / card->height()) / 2;
        const auto& [from, to] = quickActionGradients().at(gradient);
        const QColor shown = image.pixelColor(at);
        // Interpolates one colour channel and allows 16 steps of difference. From 100 to 200 at a
        // share of 0.26 it expects 126 and accepts 110 to 142.
        const auto near = [share](int a, int b, int seen) {
            return std::abs(a + (b - a) * share - seen) <= 16;
        };
        QVERIFY2(
            near(from.red(), to.red(), shown.red()) &&
                near(from.green(), to.green(), shown.green()) &&
                near(from.blue(), to.blue(), shown.blue()),
            qPrintable(
                QStringLiteral("%1 between %2 and %3").arg(shown.name(), from.name(), to.name())));
    }
};

QTEST_MAIN(HomeHeaderTest)
#include "home_header_test.moc"
