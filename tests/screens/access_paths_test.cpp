/*
 * Tries each gated action with its right switched off and on, through the real screens over a
 * small filled store. paths() ties a GatedAction to a PathRun, and pathFollowsItsRight prepares a
 * Stage, sets the rights in the Settings table, puts a RecordingAccessGate in place and runs the
 * path. A run builds its screen, fills the Mark just before the press and answers -1 when it could
 * not get that far, 0 when nothing followed and a positive number when the action ran. After a
 * refusal the test compares open sheets and database changes with the Mark and expects no bus
 * message.
 */
#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "providers/access_gate.h"
#include "providers/connecting_state.h"
#include "route/navigator.h"
#include "screens/analytics/management_openers.h"
#include "screens/auth/auth_ports.h"
#include "screens/calendar/full_calendar_page.h"
#include "screens/components/profile_menu_item_list_tile.h"
#include "screens/analytics/profit_loss_dashboard_screen.h"
#include "screens/dept/approve_debt_pay.h"
#include "screens/dept/debt_invoice.h"
#include "screens/dept/debt_payment_sheet.h"
#include "screens/entry_point/entry_point.h"
#include "screens/home/home_key_handler.h"
#include "screens/home/home_products_section.h"
#include "screens/home/home_screen.h"
#include "screens/init_store_product/add_new_store_init_factor.h"
#include "screens/init_store_product/main_init_store_products.h"
#include "screens/invoice/detail/approve_store_invoice_payment.h"
#include "screens/invoice/detail/edit_store_invoice.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/profile_screen/profile_screen.h"
#include "screens/reports/sale_detail_report.h"
#include "screens/store_products/add_new_store_factor.h"
#include "screens/store_products/add_new_store_product.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/edite_store_product.h"
#include "screens/store_products/minus_product_count.h"
#include "screens/store_products/product_list_model.h"
#include "screens/store_provider/check_detail.h"
#include "screens/store_provider/check_init_detail.h"
#include "screens/store_provider/edit_check.h"
#include "screens/store_provider/store_provider_detail.h"
#include "screens/store_users/edite_store_user.h"
#include "support/recording_access_gate.h"
#include "support/recording_choices.h"
#include "support/signed_in_store.h"
#include "db/customer_store.h"
#include "db/product_store.h"
#include "db/purchase_store.h"
#include "db/sale_invoice_store.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <functional>
#include <memory>
#include <type_traits>

// Every action a right governs, reached the way a user reaches it: through its side-panel page,
// home key or card, profile row, list or sheet button, and the invoice detail opened from each
// screen that opens it. With the right off the path shows the refusal of its screen, opens
// nothing, sends nothing and writes nothing; with the right on it opens or acts.
namespace {

// The customer and the owed sale share this phone; the debts screen and the customer's page are
// opened with it to list that sale.
const QString kPhone = QStringLiteral("09121111111");
constexpr qint64 kSaleId = 5001;
constexpr qint64 kPaidSaleId = 5002;
constexpr qint64 kProductId = 1;
constexpr qint64 kProviderId = 5;
constexpr qint64 kPurchaseId = 70;
constexpr qint64 kMaterialPurchaseId = 71;
// The day of both sales and of the stage's FakeClock. Purchases take their dates from other
// clocks, see registeredPurchase.
const QDate kToday(2025, 3, 7);

// Gives the Settings column that stores a right. A new flag needs its case here and its place in
// kRights. None gives an empty name, from which setRight cannot build a valid statement.
QString columnOf(AccessFlag flag) {
    switch (flag) {
        case AccessFlag::AddProduct:
            return QStringLiteral("addProduct");
        case AccessFlag::ViewInitProducts:
            return QStringLiteral("viewInitProducts");
        case AccessFlag::ViewPersonnel:
            return QStringLiteral("viewPersonnel");
        case AccessFlag::ViewReports:
            return QStringLiteral("viewReports");
        case AccessFlag::ViewExpense:
            return QStringLiteral("viewExpense");
        case AccessFlag::AddPurchaseOrder:
            return QStringLiteral("addPurchaseOrder");
        case AccessFlag::AddMainOrder:
            return QStringLiteral("addMainOrder");
        case AccessFlag::EditProduct:
            return QStringLiteral("editProduct");
        case AccessFlag::DecreaseCount:
            return QStringLiteral("decreaseCount");
        case AccessFlag::UpdateInvoice:
            return QStringLiteral("updateInvoice");
        case AccessFlag::None:
            break;
    }
    return QString();
}

// Switched on together before the right under test is set, so that a refusal can come from that
// right alone. A flag missing here would keep whatever value the opened store holds.
const QList<AccessFlag> kRights{AccessFlag::AddProduct,    AccessFlag::ViewInitProducts,
                                AccessFlag::ViewPersonnel, AccessFlag::ViewReports,
                                AccessFlag::ViewExpense,   AccessFlag::AddPurchaseOrder,
                                AccessFlag::AddMainOrder,  AccessFlag::EditProduct,
                                AccessFlag::DecreaseCount, AccessFlag::UpdateInvoice};

// Runs the event loop while it polls, so loads and queued calls can finish, and gives up with
// false after 5000 ms. Path builders turn that false into -1.
bool waitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 5000);
}

// A registered purchase from the supplier, its cheque still open and due today, entered today
// (so it may still be edited); `init` makes it a raw-material purchase.
StoreCheck registeredPurchase(qint64 id, bool init) {
    StoreCheck purchase;
    purchase.id = id;
    purchase.storeProviderId = kProviderId;
    purchase.price = 12500;
    // Purchase 70 gets the code "F-70"; calendarChequeBin looks for that text in the delete
    // question.
    purchase.factorCode = QStringLiteral("F-%1").arg(id);
    purchase.code = QStringLiteral("S-1");
    purchase.description = QStringLiteral("چک خرید");
    // Follows the database's clock rather than kToday, so the cheque is due on the day the
    // calendar page opens on.
    purchase.date = DB::instance().clock().now().date().toString(Qt::ISODate);
    purchase.addedDate = QDateTime::currentDateTime().toString(Qt::ISODate);
    purchase.isPassed = StoreCheck::kOpen;
    purchase.checkType = init ? QStringLiteral("init") : QStringLiteral("main");
    purchase.allLogs =
        init
            ? QStringLiteral("[]")
            : QStringLiteral(
                  "[{\"productId\":1,\"count\":2.0,\"salePrice\":15000,\"productionPrice\":9000,\"productName\":\"قهوه\",\"productUnit\":\"عدد\",\"newSerial\":0}]");
    return purchase;
}

// A store with one product and one customer whose registered credit sale is still owed, a
// supplier with a registered purchase and a registered raw-material purchase, a window with its
// navigator and an online link; every message sent on the shared bus recorded.
struct Stage {
    // Owns nav and connection through Qt parenting. The pointers below only borrow, and are null
    // until prepare() has run.
    QWidget window;
    Navigator* nav = nullptr;
    QWidget* home = nullptr;
    ConnectingState* connection = nullptr;
    QStringList sent;
    // Held as a member so that the listening lasts as long as the stage whose `sent` list it
    // fills.
    BusSubscription listening;
    // Stands at noon on kToday and is handed to the home page and the sales report, which then
    // treat the sales' day as today.
    FakeClock clock{QDateTime(kToday, QTime(12, 0))};
    // The lookup that was in place before the stage set its own; the destructor puts it back.
    std::function<ConnectingState*(QWidget*)> replacedConnection;

    // Fills the store first and builds the window after it. It answers false as soon as the store
    // cannot be opened or one insert fails, and then nav, home and connection are still null, so
    // the caller must stop there.
    bool prepare(const QString& name) {
        if (!signedinstore::open(name)) {
            return false;
        }
        DB& db = DB::instance();
        const StoreProducts product(kProductId, QStringLiteral("قهوه"), 5, QString(), QString(),
                                    15000, 9000, 0, 0, 0, 0.0, 0.0, QString(), QString(), 0,
                                    QString());
        StoreUser customer;
        customer.id = 31;
        customer.name = QStringLiteral("مریم");
        customer.phone = kPhone;
        StoreMainInvoice sale;
        sale.id = kSaleId;
        sale.seqId = 12;
        sale.phone = kPhone;
        sale.date = kToday.toString(Qt::ISODate);
        sale.time = QStringLiteral("10:30");
        sale.allOrders = QStringLiteral(
            R"([{"productId":1,"name":"قهوه","basePrice":40000,"productionPrice":9000,"count":1,"off":0}])");
        // Of the 40000, 10000 is still owed and the other 30000 goes into remindPrice.
        sale.debt = 10000;
        sale.hasDebt = true;
        sale.finalPrice = 40000;
        sale.remindPrice = 30000;
        sale.paymentItems = QStringLiteral("[]");
        sale.deviceCode = QStringLiteral("DV1");
        sale.isRegistered = true;
        // A second registered sale, paid in full and of no customer: one that may be edited.
        StoreMainInvoice paid = sale;
        paid.id = kPaidSaleId;
        paid.seqId = 13;
        // Without the phone this sale stays off the customer's lists, so debtsShowingTheSale and
        // fromCustomerProfile can wait for exactly one invoice and take index 0.
        paid.phone.clear();
        paid.debt = 0;
        paid.hasDebt = false;
        paid.remindPrice = 0;
        if (!ProductStore(db).insertProduct(product) ||
            !SaleInvoiceStore(db).insertStoreMainInvoice(paid) ||
            !CustomerStore(db).insertStoreUser(customer) ||
            !SaleInvoiceStore(db).insertStoreMainInvoice(sale) ||
            !PurchaseStore(db).addStoreProvider({kProviderId, QStringLiteral("علی")}) ||
            !PurchaseStore(db).addStoreCheck(registeredPurchase(kPurchaseId, false)) ||
            !PurchaseStore(db).addStoreCheck(registeredPurchase(kMaterialPurchaseId, true))) {
            return false;
        }
        // Keeps the text of each message sent on the bus. Delivery is queued, so events have to be
        // processed before `sent` can be trusted to be complete.
        listening = constants::newService().on(busevent::sendMessage, [this](const QVariantMap& m) {
            sent << m.value(QStringLiteral("message")).toString();
        });
        window.resize(1280, 860);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Created without a parent; adding it to the window's layout makes the window its owner.
        nav = new Navigator;
        layout->addWidget(nav);
        home = new QLabel(QStringLiteral("home"));
        // A plain label serves as the bottom page. Paths open sheets from it, and dashboardLink
        // tells that a page was opened by the current page no longer being this one.
        nav->push(QStringLiteral("entry_point"), home);
        connection = new ConnectingState(&window);
        connection->setTextMain(ConnectingState::onlineText());
        // The lookup is shared by the whole program. Screens that ask it for the connection state
        // now get the stage's online one, and the former function is kept for the destructor.
        replacedConnection = std::exchange(rootHolderLookup().connectingState,
                                           [this](QWidget*) { return connection; });
        window.show();
        return true;
    }
    // Closes the sheets a path left open while the window still exists. The lookup captures this
    // stage, so it must be replaced before the stage is gone, or a later caller would reach a dead
    // object. The signed-in user is shared state too and is cleared for the next test.
    ~Stage() {
        for (CustomModalBottomSheet* sheet : CustomModalBottomSheet::openSheets(&window)) {
            sheet->closeWith();
        }
        rootHolderLookup().connectingState = replacedConnection;
        constants::clearUser();
    }

    // A column name cannot be a bound value, so it is put into the text from columnOf's fixed
    // names; the 1 or 0 is bound. There is no WHERE, so every Settings row gets the value.
    bool setRight(AccessFlag flag, bool on) {
        return DB::instance().exec(QStringLiteral("UPDATE Settings SET %1 = ?").arg(columnOf(flag)),
                                   {on ? 1 : 0});
    }
    // SQLite's total_changes() counts the rows inserted, updated or deleted since this connection
    // was opened. It only grows, so even a write that is later undone by another write leaves a
    // difference from the Mark.
    qint64 changes() {
        return DB::instance().selectValue(QStringLiteral("SELECT total_changes()")).toLongLong();
    }
    QList<CustomModalBottomSheet*> sheets() { return CustomModalBottomSheet::openSheets(&window); }
    template <typename View>
    View* sheetOf() {
        // Looks at the view of each open sheet and then inside it, since a sheet may wrap the
        // wanted screen in another widget. The first match wins; null means that no open sheet
        // shows a View.
        for (CustomModalBottomSheet* sheet : sheets()) {
            if (auto* view = qobject_cast<View*>(sheet->view())) {
                return view;
            }
            if (auto* inner = sheet->view() ? sheet->view()->findChild<View*>() : nullptr) {
                return inner;
            }
        }
        return nullptr;
    }
    // For sheets known by object name instead of type, such as the delete confirmation of a sale.
    // Only the sheet's own view is compared, not its children.
    QWidget* sheetNamed(const QString& objectName) {
        for (CustomModalBottomSheet* sheet : sheets()) {
            if (sheet->view() && sheet->view()->objectName() == objectName) {
                return sheet->view();
            }
        }
        return nullptr;
    }
};

// The moment the user acts: taken just before it, so what the opener screen wrote while loading
// does not count.
struct Mark {
    qint64 changes = 0;
    int sheets = 0;
};

// A path: builds what leads to the action, marks the moment, acts, and answers whether the
// action ran (-1: the way to it could not be built).
using PathRun = std::function<int(Stage&, Mark&)>;

// `name` becomes the label of the test rows, `action` decides which right is switched and which
// refusal is expected, and `run` does the work.
struct Path {
    QString name;
    GatedAction action;
    PathRun run;
};

// Call it after all building and selecting, directly before the press: whatever is written or
// opened between the two counts as the action's doing.
Mark markNow(Stage& s) {
    return Mark{s.changes(), int(s.sheets().size())};
}

// ---- the side panel and the shell ----

struct EntryHarness {
    // The real shell with its outer parts replaced: labels for pages, no uploader, no product
    // search set-up, no unsent invoices and a counter for quick sales. The ports capture `this`,
    // so a harness must stay where it was built and outlive its entry.
    int quickSales = 0;
    std::unique_ptr<EntryPoint> entry;
    explicit EntryHarness(Stage& s) {
        EntryPointPorts ports = defaultEntryPointPorts(DB::instance());
        ports.createPage = [](int index) -> QWidget* { return new QLabel(QString::number(index)); };
        ports.startUploader = [] {};
        ports.prepareProductSearch = [] {};
        ports.readHasUnsentInvoices = [] { return std::optional<bool>(false); };
        ports.shell.openQuickSale = [this](QWidget*) { ++quickSales; };
        entry = std::make_unique<EntryPoint>(DB::instance(), ports, &s.window);
        entry->resize(s.window.size());
        entry->show();
    }
};

// The tile is found by its number, as navTile_5 for page 5, and the action counts as run when that
// page becomes the selected one. The index must not be the page selected at the start, or a
// refused click would look like an action.
PathRun sidePanelPage(int index) {
    return [index](Stage& s, Mark& mark) {
        EntryHarness h(s);
        auto* tile = h.entry->findChild<QPushButton*>(QStringLiteral("navTile_%1").arg(index));
        if (!tile) {
            return -1;
        }
        mark = markNow(s);
        tile->click();
        return h.entry->selectedIndex() == index ? 1 : 0;
    };
}

// The port only counts, so no sale page is built: a refusal leaves the count at 0, and one press
// that goes through makes it 1.
int shellQuickSale(Stage& s, Mark& mark) {
    EntryHarness h(s);
    auto* button = h.entry->findChild<QPushButton*>(QStringLiteral("quickSaleButton"));
    if (!button) {
        return -1;
    }
    mark = markNow(s);
    button->click();
    return h.quickSales;
}

// ---- the home page ----

QKeyEvent functionKey(const QString& name) {
    // "S-" in front stands for Shift: "S-F9" becomes F9 with the Shift modifier, "F9" becomes F9
    // with none. A name not in the table gives key 0, so a new shortcut has to be added here
    // first.
    static const QHash<QString, int> keys{{"F2", Qt::Key_F2},   {"F4", Qt::Key_F4},
                                          {"F5", Qt::Key_F5},   {"F9", Qt::Key_F9},
                                          {"F10", Qt::Key_F10}, {"F11", Qt::Key_F11}};
    const bool shift = name.startsWith(QLatin1String("S-"));
    const QString key = shift ? name.mid(2) : name;
    return QKeyEvent(QEvent::KeyPress, keys.value(key), shift ? Qt::ShiftModifier : Qt::NoModifier);
}

// The real home page with ports that note what would be opened and throw the view away. The number
// of names in `opened` is the answer of the paths built on it.
struct HomeHarness {
    QStringList opened;
    std::unique_ptr<HomeScreen> page;
    explicit HomeHarness(Stage& s) {
        // This flag is shared, so it is set here for each harness and does not depend on what an
        // earlier test left in it.
        homeShortcutsActive() = true;
        HomePorts ports;
        ports.sessionChecked = [] { return true; };
        ports.createView = [](const QString& name, const QString&) -> QWidget* {
            auto* view = new QLabel(name);
            // openSheet receives the view but no name, so the name travels as the view's object
            // name.
            view->setObjectName(name);
            return view;
        };
        ports.openPage = [this](QWidget*, const QString& name, QWidget* view) {
            opened << name;
            // The port was handed the view and has to dispose of it. Deleting it later lets the
            // code that is still opening it return first.
            view->deleteLater();
        };
        ports.openSheet = [this](QWidget*, QWidget* view, double) {
            opened << view->objectName();
            view->deleteLater();
        };
        page = std::make_unique<HomeScreen>(DB::instance(), ports, &s.window, &s.clock);
        // The staff card is built once the page is shown in its window.
        page->show();
        QCoreApplication::processEvents();
    }
};

// Hands the event straight to the key handler, so the result does not depend on which widget has
// the focus. A refused key leaves `opened` empty and gives 0.
PathRun homeKey(const QString& key) {
    return [key](Stage& s, Mark& mark) {
        HomeHarness h(s);
        QKeyEvent event = functionKey(key);
        mark = markNow(s);
        h.page->keyHandler()->handleKey(event);
        return int(h.opened.size());
    };
}

// Finds the button by object name and answers -1 if the page did not build it. The click must add
// a name to `opened` to count.
PathRun homeButton(const QString& objectName) {
    return [objectName](Stage& s, Mark& mark) {
        HomeHarness h(s);
        auto* button = h.page->findChild<QPushButton*>(objectName);
        if (!button) {
            return -1;
        }
        mark = markNow(s);
        button->click();
        return int(h.opened.size());
    };
}

// Runs the card's "edit" entry by its key, without showing a popup menu. The product is read from
// the store first, and the Mark is taken after that.
int homeProductEdit(Stage& s, Mark& mark) {
    HomeHarness h(s);
    const std::optional<StoreProducts> product =
        ProductStore(DB::instance()).getProductById(kProductId);
    if (!product) {
        return -1;
    }
    mark = markNow(s);
    h.page->productsSection()->runMenuEntry(QStringLiteral("edit"), *product);
    return int(h.opened.size());
}

// ---- the profile hub ----

PathRun profileRow(const QString& view) {
    return [view](Stage& s, Mark& mark) {
        // The ports hold this local by reference while the hub stays on the navigator after the
        // run returns, so the ports must not be called after that.
        QStringList opened;
        ProfileScreenPorts ports = defaultProfileScreenPorts(DB::instance());
        ports.connectingState = s.connection;
        ports.openPage = [&opened](QWidget*, const QString& name) { opened << name; };
        ports.openSheet = [&opened](QWidget*, const QString& name, qreal, bool) { opened << name; };
        auto* hub = new ProfileScreen(ports);
        s.nav->push(QStringLiteral("profile"), hub);
        ProfileMenuListTile* tile = hub->entryTile(view);
        if (!tile) {
            return -1;
        }
        mark = markNow(s);
        QTest::mouseClick(tile, Qt::LeftButton);
        // The row's own view alone gives 1, nothing opened gives 0, and one different page gives
        // 2. With the right off, anything opened therefore misses the expected 0.
        return opened == QStringList{view} ? 1 : int(opened.size()) * 2;
    };
}

// ---- raw materials ----

// A sheet the raw-materials page opens: `open` is the page's own way to it.
PathRun initProductsSheet(void (MainInitStoreProducts::*open)()) {
    // Takes a pointer to a member function, so one run serves both openAdd and openPurchase. The
    // page itself is no sheet; the answer is how many sheets were added since the Mark.
    return [open](Stage& s, Mark& mark) {
        auto* page = new MainInitStoreProducts(DB::instance(), s.connection);
        s.nav->push(QStringLiteral("MainInitStoreProducts"), page);
        mark = markNow(s);
        (page->*open)();
        return int(s.sheets().size()) - mark.sheets;
    };
}

int initPurchaseAddMaterial(Stage& s, Mark& mark) {
    auto* purchase = new AddNewStoreInitFactor(DB::instance(), s.connection);
    // The purchase entry is a sheet itself, so the Mark is taken once it is open: going from one
    // sheet to two gives 1, and staying at one gives 0.
    customModalBottomSheet(s.home, purchase);
    mark = markNow(s);
    purchase->openAddMaterial();
    return int(s.sheets().size()) - mark.sheets;
}

// ---- products ----

struct ProductListHarness {
    // Records the sheets the list asks for and answers its delete question. The ports capture
    // `this`, so it has to live until the press is over.
    QStringList opened;
    int deleteAsked = 0;
    AllStoreProducts* page = nullptr;
    bool build(Stage& s) {
        AllStoreProductsPorts ports;
        ports.openSheet = [this](QWidget*, const QString& name, qint64,
                                 std::function<void(const QVariant&)>) { opened << name; };
        // Says yes at once, so with the right on the deletion goes ahead. With the right off the
        // question must not even be asked, which leaves the count at 0.
        ports.confirmDelete = [this](QWidget*, int, std::function<void(bool)> done) {
            ++deleteAsked;
            done(true);
        };
        page = new AllStoreProducts(DB::instance(), ports);
        s.nav->push(QStringLiteral("AllStoreProducts"), page);
        // Waits for the list to load and insists on a single row, the product prepare() inserted.
        // The paths may then use row 0 without looking at it.
        return waitFor([this] { return !page->model().isLoading(); }) &&
               page->model().rowCount() == 1;
    }
};

enum class ListAction { Add, Edit, BulkDelete, BulkPrice };

// An action of the product list over its one product; the bulk actions first select it.
PathRun productList(ListAction action) {
    return [action](Stage& s, Mark& mark) {
        ProductListHarness h;
        if (!h.build(s)) {
            return -1;
        }
        if (action == ListAction::BulkDelete || action == ListAction::BulkPrice) {
            // Done before the Mark, so that selecting the card does not count as part of the
            // action.
            h.page->longPressCard(0);
        }
        mark = markNow(s);
        switch (action) {
            case ListAction::Add:
                h.page->pressAdd();
                return int(h.opened.size());
            case ListAction::Edit:
                h.page->tapCard(0);
                return int(h.opened.size());
            case ListAction::BulkDelete:
                h.page->pressDelete();
                QCoreApplication::processEvents();
                return h.deleteAsked;
            case ListAction::BulkPrice:
                h.page->showBulkPriceIncreaseDialog();
                // This dialog opens as a real sheet and not through the harness's port, so it is
                // counted among the window's sheets.
                return int(s.sheets().size()) - mark.sheets;
        }
        // The cases above cover the whole enum and return; this is for a value outside it, which
        // the test would report as a path that could not be built.
        return -1;
    };
}

// The edit sheet must open even with the right off, or the run gives -1: the check under test sits
// on its decrease button. The edit sheet stays open beneath, so the answer looks for the
// MinusProductCount sheet by type.
int productSheetDecrease(Stage& s, Mark& mark) {
    showEditeStoreProductSheet(DB::instance(), s.home, kProductId, 0.9, {});
    auto* sheet = s.sheetOf<EditeStoreProduct>();
    if (!sheet) {
        return -1;
    }
    mark = markNow(s);
    sheet->decrease();
    return s.sheetOf<MinusProductCount>() ? 1 : 0;
}

// ---- purchases and management ----

int purchaseNewProduct(Stage& s, Mark& mark) {
    // Builds the purchase entry directly instead of through openAddNewStoreFactor, which
    // newPurchaseInvoice tries on its own. Here only the new-product button is judged.
    auto* purchase = new AddNewStoreFactor(DB::instance(), QString(), 0);
    s.nav->push(QStringLiteral("AddNewStoreFactor"), purchase);
    auto* button = purchase->findChild<QPushButton*>(QStringLiteral("newProductButton"));
    if (!button) {
        return -1;
    }
    mark = markNow(s);
    button->click();
    return s.sheetOf<AddStoreProduct>() ? 1 : 0;
}

// Nothing has to be built first, so this path has no -1. The opener's own result tells whether the
// entry came up.
int newPurchaseInvoice(Stage& s, Mark& mark) {
    mark = markNow(s);
    return openAddNewStoreFactor(DB::instance(), s.home, QString(), 0) ? 1 : 0;
}

// The stage's home label is the current page before the call, so any other page on top means that
// the link was followed.
int dashboardLink(Stage& s, Mark& mark) {
    mark = markNow(s);
    openProfitLossDashboard(DB::instance(), s.home);
    return s.nav->currentPage() != s.home ? 1 : 0;
}

// The dashboard is built directly, which leaves the right for opening it out of this path; only
// the expense form opened from it is counted.
int profitLossExpense(Stage& s, Mark& mark) {
    auto* page = new ProfitLossDashboardScreen(DB::instance());
    s.nav->push(QStringLiteral("ProfitLossDashboardScreen"), page);
    mark = markNow(s);
    page->openAddNewExpenseModal();
    return int(s.sheets().size()) - mark.sheets;
}

// ---- the detail of a registered sale, from each screen that opens it ----

// The debts screen on the customer of the owed sale, once it lists that sale.
DebtInvoice* debtsShowingTheSale(Stage& s) {
    // Takes fixed ports, always online and with a set device id, so the debts screen needs neither
    // a real link nor a real device. On a timeout it returns null; the navigator keeps the page
    // either way.
    DebtInvoice::Ports ports;
    ports.online = [](QWidget*) { return true; };
    ports.deviceId = [] { return QStringLiteral("device-1"); };
    auto* debts = new DebtInvoice(DB::instance(), ports);
    s.nav->push(QStringLiteral("DebtInvoice"), debts);
    debts->chooseCustomer(kPhone);
    return waitFor([debts] { return debts->invoices().size() == 1; }) ? debts : nullptr;
}

using DetailOpener = std::function<bool(Stage&)>;

// True says only that the invoice was asked for. Whether its detail sheet came up and finished
// loading is checked by detailButton, and the same goes for the two openers below.
bool fromDebts(Stage& s) {
    DebtInvoice* debts = debtsShowingTheSale(s);
    if (!debts) {
        return false;
    }
    debts->openInvoice(0);
    return true;
}

bool fromCustomerProfile(Stage& s) {
    auto* profile =
        new EditeStoreUser(DB::instance(), QStringLiteral("مریم"), kPhone, QString(), 31);
    s.nav->push(QStringLiteral("EditeStoreUser"), profile);
    if (!waitFor([profile] { return profile->invoices().size() == 1; })) {
        return false;
    }
    profile->openInvoice(0);
    return true;
}

bool fromSalesReport(Stage& s) {
    // The stage's clock sets the report's today to 7 March 2025, the day of the sales.
    auto* report = new SaleDetailReport(DB::instance(), nullptr, &s.clock);
    s.nav->push(QStringLiteral("SaleDetailReport"), report);
    QWidget* row = nullptr;
    const bool shown = waitFor([&] {
        // The rows appear as the report loads, so the children are searched again on each poll. A
        // row is known by its invoiceId property, and it must be visible because it is clicked
        // with the mouse next.
        for (QWidget* w : report->findChildren<QWidget*>()) {
            if (w->property("invoiceId").toLongLong() == kSaleId && w->isVisible()) {
                row = w;
                return true;
            }
        }
        return false;
    });
    if (!shown) {
        return false;
    }
    QTest::mouseClick(row, Qt::LeftButton);
    return true;
}

// The steps must follow this order: open the detail, wait until it has loaded, find the button,
// take the Mark, press. A failure before the press gives -1, so a detail that never loads is not
// mistaken for a refusal.
PathRun detailButton(DetailOpener opener, const QString& button) {
    return [opener, button](Stage& s, Mark& mark) {
        if (!opener(s)) {
            return -1;
        }
        auto* detail = s.sheetOf<StoreInvoiceDetail>();
        if (!detail || !waitFor([detail] { return !detail->isLoading(); })) {
            return -1;
        }
        auto* control = detail->findChild<QAbstractButton*>(button);
        if (!control) {
            return -1;
        }
        mark = markNow(s);
        // click() does nothing on a disabled button, so with the right on a button left disabled
        // gives 0 and fails the row.
        control->click();
        // What counts as success depends on the button: the edit sheet, the payment sheet, or the
        // named confirmation for deleting. Other button names fall through to the delete check, so
        // a new button needs a branch of its own.
        if (button == QLatin1String("editButton")) {
            return s.sheetOf<EditStoreInvoice>() ? 1 : 0;
        }
        if (button == QLatin1String("payDebtButton")) {
            return s.sheetOf<ApproveStoreInvoicePayment>() ? 1 : 0;
        }
        return s.sheetNamed(QStringLiteral("deleteInvoiceConfirmation")) ? 1 : 0;
    };
}

// ---- the debts screen's own settlements ----

int debtSettleMarked(Stage& s, Mark& mark) {
    DebtInvoice* debts = debtsShowingTheSale(s);
    if (!debts) {
        return -1;
    }
    // Marks the one listed sale before the Mark is taken; settleMarked() then has something to
    // settle, and the selection is not counted as its effect.
    debts->toggleSelected(0);
    mark = markNow(s);
    debts->settleMarked();
    return s.sheetOf<ApproveDebtPay>() ? 1 : 0;
}

int debtPayment(Stage& s, Mark& mark) {
    DebtInvoice* debts = debtsShowingTheSale(s);
    if (!debts) {
        return -1;
    }
    mark = markNow(s);
    debts->openPayment();
    // The sheet may open after openPayment() has returned, so the run waits for it and then looks
    // again. With the right off nothing comes, and this row spends the full 5 seconds before it
    // answers 0.
    waitFor([&s] { return s.sheetOf<DebtPaymentSheet>() != nullptr; });
    return s.sheetOf<DebtPaymentSheet>() ? 1 : 0;
}

// ---- a registered purchase, from the supplier's page and the calendar ----

enum class PurchaseButton { Pay, Edit, Delete };

// Presses a button of an open purchase detail (`Detail`: the product or raw-material one) and
// answers whether what follows it opened: the confirmation sheet, or the edit sheet.
template <typename Detail>
int pressPurchaseButton(Stage& s, Mark& mark, PurchaseButton button) {
    // The caller has already opened the detail. It must have loaded and found its purchase,
    // otherwise the buttons would act on nothing and the run gives -1.
    auto* detail = s.sheetOf<Detail>();
    if (!detail || !waitFor([detail] { return !detail->loading() && detail->found(); })) {
        return -1;
    }
    int edits = 0;
    // A CheckDetail opens its edit sheet through a replaceable callback, so here the call is
    // counted and no sheet opens. `if constexpr` drops the line for the other Detail type, which
    // then need not have such a member. `edits` is a local, so Edit must not be pressed after this
    // returns.
    if constexpr (std::is_same_v<Detail, CheckDetail>) {
        detail->openEdit = [&edits](QWidget*, const StoreCheck&) { ++edits; };
    }
    mark = markNow(s);
    switch (button) {
        case PurchaseButton::Pay:
            detail->statusButton()->click();
            break;
        case PurchaseButton::Edit:
            detail->editButton()->click();
            break;
        case PurchaseButton::Delete:
            detail->deleteButton()->click();
            break;
    }
    // Adds both kinds of result. With the detail open there is one sheet: a confirmation makes it
    // two, so 2 - 1 + 0 = 1, and an edit gives 1 - 1 + 1 = 1. A refusal gives 0.
    return int(s.sheets().size()) - mark.sheets + edits;
}

// The supplier's page, once it lists its purchases, with one of them opened.
bool fromSupplier(Stage& s, qint64 purchaseId) {
    auto* supplier = new StoreProviderDetail(DB::instance(), QStringLiteral("علی"), kProviderId);
    s.nav->push(QStringLiteral("StoreProviderDetail"), supplier);
    return waitFor([&] {
        // Asked again on each poll, because a request made before the list has loaded opens
        // nothing. The loop ends at the first open sheet, so no sheet may be open when this is
        // called.
        supplier->openRecord(purchaseId);
        return !s.sheets().isEmpty();
    });
}

PathRun supplierPurchase(PurchaseButton button) {
    // Purchase 70 opens in a CheckDetail. Asking for the other detail type would find no sheet and
    // give -1.
    return [button](Stage& s, Mark& mark) {
        return fromSupplier(s, kPurchaseId) ? pressPurchaseButton<CheckDetail>(s, mark, button)
                                            : -1;
    };
}

PathRun supplierMaterialPurchase(PurchaseButton button) {
    // Purchase 71 is of the "init" kind and opens in a CheckInitDetail, which has buttons of its
    // own and refusals of its own.
    return [button](Stage& s, Mark& mark) {
        return fromSupplier(s, kMaterialPurchaseId)
                   ? pressPurchaseButton<CheckInitDetail>(s, mark, button)
                   : -1;
    };
}

// The calendar on today, where the purchase's cheque is due.
FullCalendarPage* calendarShowingTheCheque(Stage& s) {
    auto* calendar = new FullCalendarPage(DB::instance());
    s.nav->push(QStringLiteral("FullCalendarPage"), calendar);
    // The bin button carries the purchase's id, deleteCheque_70, so its presence shows that the
    // calendar has loaded and lists this very cheque.
    const QString bin = QStringLiteral("deleteCheque_%1").arg(kPurchaseId);
    const bool listed = waitFor([&] { return calendar->findChild<QToolButton*>(bin) != nullptr; });
    return listed ? calendar : nullptr;
}

PathRun calendarPurchase(PurchaseButton button) {
    return [button](Stage& s, Mark& mark) {
        FullCalendarPage* calendar = calendarShowingTheCheque(s);
        if (!calendar) {
            return -1;
        }
        // The view button has no name to search for, so it is found by its tooltip and the first
        // match is pressed. If that does not lead to a CheckDetail, pressPurchaseButton answers
        // -1.
        for (QToolButton* view : calendar->findChildren<QToolButton*>()) {
            if (view->toolTip() == QStringLiteral("مشاهده")) {  // not Latin-1 text
                view->click();
                break;
            }
        }
        return pressPurchaseButton<CheckDetail>(s, mark, button);
    };
}

int calendarChequeBin(Stage& s, Mark& mark) {
    FullCalendarPage* calendar = calendarShowingTheCheque(s);
    if (!calendar) {
        return -1;
    }
    // Must be in place before the press so that it catches the question. Since no choice is made,
    // the purchase is not deleted even with the right on.
    RecordingChoices choices;  // no answer: the question is closed without a choice
    mark = markNow(s);
    calendar->findChild<QToolButton*>(QStringLiteral("deleteCheque_%1").arg(kPurchaseId))->click();
    QCoreApplication::processEvents();
    // No question means the bin was refused, which is 0. A question without "F-70" in it gives -1
    // below and fails the row whether the right is on or off.
    if (choices.asked.isEmpty()) {
        return 0;
    }
    // The question names the purchase that goes with the cheque.
    const bool named = choices.asked.first().text.contains(QStringLiteral("F-%1").arg(kPurchaseId));
    return named ? 1 : -1;
}

// The sale edit sheet over the paid sale, submitted with one more piece.
int saleEditSubmit(Stage& s, Mark& mark) {
    const std::optional<StoreMainInvoice> sale =
        SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(kPaidSaleId);
    if (!sale) {
        return -1;
    }
    // The sheet is built directly and given the stage's online connection, so neither the way to
    // it nor a lost link can stop the submit; only the check made on submitting is left to judge.
    InvoiceScreenServices services;
    services.connection = s.connection;
    auto* sheet = new EditStoreInvoice(DB::instance(), *sale, services);
    customModalBottomSheet(s.home, sheet);
    // An empty cart means the sale's stored lines could not be read, and plus(0) would have no
    // line to work on.
    if (sheet->cart().lines().isEmpty()) {
        return -1;
    }
    sheet->plus(0);
    mark = markNow(s);
    sheet->submit();
    QCoreApplication::processEvents();  // the bus delivers its messages queued
    // Counts the messages that reached the bus, not what submit() did on the sheet: a refused
    // submit sends nothing and gives 0.
    return int(s.sent.size());
}

// The purchase edit sheet, opened while the right was on, submitted after it is read again.
int purchaseEditSubmit(Stage& s, Mark& mark) {
    const std::optional<StoreCheck> purchase =
        PurchaseStore(DB::instance()).getStoreCheckById(kPurchaseId);
    if (!purchase) {
        return -1;
    }
    // The sheet has to open here even with the right off, or the run gives -1. The refusal is
    // expected later, from submit().
    openEditCheck(DB::instance(), s.home, *purchase);
    auto* sheet = s.sheetOf<EditCheck>();
    if (!sheet) {
        return -1;
    }
    mark = markNow(s);
    sheet->submit();
    QCoreApplication::processEvents();  // the bus delivers its messages queued
    return int(s.sent.size());
}

// One action may have several paths, as InvoiceEdit has from the debts, the customer and the sales
// report. The names label the test rows, so keep them distinct.
const QList<Path>& paths() {
    using A = GatedAction;
    // Built on the first call and kept, so the reference stays valid and an index handed out by
    // the data function means the same path when the test runs.
    static const QList<Path> all{
        {"side panel: products", A::ProductsPage, sidePanelPage(1)},
        {"side panel: raw materials", A::InitProductsPage, sidePanelPage(2)},
        {"side panel: staff", A::PersonnelPage, sidePanelPage(4)},
        {"side panel: sales report", A::SalesReportPage, sidePanelPage(5)},
        {"side panel: expenses", A::ExpensesPage, sidePanelPage(8)},
        {"side panel: profit report", A::TaxReportPage, sidePanelPage(9)},
        {"side panel: supplier orders", A::SupplierOrdersPage, sidePanelPage(10)},
        {"side panel: suppliers", A::SuppliersPage, sidePanelPage(14)},
        {"shell: quick sale", A::ShellQuickSale, shellQuickSale},
        {"home: F2 counter", A::HomeCounter, homeKey("F2")},
        {"home: F4 add product", A::HomeAddProduct, homeKey("F4")},
        {"home: F5 purchase", A::HomeNewPurchase, homeKey("F5")},
        {"home: F9 analytics", A::HomeAnalytics, homeKey("F9")},
        {"home: Shift+F9 profit and loss", A::HomeProfitLoss, homeKey("S-F9")},
        {"home: F10 stock alerts", A::HomeStockAlerts, homeKey("F10")},
        {"home: F11 reminders", A::HomeReminders, homeKey("F11")},
        {"home: product card edit", A::HomeProductEdit, homeProductEdit},
        {"home: all products", A::HomeAllProducts, homeButton("viewAllProducts")},
        {"home: staff card", A::HomeStaff, homeButton("staffLink")},
        {"profile: products", A::ProfileProducts, profileRow("AllStoreProducts")},
        {"profile: raw materials", A::ProfileInitProducts, profileRow("MainInitStoreProducts")},
        {"profile: staff", A::ProfilePersonnel, profileRow("StoreEmployeesScreen")},
        {"profile: sales report", A::ProfileSalesReport, profileRow("SaleDetailReport")},
        {"profile: profit report", A::ProfileTaxReport, profileRow("TaxReport")},
        {"profile: expenses", A::ProfileExpenses, profileRow("Expenses")},
        {"profile: supplier orders", A::ProfileSupplierOrders, profileRow("AllOrdersCategory")},
        {"profile: suppliers", A::ProfileSuppliers, profileRow("StoreProviders")},
        {"raw materials: add", A::InitProductsAdd,
         initProductsSheet(&MainInitStoreProducts::openAdd)},
        {"raw materials: purchase", A::InitProductsPurchase,
         initProductsSheet(&MainInitStoreProducts::openPurchase)},
        {"raw-material purchase: new material", A::InitPurchaseAddMaterial,
         initPurchaseAddMaterial},
        {"product list: add", A::AddProductForm, productList(ListAction::Add)},
        {"purchase entry: new product", A::PurchaseNewProduct, purchaseNewProduct},
        {"supplier purchase entry", A::NewPurchaseInvoice, newPurchaseInvoice},
        {"dashboards: profit and loss link", A::ManagementDashboards, dashboardLink},
        {"profit and loss: add expense", A::ProfitLossExpenses, profitLossExpense},
        {"product list: edit sheet", A::ProductEditSheet, productList(ListAction::Edit)},
        {"product list: bulk delete", A::ProductBulkActions, productList(ListAction::BulkDelete)},
        {"product list: bulk price", A::ProductBulkActions, productList(ListAction::BulkPrice)},
        {"edit sheet: decrease stock", A::ProductDecreaseCount, productSheetDecrease},
        {"debts > detail: edit", A::InvoiceEdit, detailButton(fromDebts, "editButton")},
        {"debts > detail: delete", A::InvoiceDelete, detailButton(fromDebts, "deleteButton")},
        {"debts > detail: payment", A::InvoicePayment, detailButton(fromDebts, "payDebtButton")},
        {"customer > detail: edit", A::InvoiceEdit,
         detailButton(fromCustomerProfile, "editButton")},
        {"customer > detail: delete", A::InvoiceDelete,
         detailButton(fromCustomerProfile, "deleteButton")},
        {"customer > detail: payment", A::InvoicePayment,
         detailButton(fromCustomerProfile, "payDebtButton")},
        {"sales report > detail: edit", A::InvoiceEdit,
         detailButton(fromSalesReport, "editButton")},
        {"sales report > detail: delete", A::InvoiceDelete,
         detailButton(fromSalesReport, "deleteButton")},
        {"sales report > detail: payment", A::InvoicePayment,
         detailButton(fromSalesReport, "payDebtButton")},
        {"debts: settle marked", A::DebtSettleMarked, debtSettleMarked},
        {"debts: payment document", A::DebtPayment, debtPayment},
        {"supplier > purchase: mark paid", A::PurchasePayment,
         supplierPurchase(PurchaseButton::Pay)},
        {"supplier > purchase: edit", A::PurchaseEdit, supplierPurchase(PurchaseButton::Edit)},
        {"supplier > purchase: delete", A::PurchaseDelete,
         supplierPurchase(PurchaseButton::Delete)},
        {"calendar > purchase: edit", A::PurchaseEdit, calendarPurchase(PurchaseButton::Edit)},
        {"calendar > purchase: delete", A::PurchaseDelete,
         calendarPurchase(PurchaseButton::Delete)},
        {"purchase edit sheet: submit", A::PurchaseEditSubmit, purchaseEditSubmit},
        {"sale edit sheet: submit", A::InvoiceEditSubmit, saleEditSubmit},
        {"supplier > raw-material purchase: mark paid", A::MaterialPurchasePayment,
         supplierMaterialPurchase(PurchaseButton::Pay)},
        {"supplier > raw-material purchase: delete", A::MaterialPurchaseDelete,
         supplierMaterialPurchase(PurchaseButton::Delete)},
        {"calendar: cheque bin", A::CalendarChequeDelete, calendarChequeBin},
    };
    return all;
}

}  // namespace

// The first test guards the table: it fails when the gate knows an action that paths() does not
// reach. The second runs each path twice, with its right off and on, over a newly prepared stage.
class AccessPathsTest : public QObject {
    Q_OBJECT

private slots:
    // No action of the gate's table is left without a way to reach it here.
    void everyGatedActionHasAPath() {
        QSet<int> reached;
        for (const Path& path : paths()) {
            reached.insert(int(path.action));
        }
        // Goes from the gate's table to the paths, so an action added to the gate fails here,
        // named by its `where` text, until paths() has an entry for it.
        for (const GatedActionRow& row : accessgate::table()) {
            QVERIFY2(reached.contains(int(row.action)), qPrintable(row.where));
        }
    }

    void pathFollowsItsRight_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("on");
        // Two rows for each path. A row carries the index into paths() and the state of the right,
        // and the label shows both in words.
        for (int i = 0; i < paths().size(); ++i) {
            QTest::newRow(qPrintable(paths().at(i).name + QStringLiteral(", right off")))
                << i << false;
            QTest::newRow(qPrintable(paths().at(i).name + QStringLiteral(", right on")))
                << i << true;
        }
    }
    void pathFollowsItsRight() {
        QFETCH(int, index);
        QFETCH(bool, on);
        const Path& path = paths().at(index);
        // The right comes from the gate's own table and is not repeated in paths(), so a path
        // follows its action if that action is put under another right.
        const AccessFlag flag = accessgate::flagOf(path.action);

        Stage stage;
        QVERIFY(stage.prepare(QStringLiteral("access_paths")));
        // First all rights on, then the one under test set to `on`. In the other order this loop
        // would switch it back on.
        for (AccessFlag right : kRights) {
            QVERIFY(stage.setRight(right, true));
        }
        QVERIFY(stage.setRight(flag, on));
        // Declared after the stage, so it is destroyed before it. It collects the refusals from
        // here on, including any made while the path's screens are being built.
        RecordingAccessGate gate;

        Mark mark;
        const int acted = path.run(stage, mark);
        // Checked before anything else: a path that broke on the way also opens nothing, and would
        // otherwise pass for a refusal.
        QVERIFY2(acted >= 0, "the way to the action could not be built");
        // Lets queued messages and late sheets arrive before they are counted.
        QCoreApplication::processEvents();
        if (on) {
            // With the right on it is enough that the action ran and nothing was refused. The
            // checks below hold only for a refusal, so the test returns here.
            QVERIFY(acted > 0);
            QCOMPARE(gate.refusals, QStringList{});
            return;
        }
        QCOMPARE(acted, 0);
        // Exactly one refusal, with the text that belongs to this action: a second one, or that of
        // another screen, fails.
        QCOMPARE(gate.refusals, QStringList{accessgate::refusalOf(path.action)});
        QCOMPARE(gate.refusalSeconds, QList<int>{5});
        // Compared with the Mark and not with zero, because many paths act from a sheet that is
        // already open.
        QCOMPARE(stage.sheets().size(), mark.sheets);
        QCOMPARE(stage.sent, QStringList{});
        // Equal counts mean that not one row was written since the press, in any table.
        QCOMPARE(stage.changes(), mark.changes);
        // The owed sale and the product purchase, which the payment, edit and delete paths act on,
        // must still be in the store.
        QVERIFY(SaleInvoiceStore(DB::instance()).getStoreMainInvoiceById(kSaleId).has_value());
        QVERIFY(PurchaseStore(DB::instance()).getStoreCheckById(kPurchaseId).has_value());
    }
};

QTEST_MAIN(AccessPathsTest)
#include "access_paths_test.moc"
