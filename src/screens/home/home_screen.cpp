#include "screens/home/home_screen.h"

#include "constants.h"
#include "providers/notifier_store_products.h"
#include "screens/home/home_key_handler.h"
#include "util/digits.h"
#include "providers/connecting_state.h"
#include "providers/statistics_provider.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kSideColumnWidth = 450;

// The new-version dialog: Escape and a click outside do not close it, only its own button.
class UpdateDialog : public QDialog {
public:
    using QDialog::QDialog;
    void reject() override {}
};

QScrollArea* scrollColumn(QWidget* content) {
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(content);
    return area;
}

}  // namespace

HomeScreen::HomeScreen(QWidget* parent) : HomeScreen(defaultHomePorts(), parent) {}

HomeScreen::HomeScreen(HomePorts ports, QWidget* parent, const Clock* clock)
    : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("HomeScreen"));
    setLayoutDirection(Qt::RightToLeft);
    _build();

    _check = new HomeConnectionCheck(_ports, this);
    connect(_check, &HomeConnectionCheck::redrawNeeded, this, [this] { update(); });
    connect(_check, &HomeConnectionCheck::storeLogoChanged, this, [this](const QString& path) {
        if (ConnectingState* state = _ports.connectingState ? _ports.connectingState(this)
                                                            : nullptr) {
            state->setStoreLogo(path);
        }
    });
    connect(_check, &HomeConnectionCheck::accountGone, this, [this] {
        if (_ports.openOnboarding) {
            _ports.openOnboarding(this);
        }
    });
    connect(_check, &HomeConnectionCheck::updateAvailable, this, [this](bool mandatory) {
        // After the next frame, as the page may be drawing.
        QTimer::singleShot(0, this, [this, mandatory] { showUpdateDialog(mandatory); });
    });
    _check->run();
    _installKeys(clock);
}

void HomeScreen::_installKeys(const Clock* clock) {
    HomeKeyActions keys;
    keys.openQuickSale = [this](const QString& code) { openQuickSale(code); };
    keys.openTablesOrder = [this] { openTablesOrder(); };
    keys.openAddProduct = [this] { openAddProduct(); };
    keys.openPurchaseInvoice = [this] { openPurchaseInvoice(); };
    keys.focusSearch = [this] { _searchField->setFocus(Qt::ShortcutFocusReason); };
    keys.refreshAll = [this] { refreshAllStatsAndCharts(); };
    keys.openAnalytics = [this] { openAnalyticsDashboard(); };
    keys.openProfitLoss = [this] { openProfitLossDashboard(); };
    keys.openInventoryAlerts = [this] { openInventoryAlertsSheet(); };
    keys.openReminders = [this] { openRemindersDashboard(); };
    keys.clearSearch = [this] { _clearSearch(); };
    keys.searchFocused = [this] { return _searchField->hasFocus(); };
    keys.search = [this](const QString& code) { _searchFor(code); };
    keys.otherInputFocused = [this] {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || focus == _searchField) {
            return false;
        }
        return focus->testAttribute(Qt::WA_InputMethodEnabled) ||
               qobject_cast<QLineEdit*>(focus) || qobject_cast<QAbstractSpinBox*>(focus) ||
               qobject_cast<QTextEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
    };
    _keys = new HomeKeyHandler(keys, clock, this);
    _keys->install();
}

void HomeScreen::_open(const QString& viewName, AccessFlag flag, const QString& barcode,
                       double sheetHeight) {
    if (_opened.value(viewName)) {
        return;  // open already: a second press opens no second one
    }
    if (flag != AccessFlag::None) {
        const FlagAnswer answer = _ports.readFlag ? _ports.readFlag(flag) : FlagAnswer::NoRow;
        if (answer != FlagAnswer::Granted) {
            if (_ports.showError) {
                _ports.showError(this, accessflag::refusalMessage(flag), 5);
            }
            return;
        }
    }
    if (!_ports.createView) {
        return;
    }
    QWidget* view = _ports.createView(viewName, barcode);
    if (!view) {
        return;
    }
    _opened.insert(viewName, view);
    if (sheetHeight > 0) {
        if (_ports.openSheet) {
            _ports.openSheet(this, view, sheetHeight);
        }
    } else if (_ports.openPage) {
        _ports.openPage(this, viewName, view);
    }
}

void HomeScreen::openQuickSale(const QString& barcode) {
    _open(QStringLiteral("SearchedBarcode"), AccessFlag::AddMainOrder, barcode);
}

void HomeScreen::openTablesOrder() {
    _open(QStringLiteral("TablesOrder"), AccessFlag::None);
}

void HomeScreen::openAddProduct() {
    _open(QStringLiteral("AddStoreProduct"), AccessFlag::AddProduct, {}, 0.9);
}

void HomeScreen::openPurchaseInvoice() {
    _open(QStringLiteral("AddNewStoreFactor"), AccessFlag::AddPurchaseOrder);
}

void HomeScreen::openAnalyticsDashboard() {
    _open(QStringLiteral("AnalyticsDashboardScreen"), AccessFlag::None);
}

void HomeScreen::openProfitLossDashboard() {
    _open(QStringLiteral("ProfitLossDashboardScreen"), AccessFlag::None);
}

void HomeScreen::openInventoryAlertsSheet() {
    _open(QStringLiteral("InventoryAlertsSheet"), AccessFlag::None, {}, 0.88);
}

void HomeScreen::openRemindersDashboard() {
    _open(QStringLiteral("RemindersDashboardScreen"), AccessFlag::None);
}

void HomeScreen::_searchFor(const QString& code) {
    const QString needle = code.toLower();
    QList<StoreProducts> found;
    NotifierStoreProducts* holder = _ports.products ? _ports.products(this) : nullptr;
    if (holder) {
        for (const StoreProducts& product : holder->productList()) {
            if (product.name.toLower().contains(needle) ||
                asciiDigits(product.kID).toLower().contains(needle)) {
                found.append(product);
            }
        }
    }
    _isSearching = true;
    _searchResults = found;
    _searchNote->setText(QStringLiteral("%1 محصول").arg(found.size()));
}

void HomeScreen::_clearSearch() {
    if (!_searchField->text().isEmpty() || _isSearching) {
        _searchField->clear();
        _isSearching = false;
        _searchResults.clear();
        _searchNote->clear();
    }
    _searchField->clearFocus();
}

void HomeScreen::_build() {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);

    auto* main = new QWidget;
    auto* mainColumn = new QVBoxLayout(main);
    mainColumn->setSpacing(12);
    mainColumn->addWidget(_sectionCard(QStringLiteral("welcomeHeader"),
                                       QStringLiteral("سلام، وقت بخیر! 👋")));
    mainColumn->addWidget(
        _sectionCard(QStringLiteral("salesTrendCard"), QStringLiteral("روند فروش")));
    mainColumn->addWidget(
        _sectionCard(QStringLiteral("quickActions"), QStringLiteral("دسترسی سریع")));
    mainColumn->addWidget(
        _sectionCard(QStringLiteral("staffCard"), QStringLiteral("پرسنل")));
    QWidget* searchCard =
        _sectionCard(QStringLiteral("productSearch"), QStringLiteral("جستجوی محصولات"));
    _searchField = new QLineEdit;
    _searchField->setObjectName(QStringLiteral("homeSearchField"));
    _searchField->setPlaceholderText(QStringLiteral("نام یا بارکد محصول"));
    _searchNote = new QLabel;
    searchCard->layout()->addWidget(_searchField);
    searchCard->layout()->addWidget(_searchNote);
    mainColumn->addWidget(searchCard);
    mainColumn->addWidget(
        _sectionCard(QStringLiteral("productList"), QStringLiteral("محصولات")));
    mainColumn->addStretch(1);
    auto* mainArea = scrollColumn(main);
    mainArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    row->addWidget(mainArea, 1);

    auto* side = new QWidget;
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->addStretch(1);
    sideColumn->addWidget(
        _sectionCard(QStringLiteral("stockSummaryCard"), QStringLiteral("خلاصه انبار")));
    sideColumn->addSpacing(8);
    sideColumn->addWidget(
        _sectionCard(QStringLiteral("statisticsChartsCard"), QStringLiteral("آمار فروش")));
    sideColumn->addStretch(1);
    auto* sideArea = scrollColumn(side);
    sideArea->setFixedWidth(kSideColumnWidth);
    row->addWidget(sideArea);
}

QWidget* HomeScreen::_sectionCard(const QString& objectName, const QString& title) {
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setFrameShape(QFrame::StyledPanel);
    card->setMinimumHeight(90);
    auto* column = new QVBoxLayout(card);
    auto* heading = new QLabel(title);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    column->addWidget(heading);
    auto* note = new QLabel(QStringLiteral("به زودی"));
    note->setEnabled(false);
    column->addWidget(note);
    return card;
}

void HomeScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_firstFrameDone) {
        return;
    }
    _firstFrameDone = true;
    // After the first frame, so the page shows before the figures are counted.
    QTimer::singleShot(0, this, [this] {
        if (StatisticsProvider* stats = _ports.statistics ? _ports.statistics(this) : nullptr) {
            stats->refresh();
        }
    });
}

void HomeScreen::refreshAllStatsAndCharts() {
    StatisticsProvider* stats = _ports.statistics ? _ports.statistics(this) : nullptr;
    if (!stats) {
        return;
    }
    // A refresh already running is not started again; its end answers this request too.
    auto* once = new QObject(this);
    connect(stats, &StatisticsProvider::refreshed, once, [this, stats, once] {
        once->deleteLater();
        if (stats->lastRefreshOk()) {
            if (_ports.showSuccess) {
                _ports.showSuccess(this,
                                   QStringLiteral("نمودار روند و آمار فروش با موفقیت بروزرسانی شدند"), 2);
            }
        } else if (_ports.showError) {
            _ports.showError(this, QStringLiteral("بروزرسانی آمار فروش انجام نشد"), 3);
        }
    });
    stats->refresh();
}

void HomeScreen::showUpdateDialog(bool mandatory) {
    if (_updateDialog) {
        return;
    }
    auto* dialog = new UpdateDialog(window());
    _updateDialog = dialog;
    dialog->setObjectName(QStringLiteral("updateDialog"));
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Neither a click outside, Escape nor the window's close button dismisses it.
    dialog->setWindowFlags((dialog->windowFlags() | Qt::CustomizeWindowHint) &
                           ~Qt::WindowCloseButtonHint);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(QStringLiteral("نسخه جدید منتشر شد"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = title->font();
    font.setBold(true);
    title->setFont(font);
    column->addWidget(title);
    auto* text = new QLabel(
        mandatory
            ? QStringLiteral("نسخه فعلی شما منقضی شده است. برای ادامه استفاده از نرم‌افزار، "
                             "حتماً باید آن را از طریق بازار یا لینک مستقیم به روز کنید.")
            : QStringLiteral("نرم افزار را از طریق بازار یا دانلود مستقیم، به روز کنید. در صورت "
                             "به روز نشدن نرم افزار ابتدا نسخه قبلی را حذف کنید سپس نسخه جدید را "
                             "نصب نمایید"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* download = new QPushButton(QStringLiteral("دانلود مستقیم"));
    download->setObjectName(QStringLiteral("directDownload"));
    buttons->addWidget(download);
    connect(download, &QPushButton::clicked, dialog, [this, dialog] {
        // The download page is the server's base address; the dialog stays open.
        const bool opened = _ports.launchUrl && _ports.launchUrl(QUrl(constants::siteAPI()));
        if (!opened && _ports.showError) {
            _ports.showError(dialog, QStringLiteral("امکان دانلود نرم افزار وجود ندارد"), 4);
        }
    });
    if (!mandatory) {
        auto* close = new QPushButton(QStringLiteral("بستن"));
        close->setObjectName(QStringLiteral("closeUpdate"));
        buttons->addWidget(close);
        connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    }
    column->addLayout(buttons);
    dialog->open();
}
