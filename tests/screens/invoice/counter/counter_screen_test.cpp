#include <QApplication>
#include <QClipboard>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include "components/animated_glass_message.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/lottery_confetti_dialog.h"
#include "components/network_image_with_loader.h"
#include "bus/bus_events.h"
#include "db/db.h"
#include "platform/clock.h"
#include "platform/documents_folder.h"
#include "services/held_invoices_service.h"
#include "support/product_builder.h"
#include "support/test_env.h"
#include "screens/components/message_button.h"
#include "screens/invoice/counter/all_product_for_order.h"
#include "screens/invoice/counter/catalogue_pane.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "screens/invoice/counter/customer_card.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/invoice_shortcuts_dialog.h"
#include "screens/invoice/printing/print_factor.h"
#include "screens/invoice/counter/product_picture.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "screens/invoice/counter/invoice_tabs_bar.h"
#include "platform/platform_services.h"
#include "screens/invoice/counter/voice_listening_dialog.h"
#include "support/fake_timeline.h"
#include "support/recording_speech_recognition.h"
#include "support/shown_counter.h"
#include "support/shown_message.h"
#include "server/http_routes.h"
#include "server/test_server.h"
#include "support/broadcast_fixture.h"
#include "platform/print_service.h"
#include "support/printed_pdf.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/settings_store.h"

// The counter screen as a cashier meets it: its header, the grid's pictures from the image
// host, the keys reaching it through the window, the customer list and the picker.

namespace {

StoreProducts product(qint64 id, const QString& kID, const QString& image = QString(),
                      const QString& category = QString()) {
    return ProductBuilder(id).count(9).price(1000 * id).code(kID).image(image).category(category);
}

}  // namespace

class CounterScreenTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime::fromMSecsSinceEpoch(1'700'000'000'000)};
    std::unique_ptr<TestServer> _server;

    std::unique_ptr<ShownCounter> openCounter(const QString& barcode = QString()) {
        auto shown = std::make_unique<ShownCounter>(860, &_clock, barcode);
        if (!shown->waitUntilReady()) {
            return nullptr;
        }
        return shown;
    }
    // Keys as a scanner types them: through the window, with the clock still.
    static void scan(ShownCounter& shown, const QString& code) {
        for (const QChar c : code) {
            QTest::keyClick(shown.window.windowHandle(), c.toLatin1());
        }
        QTest::keyClick(shown.window.windowHandle(), Qt::Key_Return);
    }

private slots:
    void initTestCase() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start(0));
        qputenv("SOLVANTA_SITE_API", _server->baseAddress().toUtf8());
    }
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("counter_screen")));
        // Each test's counter starts with its own open-tabs file.
        DocumentsFolder::setOverride(testenv::freshDir(QStringLiteral("counter_screen_docs")));
        HeldInvoicesService::instance().resetForTests();
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        QVERIFY(bfix::seedAccount());
        DB& db = DB::instance();
        const QString media = _server->baseAddress() + QStringLiteral("media/");
        QVERIFY(ProductStore(db).insertProduct(product(1, "6261001", media + "p1.jpg", "نان")));
        QVERIFY(
            ProductStore(db).insertProduct(product(2, "6261002", media + "missing.jpg", "نان")));
        QVERIFY(
            ProductStore(db).insertProduct(product(3, "6261003", media + "down.jpg", "لبنیات")));
        QVERIFY(ProductStore(db).insertProduct(product(4, "6261004", productPictureFolder())));
        testserver::HttpState& http = testserver::HttpState::of(*_server);
        http.media.insert(QStringLiteral("media/p1.jpg"), [] {
            QImage image(200, 120, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        }());
        http.mediaFailureStatus = 0;
        ProductPictureCache::instance().reset();
    }
    void cleanup() { DB::instance().close(); }
    // The double stops while the application still runs, before the picture manager ends.
    void cleanupTestCase() { _server.reset(); }

    void tabsBarAndKeys() {
        {
            auto shown = openCounter();
            QVERIFY(shown);
            SearchedBarcode* counter = shown->counter;
            InvoiceTabsBar* bar = counter->tabsBar();
            QVERIFY(bar);
            QCOMPARE(bar->findChildren<QPushButton*>("tabChip").size(), 1);
            QVERIFY(bar->findChildren<QToolButton*>("tabClose").isEmpty());
            counter->state().addProduct(*ProductStore(DB::instance()).getProductById(1));
            QTest::keyClick(shown->window.windowHandle(), Qt::Key_T, Qt::ControlModifier);
            QTRY_COMPARE(bar->findChildren<QPushButton*>("tabChip").size(), 2);
            QCOMPARE(counter->tabs()->activeTabIndex(), 1);
            QVERIFY(counter->state().cartItems().isEmpty());
            QVERIFY(bar->findChildren<QPushButton*>("tabChip")[0]->text().endsWith(
                QStringLiteral("1 قلم")));
            // Ctrl+W closes the empty active tab without a question.
            QTest::keyClick(shown->window.windowHandle(), Qt::Key_W, Qt::ControlModifier);
            QTRY_COMPARE(counter->tabs()->invoiceTabs().size(), 1);
            QCOMPARE(counter->state().cartItems().size(), 1);
            // The offline badge while the link is down says so and starts nothing.
            counter->tabsBar()->offlineBadge()->click();
            QStringList texts;
            for (auto* glass : counter->window()->findChildren<AnimatedGlassMessage*>()) {
                texts << glass->text();
            }
            QVERIFY(texts.contains(QStringLiteral(
                "سرور آفلاین است؛ امکان همگام‌سازی وجود ندارد")));
            // The back arrow writes the tabs file before the counter closes.
            counter->findChild<QToolButton*>("backButton")->click();
        }
        auto again = openCounter();
        QCOMPARE(again->counter->state().cartItems().size(), 1);
    }

    // The microphone in the search field opens the dialog; the heard words become lines once it
    // has closed and the wave has started over the body, taking no input.
    void voiceEntry() {
        auto* speech = new RecordingSpeechRecognition;
        PlatformServices::instance().registerService<SpeechRecognition>(
            QString::fromLatin1(platform_service_names::speechRecognition),
            std::unique_ptr<SpeechRecognition>(speech));
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        FakeTimeline time;
        counter->setVoiceScheduler([&time](QWidget* c, int ms, std::function<void()> a) {
            time.schedule(c, ms, std::move(a));
        });
        QAction* mic = counter->panel()->micAction();
        QVERIFY(counter->panel()->productSearchField()->actions().contains(mic));
        mic->trigger();
        QPointer<VoiceListeningDialog> dialog = counter->voiceDialog();
        QVERIFY(dialog && dialog->isVisible());
        dialog->cancel();
        time.advance(300);
        QTRY_VERIFY(!counter->findChild<QWidget*>("voiceWave"));  // the wave after a cancel too
        QVERIFY(counter->state().cartItems().isEmpty());

        StoreProducts milk = *ProductStore(DB::instance()).getProductById(1);
        milk.name = QStringLiteral("شیر");
        StoreProducts bread = *ProductStore(DB::instance()).getProductById(2);
        bread.name = QStringLiteral("نان");
        counter->_listen({milk, bread});
        dialog = counter->voiceDialog();
        speech->deliverResult(QStringLiteral("دو تا شیر و سه تا نان"), true);
        QCOMPARE(dialog->statusText(), QStringLiteral("شنیده شد!"));
        QVERIFY(counter->state().cartItems().isEmpty());  // handed over when it closes
        time.advance(600);
        QVERIFY(!dialog || !dialog->isOpen());
        QVERIFY(counter->state().cartItems().isEmpty());
        time.advance(300);
        auto* wave = counter->findChild<QWidget*>("voiceWave");
        QVERIFY(wave);
        QVERIFY(wave->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(wave->geometry(), counter->panel()->geometry().united(
                                       counter->findChild<CataloguePane*>()->geometry()));
        QCOMPARE(counter->state().cartItems().size(), 2);
        QCOMPARE(counter->state().cartItems()[0].pSaleCount, 2.0);
        QCOMPARE(counter->state().cartItems()[1].pSaleCount, 3.0);
        QTRY_VERIFY(!counter->findChild<QWidget*>("voiceWave"));
        PlatformServices::instance().clear();
    }

    void layout() {
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        QVERIFY(counterShortcutsActive());
        QCOMPARE(counter->shortcutsButton()->text(), QStringLiteral("F1 کلیدها"));
        QCOMPARE(counter->findChild<QLabel*>("onlineText")->text(), QStringLiteral("آنلاین"));
        QCOMPARE(counter->approveButton()->text(), QStringLiteral("ثبت فاکتور"));
        QCOMPARE(counter->cardReaderButton()->text(), QStringLiteral("کارتخوان"));
        QVERIFY(counter->smsButton());
        // Panel three fifths, catalogue two fifths; the panel first in reading order (right).
        QVERIFY(counter->panel()->width() > counter->catalogue()->width() * 1.3);
        QVERIFY(counter->panel()->x() > counter->catalogue()->x());
        QCOMPARE(counter->scannerBadge()->text().contains(QStringLiteral("آماده اسکن بارکد")),
                 true);
        // Chips: "All" then the categories; four cards to a row.
        const auto chips = counter->catalogue()->categoryChips();
        QCOMPARE(chips.size(), 3);
        QCOMPARE(chips[0]->text(), QStringLiteral("همه"));
        QListView* grid = counter->catalogue()->grid();
        QVERIFY(grid->gridSize().width() * 4 <= grid->viewport()->width());
        QVERIFY(grid->gridSize().width() * 5 > grid->viewport()->width());

        // The online switch: the label follows and the setting is stored.
        counter->onlineSwitch()->click();
        QCOMPARE(counter->findChild<QLabel*>("onlineText")->text(), QStringLiteral("آفلاین"));
        QCOMPARE(SettingsStore(DB::instance()).getOnlineApp(), std::optional<bool>(false));
        shown.reset();
        QVERIFY(!counterShortcutsActive());
    }

    void cardNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("20 characters: whole") << QString(20, u'ب') << QString(20, u'ب');
        QTest::newRow("21: cut") << QString(21, u'ب') << QString(20, u'ب') + "...";
    }
    void cardNames() {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(CataloguePane::cardName(name), shown);
    }

    // A picture the host reports missing is forgotten by the store; any other failure only
    // shows the placeholder. The bare folder address is never asked for.
    void gridPictures() {
        testserver::HttpState& http = testserver::HttpState::of(*_server);
        auto shown = openCounter();
        QVERIFY(shown);
        QTRY_VERIFY(
            ProductPictureCache::instance().cached(_server->baseAddress() + "media/p1.jpg"));
        QCOMPARE(ProductPictureCache::instance()
                     .cached(_server->baseAddress() + "media/p1.jpg")
                     ->height(),
                 80);  // decoded at card size
        QTRY_VERIFY(ProductStore(DB::instance()).getProductById(2)->image.isEmpty());  // 404
        QTRY_VERIFY(
            ProductStore(DB::instance()).getProductById(3)->image.isEmpty());  // not served either
        shown.reset();

        // Now the host fails: 503 keeps the address, and the picture is asked for again later.
        Clock::pin(&_clock);
        const auto unpin = qScopeGuard([] { Clock::pin(nullptr); });
        QVERIFY(bfix::exec(QStringLiteral("UPDATE StoreProducts SET image = '%1media/down.jpg' "
                                          "WHERE id = 3")
                               .arg(_server->baseAddress())));
        ProductPictureCache::instance().reset();
        http.mediaFailureStatus = 503;
        shown = openCounter();
        QVERIFY(shown);
        QTRY_VERIFY(
            ProductPictureCache::instance().failed(_server->baseAddress() + "media/down.jpg"));
        QCoreApplication::processEvents();
        QCOMPARE(ProductStore(DB::instance()).getProductById(3)->image,
                 _server->baseAddress() + QStringLiteral("media/down.jpg"));
        QCOMPARE(ProductStore(DB::instance()).getProductById(1)->image,
                 _server->baseAddress() + QStringLiteral("media/p1.jpg"));
        QVERIFY(http.requestsTo(QStringLiteral("media/main_product_images/")).isEmpty());

        // The host recovers: within the pause the placeholder stays, after it the picture shows.
        const QString down = _server->baseAddress() + QStringLiteral("media/down.jpg");
        http.mediaFailureStatus = 0;
        http.media.insert(QStringLiteral("media/down.jpg"),
                          http.media.value(QStringLiteral("media/p1.jpg")));
        const qsizetype asked = http.requestsTo(QStringLiteral("media/down.jpg")).size();
        (void)shown->counter->catalogue()->grid()->grab();
        QCoreApplication::processEvents();
        QCOMPARE(http.requestsTo(QStringLiteral("media/down.jpg")).size(), asked);
        _clock.advanceSeconds(ProductPictureCache::kRetryAfterSeconds + 1);
        (void)shown->counter->catalogue()->grid()->grab();
        QTRY_VERIFY(ProductPictureCache::instance().cached(down));
        QVERIFY(!ProductPictureCache::instance().failed(down));
        QCOMPARE(ProductStore(DB::instance()).getProductById(3)->image, down);
    }

    // A picture the host reports missing leaves every product showing it: also when the counter
    // closed before the host answered, and for a product that shows the address later, without
    // asking the host again.
    void missingPictureLeavesEveryProduct_data() {
        QTest::addColumn<bool>("closedBeforeAnswer");
        QTest::newRow("counter closed before the answer") << true;
        QTest::newRow("second product shown later") << false;
    }
    void missingPictureLeavesEveryProduct() {
        QFETCH(bool, closedBeforeAnswer);
        testserver::HttpState& http = testserver::HttpState::of(*_server);
        const QString missing = _server->baseAddress() + QStringLiteral("media/missing.jpg");
        const QString setMissing =
            QStringLiteral("UPDATE StoreProducts SET image = '%1' WHERE id = %2");
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        QTRY_VERIFY(ProductPictureCache::instance().failed(missing));
        QTRY_VERIFY(ProductStore(DB::instance()).getProductById(2)->image.isEmpty());
        if (closedBeforeAnswer) {
            // The card still holds the address; drawing it starts a new fetch, and the counter
            // is gone before the answer can arrive.
            QVERIFY(bfix::exec(setMissing.arg(missing).arg(2)));
            ProductPictureCache::instance().reset();
            const qsizetype asked = http.requestsTo(QStringLiteral("media/missing.jpg")).size();
            (void)counter->catalogue()->grid()->grab();
            shown.reset();
            QTRY_VERIFY(ProductPictureCache::instance().failed(missing));
            QCOMPARE(http.requestsTo(QStringLiteral("media/missing.jpg")).size(), asked + 1);
            QTRY_VERIFY(ProductStore(DB::instance()).getProductById(2)->image.isEmpty());
        } else {
            QVERIFY(
                ProductStore(DB::instance()).insertProduct(product(5, "6261005", missing, "نان")));
            const qsizetype asked = http.requestsTo(QStringLiteral("media/missing.jpg")).size();
            shown = openCounter();
            QVERIFY(shown);
            counter = shown->counter;
            QTRY_VERIFY(ProductStore(DB::instance()).getProductById(5)->image.isEmpty());
            QCOMPARE(http.requestsTo(QStringLiteral("media/missing.jpg")).size(), asked);
        }
    }

    // The cache's reset is a clean start: an answer to a fetch begun before it neither marks the
    // address failed nor clears a product, so one test's late answer cannot leak into the next.
    void resetDropsEarlierFetches() {
        const QString missing = _server->baseAddress() + QStringLiteral("media/missing.jpg");
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        QTRY_VERIFY(ProductPictureCache::instance().failed(missing));
        QVERIFY(bfix::exec(
            QStringLiteral("UPDATE StoreProducts SET image = '%1' WHERE id = 2").arg(missing)));
        ProductPictureCache::instance().reset();
        (void)counter->catalogue()->grid()->grab();  // fetches every card's picture again
        shown.reset();
        ProductPictureCache::instance().reset();
        // Every reply has been answered and deleted: the late answers have all arrived.
        QNetworkAccessManager* network = NetworkImageCache::instance().network();
        QVERIFY(!network->findChildren<QNetworkReply*>().isEmpty());
        QTRY_VERIFY(network->findChildren<QNetworkReply*>().isEmpty());
        QVERIFY(!ProductPictureCache::instance().failed(missing));
        QCOMPARE(ProductStore(DB::instance()).getProductById(2)->image, missing);
    }

    // F1 through the window opens the list of eleven shortcuts; the button opens the same.
    void shortcutsDialog() {
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        QTest::keyClick(shown->window.windowHandle(), Qt::Key_F1);
        QTRY_VERIFY(counter->shortcutsDialog());
        InvoiceShortcutsDialog* dialog = counter->shortcutsDialog();
        QCOMPARE(dialog->width(), 480);
        const auto keys = dialog->findChildren<QLabel*>(QStringLiteral("shortcutKey"));
        QStringList chips;
        for (QLabel* key : keys) {
            chips << key->text();
        }
        QCOMPARE(chips, (QStringList{"F1", "F8", "Ctrl+H", "Ctrl+T", "Ctrl+W", "F9 / Ctrl+A",
                                     "F10 / Ctrl+S", "F4 / Ctrl+U", "F6 / Ctrl+F", "Esc",
                                     "بارکد + Enter"}));
        // With the dialog above the counter, the counter's keys are off.
        scan(*shown, QStringLiteral("6261001"));
        QVERIFY(counter->state().cartItems().isEmpty());
        dialog->findChild<QPushButton*>(QStringLiteral("shortcutsOk"))->click();
        QTRY_VERIFY(!counter->shortcutsDialog());
        scan(*shown, QStringLiteral("6261001"));
        QCOMPARE(counter->state().cartItems().size(), 1);
    }

    // A scan into a focused field adds the product and leaves the field as it was; digits
    // typed there slowly and Enter stay the field's.
    void scansAndTypingInFields() {
        auto shown = openCounter(QStringLiteral("6261003"));  // the opening barcode
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        QTRY_COMPARE(counter->state().cartItems().size(), 1);
        QLineEdit* search = counter->panel()->productSearchField();
        search->setFocus();
        search->setText(QStringLiteral("نان "));
        scan(*shown, QStringLiteral("6261001"));
        QCOMPARE(counter->state().cartItems().size(), 2);
        QCOMPARE(search->text(), QStringLiteral("نان "));  // as it was before the scan
        QVERIFY(!search->hasFocus());

        // Typed slowly into the phone field, then Enter: no barcode look-up.
        QLineEdit* phone = counter->panel()->customerPhoneField();
        phone->setFocus();
        for (const char c : {'6', '2', '6', '1', '0', '0', '2'}) {
            _clock.set(_clock.now().addMSecs(300));
            QTest::keyClick(shown->window.windowHandle(), c);
        }
        _clock.set(_clock.now().addMSecs(300));
        QTest::keyClick(shown->window.windowHandle(), Qt::Key_Return);
        QCOMPARE(counter->state().cartItems().size(), 2);
        QCOMPARE(phone->text(), QStringLiteral("6261002"));
        QCOMPARE(counter->state().customerPhoneText(), QStringLiteral("6261002"));

        // F6 and F4 move the focus; Esc takes it away.
        QTest::keyClick(shown->window.windowHandle(), Qt::Key_F6);
        QVERIFY(search->hasFocus());
        QTest::keyClick(shown->window.windowHandle(), Qt::Key_F4);
        QVERIFY(phone->hasFocus());
        QTest::keyClick(shown->window.windowHandle(), Qt::Key_Escape);
        QVERIFY(!phone->hasFocus());
    }

    // The customer list under the phone field; choosing a customer with credit opens the club
    // dialog, whose acceptance sets the club discount.
    void customerListAndClubDialog() {
        StoreUser user;
        user.id = 21;
        user.seqId = 4;
        user.name = QStringLiteral("نیما");
        user.phone = QStringLiteral("09121234567");
        user.lottery = 3000;
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(user));
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        counter->state().addProduct(*ProductStore(DB::instance()).getProductById(4));
        CustomerCard* card = counter->panel()->customerCard();
        QVERIFY(card->inputsInOneRow());
        card->phoneField()->setFocus();
        QTest::keyClicks(card->phoneField(), QStringLiteral("0912"));
        QTRY_VERIFY(card->hitsList());  // after the 300 ms pause
        QCOMPARE(card->hitsList()->count(), 1);
        QVERIFY(card->hitsList()->item(0)->text().contains(QStringLiteral("نیما")));
        card->chooseHit(0);
        QVERIFY(!card->hitsList());
        QVERIFY(counter->state().customerChosen());
        QVERIFY(!card->chosenStrip()->isHidden());
        QVERIFY(!card->profileButton()->isHidden());
        LotteryConfettiDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = counter->window()->findChild<LotteryConfettiDialog*>()));
        dialog->applyButton()->click();
        QTRY_COMPARE(counter->state().clubOff(), 3000);
        card->clearButton()->click();
        QCOMPARE(counter->state().clubOff(), 0);
        QVERIFY(card->phoneField()->text().isEmpty());

        // A narrow card puts the name field under the phone field.
        card->resize(400, card->height());
        QVERIFY(!card->inputsInOneRow());
    }

    // The hits typed for one invoice never reach the next: the reset after a sale and a tab
    // switch close the list, and a click in the phone field does not bring the old hits back.
    void customerHitsEndWithTheirInvoice_data() {
        QTest::addColumn<bool>("bySale");
        QTest::newRow("sale finished") << true;
        QTest::newRow("tab switched") << false;
    }
    void customerHitsEndWithTheirInvoice() {
        QFETCH(bool, bySale);
        StoreUser user;
        user.id = 21;
        user.seqId = 4;
        user.name = QStringLiteral("نیما");
        user.phone = QStringLiteral("09121234567");
        QVERIFY(CustomerStore(DB::instance()).insertStoreUser(user));
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        counter->state().addProduct(*ProductStore(DB::instance()).getProductById(4));
        CustomerCard* card = counter->panel()->customerCard();
        card->phoneField()->setFocus();
        QTest::keyClicks(card->phoneField(), user.phone);
        QTRY_VERIFY(card->hitsList());
        if (bySale) {
            counter->state().approveFactor();
            QTRY_VERIFY(counter->printSheet());
            counter->printSheet()->closeWith();
            QTRY_VERIFY(counter->state().cartItems().isEmpty());
        } else {
            counter->tabs()->_addNewTab();
            QCOMPARE(counter->tabs()->activeTabIndex(), 1);
        }
        QTRY_VERIFY(!card->hitsList());
        QTest::qWait(0);  // the list's deferred deletion
        for (QListWidget* list :
             counter->window()->findChildren<QListWidget*>(QStringLiteral("customerSearchHits"))) {
            QVERIFY(!list->isVisible());
        }
        QTest::mouseClick(card->phoneField(), Qt::LeftButton);
        QVERIFY(!card->hitsList());
        QVERIFY(card->customerSearchResults().isEmpty());
        QVERIFY(!counter->state().customerChosen());
    }

    // Every sale at the counter ends in the print sheet itself, with its print, card-reader and
    // SMS actions; an offline sale is shown by its sequence number, not by its long local id.
    void printSheetAfterOfflineSale() {
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        counter->state().addProduct(*ProductStore(DB::instance()).getProductById(1));
        counter->state().approveFactor();
        QTRY_VERIFY(counter->printSheet());
        auto* sheet = counter->printSheet()->findChild<PrintFactor*>();
        QVERIFY(sheet);
        for (const char* name : {"quickPrintButton", "dialogPrintButton", "posPrintButton",
                                 "posPaymentButton", "invoiceSmsButton"}) {
            QVERIFY2(sheet->findChild<QWidget*>(QString::fromLatin1(name)), name);
        }
        const qint64 seqId =
            bfix::value(QStringLiteral("SELECT seqId FROM StoreMainInvoices")).toLongLong();
        QVERIFY(seqId > 0);
        QVERIFY(sheet->data().invoiceId > 10'000'000'000LL);
        QCOMPARE(sheet->data().sendFactor, false);
        QTRY_COMPARE(sheet->effectiveFactorId(), QString::number(seqId));
        auto* number = sheet->findChild<QLabel*>(QStringLiteral("invoiceNumber"));
        QVERIFY(number);
        QTRY_VERIFY(number->text().endsWith(QString::number(seqId)));
        QVERIFY(!number->text().contains(QString::number(sheet->data().invoiceId)));
        counter->printSheet()->closeWith();
        QTRY_VERIFY(counter->state().cartItems().isEmpty());
        QVERIFY(!counter->state().invoiceFrozen());
    }

    // What the counter shows and what each paper prints is the quantity sold as stored: a weight
    // to the gram (0.375 kg, not 0.38), and for a quantity typed past the stock the stock that
    // was sold (2 cakes, not the 5 still in the field).
    void printedQuantitiesAreTheStoredOnes() {
        DB& db = DB::instance();
        QVERIFY(ProductStore(db).insertProduct(ProductBuilder(7)
                                                   .name(QStringLiteral("زعفران"))
                                                   .unit(QStringLiteral("کیلو"))
                                                   .count(5)
                                                   .price(48000)
                                                   .code(QStringLiteral("6261007"))));
        QVERIFY(ProductStore(db).insertProduct(ProductBuilder(8)
                                                   .name(QStringLiteral("کیک"))
                                                   .count(2)
                                                   .price(45000)
                                                   .code(QStringLiteral("6261008"))));
        auto printer = std::make_shared<RecordingPrintService>();
        printer->printers = {{"Counter", "Counter", true}};
        PrintService::setInstance(printer);
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        InvoicePanel* panel = counter->panel();
        QVERIFY(counter->state().addProduct(*ProductStore(db).getProductById(7)));
        QVERIFY(counter->state().addProduct(*ProductStore(db).getProductById(8)));
        QTRY_COMPARE(panel->lineCards().size(), 2);
        QLineEdit* weight = panel->lineCards().at(0)->quantityField();
        weight->setFocus();
        QTest::keyClick(weight, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(weight, QStringLiteral("0.375"));
        QLineEdit* cakes = panel->lineCards().at(1)->quantityField();
        cakes->setFocus();  // the weight's field is left: its text is written again
        QCOMPARE(weight->text(), QStringLiteral("0.375"));
        QTest::keyClick(cakes, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cakes, QStringLiteral("5"));
        QCOMPARE(counter->state().cartItems().at(1).pSaleCount, 2.0);
        QTRY_COMPARE(panel->totalCountLabel()->text(), QStringLiteral("2.375"));

        // Its key with the cake field still holding "5" sells nothing: the line counts the 2 in
        // stock, not what was typed. Typed again as 2, the key sells.
        QCOMPARE(cakes->text(), QStringLiteral("5"));
        QTest::keyClick(shown->window.windowHandle(), Qt::Key_F9);
        QTest::qWait(100);
        QVERIFY(!counter->printSheet());
        QCOMPARE(bfix::value(QStringLiteral("SELECT COUNT(*) FROM StoreMainInvoices")),
                 QStringLiteral("0"));
        QTest::keyClick(cakes, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(cakes, QStringLiteral("2"));
        QTest::keyClick(shown->window.windowHandle(), Qt::Key_F9);
        QTRY_VERIFY(counter->printSheet());
        auto* sheet = counter->printSheet()->findChild<PrintFactor*>();
        QVERIFY(sheet);
        const QString stored =
            bfix::value(QStringLiteral("SELECT allOrders FROM StoreMainInvoices"));
        QVERIFY2(stored.contains(QStringLiteral("\"count\":0.375")), qPrintable(stored));
        QVERIFY2(stored.contains(QStringLiteral("\"count\":2")), qPrintable(stored));
        for (const QString paper : {"80mm", "A4", "A5"}) {
            QVERIFY(SettingsStore(db).updatePrinterPaperSize(paper) != WriteResult::Failed);
            printer->jobs.clear();
            QSignalSpy done(sheet, &PrintFactor::quickPrintFinished);
            sheet->PCP();
            QTRY_COMPARE(done.count(), 1);
            QCOMPARE(printer->jobs.size(), 1);
            const QStringList rows = printedpdf::rowsOf(printer->jobs.first().pdf);
            const QString saffron = rows.filter(QStringLiteral("زعفران")).value(0);
            const QString cake = rows.filter(QStringLiteral("کیک")).value(0);
            // 0.375 kg at 48,000 is 18,000; 2 cakes at 45,000 are 90,000.
            QVERIFY2(saffron.contains(QStringLiteral("0.375")) &&
                         saffron.contains(QStringLiteral("18,000")),
                     qPrintable(paper + ": " + rows.join(" | ")));
            QVERIFY2(cake.contains(QStringLiteral("90,000")),
                     qPrintable(paper + ": " + rows.join(" | ")));
            QString cells = cake;
            cells.remove(QStringLiteral("45,000")).remove(QStringLiteral("90,000"));
            QVERIFY2(cells.contains(QLatin1Char('2')) && !cells.contains(QLatin1Char('5')),
                     qPrintable(paper + ": " + cake));
        }
        counter->printSheet()->closeWith();
        PrintService::setInstance(nullptr);
    }

    // A price changed in the store (by the office or another device) is what a catalogue card
    // shows and sells at: a tap adds the product at its stored price, whether the card's copy
    // was told of the change or not.
    void catalogueCardsSellAtTheStoredPrice() {
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        QListView* grid = counter->catalogue()->grid();
        const auto tap = [&](qint64 productId) {
            const QList<StoreProducts>& cards = counter->state().gridProducts();
            for (int row = 0; row < cards.size(); ++row) {
                if (cards.at(row).id == productId) {
                    const QRect card = grid->visualRect(grid->model()->index(row, 0));
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, card.center());
                    return true;
                }
            }
            return false;
        };
        const auto cardPrice = [&](qint64 productId) {
            for (const StoreProducts& card : counter->state().gridProducts()) {
                if (card.id == productId) {
                    return card.price;
                }
            }
            return qint64(-1);
        };
        QTRY_COMPARE(cardPrice(1), qint64(1000));

        // Stored with no word to the counter: the card still says 1,000, the line takes 1,600.
        QVERIFY(DB::instance().exec(QStringLiteral(
            "UPDATE StoreProducts SET price = 1600, pastPrice = 1000 WHERE id = 1")));
        QVERIFY(tap(1));
        QTRY_COMPARE(counter->state().cartItems().size(), 1);
        QCOMPARE(counter->state().cartItems().first().price, qint64(1600));
        QCOMPARE(counter->state().totalPrice(), qint64(1600));
        QVERIFY(tap(1));
        QTRY_VERIFY(counter->state().cartItems().isEmpty());

        // The change's broadcast reaches the counter: the card shows the stored price too.
        QVERIFY(DB::instance().exec(QStringLiteral(
            "UPDATE StoreProducts SET price = 1700, pastPrice = 1600 WHERE id = 1")));
        shown->bus.emitLocal(busevent::updateStoreProduct, {{"productId", 1}, {"price", 1700}});
        QTRY_COMPARE(cardPrice(1), qint64(1700));
        QVERIFY(tap(1));
        QTRY_COMPARE(counter->state().cartItems().size(), 1);
        QCOMPARE(counter->state().cartItems().first().price, qint64(1700));
        QCOMPARE(counter->state().totalPrice(), qint64(1700));
    }

    // The card menu: its labels follow the mark, the copies report, and the chosen-quantity
    // dialog adds on Enter.
    void cardMenu() {
        QVERIFY(bfix::exec(QStringLiteral("UPDATE StoreProducts SET kID = '' WHERE id = 4")));
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        CataloguePane* pane = counter->catalogue();
        const StoreProducts bread = *ProductStore(DB::instance()).getProductById(1);
        const StoreProducts plain = *ProductStore(DB::instance()).getProductById(4);
        QCOMPARE(pane->menuLabels(bread),
                 (QStringList{"افزودن ۱ عدد به فاکتور", "افزودن با تعداد دلخواه...",
                              "کپی بارکد کالا", "کپی نام کالا"}));
        pane->runMenuChoice(bread, QStringLiteral("toggle_add"));
        QCOMPARE(pane->menuLabels(bread).first(), QStringLiteral("حذف از فاکتور"));
        pane->runMenuChoice(bread, QStringLiteral("copy_barcode"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("6261001"));
        pane->runMenuChoice(plain, QStringLiteral("copy_name"));
        QCOMPARE(QApplication::clipboard()->text(), plain.name);
        pane->runMenuChoice(plain, QStringLiteral("copy_barcode"));
        QCOMPARE(QApplication::clipboard()->text(), plain.name);  // nothing to copy

        QDialog* dialog = pane->_showAddCustomQuantityCatalogDialog(plain);
        auto* input = dialog->findChild<QLineEdit*>(QStringLiteral("customQuantityInput"));
        QCOMPARE(input->text(), QStringLiteral("1"));
        QCOMPARE(input->selectedText(), QStringLiteral("1"));
        input->setText(QStringLiteral("4"));
        QTest::keyClick(input, Qt::Key_Return);
        QTRY_COMPARE(counter->state().cartItems().size(), 2);
        QCOMPARE(counter->state().cartItems().at(1).pSaleCount, 4.0);
    }

    // The picker opens from the panel and its picks join the invoice.
    void pickerFromThePanel() {
        auto shown = openCounter();
        QVERIFY(shown);
        SearchedBarcode* counter = shown->counter;
        counter->state().addProduct(*ProductStore(DB::instance()).getProductById(1));
        CustomModalBottomSheet* sheet = counter->panel()->openPicker();
        QVERIFY(sheet);
        auto* picker = sheet->findChild<AllProductForOrder*>();
        QTRY_COMPARE(picker->loadedProducts().size(), 4);
        for (const StoreProducts& p : picker->loadedProducts()) {
            picker->_toggleSelection(p);
        }
        picker->submitButton()->click();
        QTRY_COMPARE(counter->state().cartItems().size(), 4);
    }
};

QTEST_MAIN(CounterScreenTest)
#include "counter_screen_test.moc"
