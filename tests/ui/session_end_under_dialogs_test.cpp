#include "bus/store_reset.h"
#include "components/animated_glass_message.h"
#include "components/app_context_menu_region.h"
#include "components/background_work.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/dialog_backdrop.h"
#include "components/image_zoom_view.h"
#include "components/show_message.h"
#include "components/window_layers.h"
#include "components/lottery_confetti_dialog.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "db/db.h"
#include "db/product_store.h"
#include "platform/print_service.h"
#include "route/navigator.h"
#include "screens/checkout/all_orders_category.h"
#include "screens/checkout/bottom_message_bar.h"
#include "screens/checkout/views/approve_address.h"
#include "screens/entry_point/entry_point.h"
#include "screens/home/home_screen.h"
#include "screens/invoice/counter/counter_tabs.h"
#include "screens/invoice/counter/customer_card.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/searched_barcode.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/order_customer_search.h"
#include "screens/invoice/table_orders/order_product_inputs.h"
#include "screens/invoice/table_orders/tables_orders.h"
#include "screens/profile_screen/profile_dropdown.h"
#include "screens/profile_screen/store_profile.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "screens/reports/sale_detail_report.h"
#include "screens/setting/settings.h"
#include "screens/store_products/add_new_store_product.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_users/customer_club.h"
#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"
#include "services/held_invoices_service.h"
#include "support/next_dialog.h"
#include "support/recording_program_restarter.h"
#include "support/shown_texts.h"
#include "support/sign_out_progress_watch.h"
#include "support/window_device.h"
#include "ui/dialog_file_selector.h"
#include "ui/qt_print_service.h"
#include "util/work_progress.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QWindow>
#include <QtTest>

#include <memory>

// The owner ends the store's sessions on another device while this device has a dialog open,
// one row per way a page opens one: a dialog or question waited for in place (the park dialog,
// the close-tab and delete questions, the time picker, Qt's print and file dialogs) or opened
// and answered later (the club prize, a counter line's edit), and one per kind of layer the program
// shows over the window without a dialog (the products' picture zoom, the counter's voice
// listener, a message card, the counter's search hits, a tooltip, and a plain widget raised over
// the window as a layer added later would be). Each time the program goes on, the
// start screen shows with no dialog of the store over it, and nothing of the store is printed,
// shown or written afterwards.
namespace {

enum class Site {
    ParkDialog,
    CloseTabQuestion,
    ParkedDeleteQuestion,
    ReportPrintDialog,
    ResetTurnQuestion,
    ResetTimePicker,
    SettingsInfoQuestion,
    ClubInfoQuestion,
    ProductsDeleteQuestion,
    ClubPrizeDialog,
    LineEditDialog,
    FileDialog,
    // Layers over the window that are no dialog: found in the code by what shows itself over the
    // window (widgets put on the window by hand and raised, tool windows, tooltips).
    PictureZoom,
    VoiceListener,
    MessageCard,
    CounterProductHits,
    CounterCustomerHits,
    Tooltip,
    LayerAddedLater,
    // Found by the same search, each opened as the person opens it through its page.
    BottomSheet,
    CategorySuggestions,
    CatalogueHits,
    TableOrderCustomerHits,
    TableOrderProductHits,
    ReportTotalsTip,
    CounterLineMenu,
    ProfileChoiceList,
    UpdateDialogBackdrop,
    RestartNotice,
    SupplierOrderBar,
};

// Texts only the store shows (its products and customers).
const QStringList kStoreTexts = {QStringLiteral("قهوه اسپرسو"), QStringLiteral("کیک"),
                                 QStringLiteral("مریم کاظمی"), QStringLiteral("رضا موسوی")};

// A dialog, question or pop-up of the program is up.
bool dialogShown() {
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget()) {
        return true;
    }
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<QDialog*>(widget) && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

// Every PDF file the program could have written: below the home, and in the folder it runs in.
// Only that folder's own files: it is where the tests run, and it holds every other test's home,
// whose PDFs come and go while this test runs beside them.
QStringList pdfFilesWritten() {
    QStringList found;
    QDirIterator belowHome(QDir::homePath(), {QStringLiteral("*.pdf")}, QDir::Files,
                           QDirIterator::Subdirectories);
    while (belowHome.hasNext()) {
        found.append(belowHome.next());
    }
    for (const QFileInfo& file :
         QDir::current().entryInfoList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name)) {
        found.append(file.filePath());
    }
    return found;
}

// The documents folder's files with their sizes and times of change.
QStringList filesOf(const QString& folder) {
    QStringList found;
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
        found.append(file.fileName() + u' ' + QString::number(file.size()) + u' ' +
                     QString::number(file.lastModified().toMSecsSinceEpoch()));
    }
    return found;
}

}  // namespace

Q_DECLARE_METATYPE(Site)

class SessionEndUnderDialogsTest : public QObject {
    Q_OBJECT

    WindowDevice _device;
    StoreFixture _store;
    bool _ended = false;
    QPointer<QTimer> _poll;
    RecordingProgramRestarter _restarter;

    template <typename Page>
    Page* shellPage(const char* viewName) {
        _device.selectPage(QLatin1String(viewName));
        QTest::qWait(50);
        return _device.window()->findChild<Page*>();
    }

    // The counter as F2 opens it over the shell, with one line.
    SearchedBarcode* counterWithALine() {
        SearchedBarcode* counter = _device.openCounter();
        const std::optional<StoreProducts> cake = ProductStore(DB::instance()).getProductById(103);
        if (!counter || !cake || !counter->state().addProduct(*cake)) {
            return nullptr;
        }
        QTest::qWait(50);
        return counter;
    }

    // The products page's add sheet, as its add button opens it.
    AddStoreProduct* addProductSheet() {
        auto* products = shellPage<AllStoreProducts>("AllStoreProducts");
        if (!products) {
            return nullptr;
        }
        products->pressAdd();
        AddStoreProduct* form = nullptr;
        if (!QTest::qWaitFor([&] {
                form = _device.window()->findChild<AddStoreProduct*>();
                return form && form->isVisible();
            })) {
            return nullptr;
        }
        QTest::qWait(300);  // the sheet's rise
        return form;
    }

    // The table orders page's new order sheet, as its button opens it.
    AddStoreNewInvoice* newTableOrder() {
        auto* tables = shellPage<TablesOrder>("TablesOrder");
        if (!tables) {
            return nullptr;
        }
        tables->openNewOrder();
        AddStoreNewInvoice* order = nullptr;
        if (!QTest::qWaitFor([&] {
                order = _device.window()->findChild<AddStoreNewInvoice*>();
                return order && order->isVisible();
            })) {
            return nullptr;
        }
        QTest::qWait(300);  // the sheet's rise
        return order;
    }

    // A key as the person types it on the window.
    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(_device.window()->windowHandle(), &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers);
        QApplication::sendEvent(_device.window()->windowHandle(), &release);
    }

    // Once a dialog is up, the owner ends the store's sessions on another device (the double
    // closes this device's link as a policy violation).
    void endSessionsOnceADialogShows() { endSessionsOnceShown(dialogShown); }

    // The same, once `shown` says the row's layer is up.
    void endSessionsOnceShown(std::function<bool()> shown) {
        auto* poll = new QTimer(this);
        _poll = poll;
        poll->setInterval(20);
        connect(poll, &QTimer::timeout, this, [this, poll, shown = std::move(shown)] {
            if (_ended || !shown()) {
                return;
            }
            poll->stop();
            poll->deleteLater();
            _ended = true;
            TestServer& server = _device.server();
            testserver::HttpState::of(server).storeByPhone(_store.phone)->userCode =
                server.endSessions(_store.userId);
        });
        poll->start();
    }

private slots:
    // The program's rule for modal dialogs: the window under one is dimmed by a layer.
    void initTestCase() { DialogBackdrop::install(); }

    void init() {
        _ended = false;
        // The program is never started again here: the restarter records.
        _restarter.calls.clear();
        storeProfilePorts().restarter = [this]() -> ProgramRestarter& { return _restarter; };
        QVERIFY(_device.start(QStringLiteral("dialogs-at-end")));
        _store = StoreFixture::small(QDate::currentDate());
        testserver::HttpState& routes = testserver::HttpState::of(_device.server());
        routes.addStore(_store);
        routes.setFixedCode(QStringLiteral("4821"));
        _device.showWindow({1400, 900});
        QVERIFY(QTest::qWaitForWindowExposed(_device.window()));
    }

    void cleanup() {
        // A row that failed before its dialog showed leaves no watch for the next row.
        delete _poll;
        _device.stop();
        storeProfilePorts() = defaultStoreProfilePorts();
    }

    void theStartScreenShowsWithNothingOfTheStore_data() {
        QTest::addColumn<Site>("site");
        QTest::newRow("park dialog (F8)") << Site::ParkDialog;
        QTest::newRow("close-tab question (Ctrl+W)") << Site::CloseTabQuestion;
        QTest::newRow("parked invoice's delete question (Ctrl+H)") << Site::ParkedDeleteQuestion;
        QTest::newRow("sales report's print dialog") << Site::ReportPrintDialog;
        QTest::newRow("queue reset question") << Site::ResetTurnQuestion;
        QTest::newRow("queue reset time picker") << Site::ResetTimePicker;
        QTest::newRow("settings explanation") << Site::SettingsInfoQuestion;
        QTest::newRow("club explanation") << Site::ClubInfoQuestion;
        QTest::newRow("products' delete question") << Site::ProductsDeleteQuestion;
        QTest::newRow("club prize dialog") << Site::ClubPrizeDialog;
        QTest::newRow("counter line's edit dialog") << Site::LineEditDialog;
        QTest::newRow("file dialog") << Site::FileDialog;
        QTest::newRow("products' picture zoom") << Site::PictureZoom;
        QTest::newRow("counter's voice listener") << Site::VoiceListener;
        QTest::newRow("message card") << Site::MessageCard;
        QTest::newRow("counter's product search hits") << Site::CounterProductHits;
        QTest::newRow("counter's customer search hits") << Site::CounterCustomerHits;
        QTest::newRow("tooltip") << Site::Tooltip;
        QTest::newRow("a layer added later") << Site::LayerAddedLater;
        QTest::newRow("products' add sheet") << Site::BottomSheet;
        QTest::newRow("add sheet's category suggestions") << Site::CategorySuggestions;
        QTest::newRow("add sheet's catalogue hits") << Site::CatalogueHits;
        QTest::newRow("new table order's customer hits") << Site::TableOrderCustomerHits;
        QTest::newRow("new table order's product hits") << Site::TableOrderProductHits;
        QTest::newRow("sales report's totals tip") << Site::ReportTotalsTip;
        QTest::newRow("counter line's menu") << Site::CounterLineMenu;
        QTest::newRow("profile's province list") << Site::ProfileChoiceList;
        QTest::newRow("new version dialog and its backdrop") << Site::UpdateDialogBackdrop;
        QTest::newRow("profile's restart notice") << Site::RestartNotice;
        QTest::newRow("supplier order approval's message bar") << Site::SupplierOrderBar;
    }
    void theStartScreenShowsWithNothingOfTheStore() {
        QFETCH(Site, site);
        if (site == Site::UpdateDialogBackdrop) {
            // The server names a version this program must update to.
            testserver::HttpState::of(_device.server()).storeByPhone(_store.phone)->home =
                QJsonObject{{QStringLiteral("activeProvider"), true},
                            {QStringLiteral("storeLogo"), QString()},
                            {QStringLiteral("smsCount"), 250},
                            {QStringLiteral("androidBuildNumber"), 1e9},
                            {QStringLiteral("minAndroidBuildNumber"), 1e9}};
        }
        if (site == Site::RestartNotice) {
            // A store whose profile lacks its kind: once saved whole, the program starts again.
            _store.account.insert(QStringLiteral("storeStatus"), QStringLiteral("نامشخص"));
            testserver::HttpState::of(_device.server()).storeByPhone(_store.phone)->account =
                _store.account;
        }
        QVERIFY(_device.signIn(_store));
        const QStringList pdfsBefore = pdfFilesWritten();
        bool prizeAnswered = false;
        SignOutProgressWatch progress;
        // The row's layer, when it is one.
        QPointer<QWidget> layer;
        auto shownLayer = [&layer] { return layer && layer->isVisible(); };

        switch (site) {
            case Site::ParkDialog: {
                QVERIFY(counterWithALine());
                endSessionsOnceADialogShows();
                type(Qt::Key_F8);
                break;
            }
            case Site::CloseTabQuestion: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                type(Qt::Key_T, Qt::ControlModifier);
                QTRY_COMPARE(counter->tabs()->invoiceTabs().size(), 2);
                const std::optional<StoreProducts> coffee =
                    ProductStore(DB::instance()).getProductById(101);
                QVERIFY(coffee && counter->state().addProduct(*coffee));
                endSessionsOnceADialogShows();
                type(Qt::Key_W, Qt::ControlModifier);
                break;
            }
            case Site::ParkedDeleteQuestion: {
                QVERIFY(counterWithALine());
                acceptNextDialog();
                type(Qt::Key_F8);
                QTRY_COMPARE(HeldInvoicesService::instance().heldCount(), 1);
                type(Qt::Key_H, Qt::ControlModifier);
                QPushButton* remove = nullptr;
                QTRY_VERIFY((remove = _device.window()->findChild<QPushButton*>(
                                 QStringLiteral("heldDelete"))) != nullptr);
                endSessionsOnceADialogShows();
                remove->click();
                break;
            }
            case Site::ReportPrintDialog: {
                PrintService::setInstance(std::make_shared<QtPrintService>());
                auto* report = shellPage<SaleDetailReport>("SaleDetailReport");
                QVERIFY(report);
                QTRY_VERIFY_WITH_TIMEOUT(!report->isLoading() && !report->isFirstLoad(), 10000);
                endSessionsOnceADialogShows();
                report->exportFilteredInvoicesToPDF();
                break;
            }
            case Site::ResetTurnQuestion: {
                auto* settings = shellPage<Settings>("Settings");
                QVERIFY(settings);
                endSessionsOnceADialogShows();
                settings->resetTurn();
                break;
            }
            case Site::ResetTimePicker: {
                auto* settings = shellPage<Settings>("Settings");
                QVERIFY(settings);
                endSessionsOnceADialogShows();
                settings->changeResetTime();
                break;
            }
            case Site::SettingsInfoQuestion: {
                auto* settings = shellPage<Settings>("Settings");
                QVERIFY(settings);
                QPushButton* info = nullptr;
                for (QPushButton* button : settings->findChildren<QPushButton*>()) {
                    if (button->objectName() == QLatin1String("settingsInfo")) {
                        info = button;
                    }
                }
                QVERIFY(info);
                endSessionsOnceADialogShows();
                info->click();
                break;
            }
            case Site::ClubInfoQuestion: {
                auto* club = shellPage<CustomerClub>("CustomerClub");
                QVERIFY(club);
                endSessionsOnceADialogShows();
                club->_showLotteryInfoDialog();
                break;
            }
            case Site::ProductsDeleteQuestion: {
                auto* products = shellPage<AllStoreProducts>("AllStoreProducts");
                QVERIFY(products);
                products->toggleSelectionChip();
                products->tapCheckbox(0, true);
                endSessionsOnceADialogShows();
                products->pressDelete();
                break;
            }
            case Site::ClubPrizeDialog: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                auto* card = counter->findChild<CustomerCard*>();
                QVERIFY(card);
                endSessionsOnceADialogShows();
                LotteryConfettiDialog::open(card, 50000,
                                            [&prizeAnswered](std::optional<QVariantMap> answer) {
                                                prizeAnswered = answer.has_value();
                                            });
                break;
            }
            case Site::LineEditDialog: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                InvoiceLineCard* line = nullptr;
                QTRY_VERIFY((line = counter->findChild<InvoiceLineCard*>()) != nullptr);
                endSessionsOnceADialogShows();
                line->choose(QStringLiteral("edit_qty"));
                break;
            }
            case Site::FileDialog: {
                QVERIFY(shellPage<AllStoreProducts>("AllStoreProducts"));
                endSessionsOnceADialogShows();
                const QString chosen = DialogFileSelector().openFile(QStringLiteral("تصویر"), {});
                QVERIFY(chosen.isEmpty());
                break;
            }
            case Site::PictureZoom: {
                // As a tap on a product's picture opens it.
                auto* products = shellPage<AllStoreProducts>("AllStoreProducts");
                QVERIFY(products);
                layer = ImageZoomView::open(products, QStringLiteral("/media/p101.jpg"));
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::VoiceListener: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                counter->_listen(ProductStore(DB::instance()).getProducts(50));
                layer = _device.window()->findChild<VoiceListeningDialog*>();
                QVERIFY(layer);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::MessageCard: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                layer = showGlassMessage(counter, 30, kStoreTexts.first(), MessageType::info);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::CounterProductHits: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                counter->panel()->productSearchField()->setText(QStringLiteral("کیک"));
                counter->panel()->runSearchNow();
                QTRY_VERIFY((layer = counter->panel()->searchHits()) != nullptr);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::CounterCustomerHits: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                auto* card = counter->findChild<CustomerCard*>();
                QVERIFY(card);
                QTest::keyClicks(card->phoneField(), QStringLiteral("0912111"));
                card->runSearchNow();
                QTRY_VERIFY((layer = card->hitsList()) != nullptr);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::Tooltip: {
                auto* products = shellPage<AllStoreProducts>("AllStoreProducts");
                QVERIFY(products);
                QToolTip::showText(products->mapToGlobal(QPoint(40, 40)), kStoreTexts.at(2),
                                   products, {}, 60000);
                endSessionsOnceShown([] { return QToolTip::isVisible(); });
                break;
            }
            case Site::BottomSheet: {
                QVERIFY(addProductSheet());
                layer = CustomModalBottomSheet::openSheets(_device.window()).value(0);
                QVERIFY(layer);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::CategorySuggestions: {
                AddStoreProduct* form = addProductSheet();
                QVERIFY(form);
                QTest::mouseClick(form->categoryField(), Qt::LeftButton);
                QTRY_VERIFY((layer = form->categoryList()->panel()) != nullptr);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::CatalogueHits: {
                AddStoreProduct* form = addProductSheet();
                QVERIFY(form);
                form->searchField()->setText(QStringLiteral("چای"));
                form->searchByButton();
                QTRY_VERIFY_WITH_TIMEOUT((layer = form->overlay()) != nullptr, 10000);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::TableOrderCustomerHits: {
                AddStoreNewInvoice* order = newTableOrder();
                QVERIFY(order);
                QTest::keyClicks(order->phoneField(), QStringLiteral("0912111"));
                QTRY_VERIFY(order->customerSearch()->overlayShown());
                layer = order->customerSearch()->list()->parentWidget();
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::TableOrderProductHits: {
                AddStoreNewInvoice* order = newTableOrder();
                QVERIFY(order);
                order->productInputs()->searchField()->setText(QStringLiteral("کیک"));
                QTRY_VERIFY(order->productInputs()->overlayShown());
                layer = order->productInputs()->suggestionList()->parentWidget();
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::ReportTotalsTip: {
                auto* report = shellPage<SaleDetailReport>("SaleDetailReport");
                QVERIFY(report);
                QTRY_VERIFY_WITH_TIMEOUT(!report->isLoading() && !report->isFirstLoad(), 10000);
                auto* info = report->findChild<QToolButton*>(QStringLiteral("reportInfo"));
                QVERIFY(info);
                info->click();
                layer = _device.window()->findChild<QLabel*>(QStringLiteral("reportTotalsTip"));
                QVERIFY(layer);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::CounterLineMenu: {
                SearchedBarcode* counter = counterWithALine();
                QVERIFY(counter);
                AppContextMenuRegion* region = nullptr;
                QTRY_VERIFY((region = counter->findChild<AppContextMenuRegion*>()) != nullptr);
                // The menu key, as a right click opens it too.
                QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(), QPoint());
                QApplication::sendEvent(region, &menuKey);
                QTRY_VERIFY((layer = QApplication::activePopupWidget()) != nullptr);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::ProfileChoiceList: {
                auto* profile = shellPage<StoreProfile>("StoreProfile");
                QVERIFY(profile);
                ProfileDropdown* provinces = profile->provinceDropdown();
                QTRY_VERIFY_WITH_TIMEOUT(!provinces->choices().isEmpty(), 10000);
                auto* box = provinces->findChild<QPushButton*>();
                QVERIFY(box);
                box->click();
                QTRY_VERIFY((layer = QApplication::activePopupWidget()) != nullptr);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::UpdateDialogBackdrop: {
                // The home page shows it over the window when the server names a newer version,
                // at the program's start with the store signed in (a sign-in has checked it).
                const userModel account = constants::user();
                constants::forgetStore();
                constants::setUser(account);
                Navigator::root()->pushNamedAndRemoveAll(QStringLiteral("entry_point"));
                HomeScreen* home = nullptr;
                QTRY_VERIFY_WITH_TIMEOUT((home = _device.window()->findChild<HomeScreen*>()) &&
                                             home->updateDialog() &&
                                             home->updateDialog()->isVisible(),
                                         10000);
                layer = DialogBackdrop::backdropOf(_device.window());
                QVERIFY(layer);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::RestartNotice: {
                auto* profile = shellPage<StoreProfile>("StoreProfile");
                QVERIFY(profile);
                QVERIFY(profile->profileIncomplete());
                ProfileDropdown* kinds = profile->statusDropdown();
                QTRY_VERIFY_WITH_TIMEOUT(!kinds->choices().isEmpty(), 10000);
                kinds->choose(kinds->choices().first());
                profile->save();
                QTRY_VERIFY_WITH_TIMEOUT((layer = profile->restartNotice()) != nullptr, 10000);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::SupplierOrderBar: {
                // The approval sheet an awaiting order's detail opens, confirmed with no address
                // chosen: its message is a bar at the window's bottom.
                auto* orders = shellPage<checkout::AllOrdersCategory>("AllOrdersCategory");
                QVERIFY(orders);
                auto* approval = new checkout::ApproveAddress(
                    DB::instance(), std::make_shared<QList<DayModels>>(), 801);
                customModalBottomSheet(orders, approval, {}, {});
                QTRY_VERIFY(approval->isVisible());
                approval->confirmButton()->click();
                QTRY_VERIFY((layer = BottomMessageBar::current(_device.window())) != nullptr);
                endSessionsOnceShown(shownLayer);
                break;
            }
            case Site::LayerAddedLater: {
                // A kind of layer no code names: a widget put on the window and raised.
                QVERIFY(shellPage<AllStoreProducts>("AllStoreProducts"));
                auto* added = new QLabel(kStoreTexts.at(3), _device.window());
                added->setGeometry(100, 100, 300, 60);
                added->show();
                added->raise();
                layer = added;
                endSessionsOnceShown(shownLayer);
                break;
            }
        }

        QTRY_VERIFY_WITH_TIMEOUT(_ended, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!constants::hasUser(), 10000);
        // The window answered at once: the sign-out's text was painted before the clearing held
        // it, and went with the clearing.
        QVERIFY2(progress.paintsAsTheStoreLeft() > 0,
                 qPrintable(QString::number(progress.paintsAsTheStoreLeft())));
        QVERIFY(!_device.window()->findChild<QWidget*>(QStringLiteral("signOutProgress")));
        // The start screen, and nothing of the store over it.
        QTRY_VERIFY(!dialogShown());
        QTRY_VERIFY(!_device.window()->findChild<EntryPoint*>());
        QTRY_COMPARE(Navigator::root()->routeNames().size(), 1);
        const QString route = Navigator::root()->routeNames().first();
        QVERIFY2(route == QLatin1String("/") || route == QLatin1String("/home"), qPrintable(route));
        QVERIFY(!_device.window()->findChild<SearchedBarcode*>());
        QVERIFY(!_device.window()->findChild<LotteryConfettiDialog*>());
        // The row's layer went, and nothing stands over the start screen but the end's own
        // message.
        QTRY_VERIFY(!layer);
        QTRY_VERIFY(!QToolTip::isVisible());
        QTRY_VERIFY(!_device.window()->findChild<ImageZoomView*>());
        QTRY_VERIFY(!_device.window()->findChild<VoiceListeningDialog*>());
        for (QWidget* left : windowlayers::over(_device.window())) {
            const auto* card = qobject_cast<AnimatedGlassMessage*>(left);
            QVERIFY2(!left->isVisible() ||
                         (card && card->text().contains(QStringLiteral("مجددا وارد حساب"))),
                     qPrintable(QString::fromLatin1(left->metaObject()->className()) + u' ' +
                                (card ? card->text() : showntexts::of(left))));
        }

        // Nothing of the store is printed, shown or written afterwards.
        const QStringList documents = filesOf(_device.documents());
        QTest::qWait(1500);
        QVERIFY(!dialogShown());
        QCOMPARE(filesOf(_device.documents()), documents);
        QCOMPARE(_device.printed().jobs.size(), 0);
        QCOMPARE(pdfFilesWritten(), pdfsBefore);
        QVERIFY(!prizeAnswered);
        QCOMPARE(_restarter.calls, QStringList());
        const QStringList shown =
            showntexts::foundIn(showntexts::of(_device.window()), kStoreTexts);
        QVERIFY2(shown.isEmpty(), qPrintable(shown.join(QStringLiteral(", "))));
        QCOMPARE(DB::instance().selectValue(QStringLiteral("SELECT COUNT(*) FROM Users")).toInt(),
                 0);
    }

    // Work the store asked for and that ends after it left: a long task stops and ends as not
    // done, and a print or shared PDF is refused without a dialog.
    void workOfAStoreThatLeftDoesNothing() {
        BackgroundWork work(_device.window(), QStringLiteral("کار"));
        const std::shared_ptr<WorkProgress> progress = work.progress();
        QSignalSpy finished(&work, &BackgroundWork::finished);
        work.start([progress] {
            while (!progress->isCancelled()) {
                QThread::msleep(5);
            }
            return true;
        });
        StoreReset::instance().announceLeaving();
        QVERIFY(finished.wait(5000));
        QCOMPARE(finished.first().first().toBool(), false);

        constants::clearUser();
        int dialogs = 0;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&dialogs] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                ++dialogs;
                dialog->reject();
            }
        });
        poll.start(10);
        PrintDocument document;
        document.paint = [](QPagedPaintDevice&) { return true; };
        QtPrintService service;
        QVERIFY(!service.printWithDialog(document, QStringLiteral("Document")));
        QVERIFY(!service.printWithDialog([document](const QPageLayout&) { return document; },
                                         QStringLiteral("Document")));
        QCOMPARE(service.sharePdf(QByteArray("%PDF-1.4"), QStringLiteral("report.pdf")),
                 ShareOutcome::cancelled);
        QTest::qWait(50);
        QCOMPARE(dialogs, 0);
    }
};

QTEST_MAIN(SessionEndUnderDialogsTest)
#include "session_end_under_dialogs_test.moc"
