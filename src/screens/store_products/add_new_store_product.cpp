#include "screens/store_products/add_new_store_product.h"

#include "components/number_entry.h"
#include "platform/clock.h"
#include "screens/store_products/product_form_kit.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/help_icon_widget.h"
#include "components/jalali_date_picker.h"
#include "components/network_image_with_loader.h"
#include "components/show_message.h"
#include "components/splash_screen.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "db/db.h"
#include "platform/camera_scanner.h"
#include "platform/file_selector.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "providers/access_gate.h"
#include "services/http_client.h"
#include "services/product_picture.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/worker_result.h"
#include "theme/app_fonts.h"
#include "db/product_store.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

const QString kCategoriesPath = QStringLiteral("apis/store-categories");
const QString kCataloguePath = QStringLiteral("apis/get-main-product");
constexpr int kThumbnailSize = 56;

// A frame that reports taps on itself (the picture card, a catalogue row, the close badges).
class TapFrame : public QFrame {
public:
    TapFrame(std::function<void()> onTap, QWidget* parent)
        : QFrame(parent), _onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The press is taken here, so it never reaches a sheet's dimmed edge beneath (which would
    // close the sheet) when the frame floats outside the sheet's panel.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            _onTap) {
            _onTap();
            event->accept();
            return;
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> _onTap;
};

using productform::card;
using productform::cardTitle;
using productform::iconButton;
using productform::iconLabel;

// A thumbnail of a picked file, read at its small size on a worker.
QImage readThumbnail(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        reader.setScaledSize(
            size.scaled(kThumbnailSize * 2, kThumbnailSize * 2, Qt::KeepAspectRatioByExpanding));
    }
    return reader.read();
}

QPixmap roundedThumbnail(const QImage& image) {
    QPixmap pixmap(kThumbnailSize, kThumbnailSize);
    pixmap.fill(Qt::transparent);
    if (image.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kThumbnailSize, kThumbnailSize), 10, 10);
    painter.setClipPath(clip);
    drawFittedImage(painter, QRectF(0, 0, kThumbnailSize, kThumbnailSize), image, ImageFit::Cover);
    return pixmap;
}

}  // namespace

// ---- The catalogue overlay ----

CatalogueOverlay::CatalogueOverlay(QLineEdit* anchor, const QList<QJsonObject>& products,
                                   QWidget* host)
    : QFrame(host), _anchor(anchor), _rows(int(products.size())) {
    setObjectName(QStringLiteral("catalogueOverlay"));
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("catalogueRows"));
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < _rows; ++i) {
        const addproduct::CatalogueProduct product =
            addproduct::readCatalogueProduct(products.at(i));
        if (i > 0) {
            auto* divider = new QFrame(content);
            divider->setObjectName(QStringLiteral("catalogueDivider"));
            divider->setFixedHeight(1);
            rows->addWidget(divider);
        }
        auto* row = new TapFrame([this, i] { emit picked(i); }, content);
        row->setObjectName(QStringLiteral("catalogueRow"));
        auto* line = new QVBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        line->setSpacing(4);
        auto* name = new QLabel(row);
        name->setObjectName(QStringLiteral("catalogueName"));
        name->setText(product.name);
        name->setMinimumWidth(10);
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name);
        auto* prices = new QHBoxLayout;
        auto* sale = new QLabel(
            QStringLiteral("قیمت فروش: ") + product.salePriceText + QStringLiteral(" تومان"), row);
        auto* cost = new QLabel(
            QStringLiteral("قیمت خرید: ") + product.productionPriceText + QStringLiteral(" تومان"),
            row);
        sale->setObjectName(QStringLiteral("catalogueMuted"));
        cost->setObjectName(QStringLiteral("catalogueMuted"));
        prices->addWidget(sale);
        prices->addSpacing(16);
        prices->addWidget(cost);
        prices->addStretch(1);
        line->addLayout(prices);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    _contentHeight = content->sizeHint().height() + 14;
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(
            QStringLiteral("QScrollArea, QWidget#catalogueRows { background: transparent; }"
                           "QFrame#catalogueDivider { background: %1; border: none; }"
                           "QFrame#catalogueRow { background: transparent; border: none; }"
                           "QFrame#catalogueRow:hover { background: %2; border-radius: 8px; }"
                           "QLabel#catalogueName { color: %3; font-weight: bold; }"
                           "QLabel#catalogueMuted { color: %4; }")
                .arg(cssColor(colours.divider), cssColor(colours.inputFill),
                     cssColor(colours.bodyLarge), cssColor(colours.bodyMedium)));
        update();
    });
    for (QWidget* w = anchor ? anchor->parentWidget() : nullptr; w && w != host;
         w = w->parentWidget()) {
        w->installEventFilter(this);
    }
    if (host) {
        host->installEventFilter(this);
    }
    place();
    show();
    raise();
}

void CatalogueOverlay::place() {
    QWidget* host = parentWidget();
    if (!_anchor || !host) {
        return;
    }
    const QPoint origin = _anchor->mapTo(host, QPoint(0, 0));
    const int windowWidth = _anchor->window() ? _anchor->window()->width() : host->width();
    // As wide as the window less the margin, from the field's left edge, but moved left as far
    // as needed to stay whole inside the sheet that holds it.
    constexpr int kEdge = 8;
    const int width =
        std::max(120, std::min(windowWidth - kWidthMargin, host->width() - 2 * kEdge));
    const int x = std::max(kEdge, std::min(origin.x(), host->width() - width - kEdge));
    const int height = std::min(_contentHeight, kMaxHeight);
    setGeometry(x, origin.y() + kTopOffset, width, height);
    // The name is cut with an ellipsis at the row's width.
    for (QLabel* name : findChildren<QLabel*>(QStringLiteral("catalogueName"))) {
        const QString full = name->property("fullText").isValid()
                                 ? name->property("fullText").toString()
                                 : name->text();
        name->setProperty("fullText", full);
        name->setText(name->fontMetrics().elidedText(full, Qt::ElideRight, width - 40));
    }
}

bool CatalogueOverlay::eventFilter(QObject* watched, QEvent* event) {
    Q_UNUSED(watched);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        place();
    }
    return false;
}

void CatalogueOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();  // a press on the list is not a press on the dimmed page behind the sheet
}

void CatalogueOverlay::paintEvent(QPaintEvent*) {
    const ThemeColors& colours = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours.divider, 1));
    painter.setBrush(colours.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- Ports ----

AddStoreProductPorts AddStoreProductPorts::defaults() {
    AddStoreProductPorts ports;
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
    ports.isOnline = productform::windowIsOnline;
    ports.serialTaken = [](const QString& serial) {
        return ProductStore(DB::instance()).productExistsByKId(serial);
    };
    ports.pickImage = [](QWidget*) {
        return pickPictureFile(
            QStringLiteral("انتخاب تصویر محصول"),
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
             QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif"),
             QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("apng")});
    };
    ports.pickDate = [](QWidget* context, const QDate& initial, const QDate& first,
                        const QDate& last, std::function<void(std::optional<QDate>)> done) {
        showJalaliDatePicker(context, initial, first, last, std::move(done));
    };
    ports.editProperties = [](QWidget* context, const FormEntries& rows,
                              std::function<void(std::optional<FormEntries>)> done) {
        openDynamicFormPage(context, rows, AddStoreProduct::kMaxProperties,
                            AddStoreProduct::kPropertiesHeightShare, std::move(done));
    };
    ports.today = [] { return Clock::system().now().date(); };
    return ports;
}

// ---- The form ----

QDate AddStoreProduct::firstExpiry() {
    return JalaliDatePicker::fromJalali(1385, 8, 1);
}

QDate AddStoreProduct::lastExpiry() {
    return JalaliDatePicker::fromJalali(1450, 9, 1);
}

const QStringList& AddStoreProduct::possibleFormats() {
    return CameraScanner::knownFormats();
}

AddStoreProduct::AddStoreProduct(QWidget* parent)
    : AddStoreProduct(AddStoreProductPorts::defaults(), parent) {}

AddStoreProduct::AddStoreProduct(AddStoreProductPorts ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)) {
    const AddStoreProductPorts fallback = AddStoreProductPorts::defaults();
    if (!_ports.http)
        _ports.http = fallback.http;
    if (!_ports.isOnline)
        _ports.isOnline = fallback.isOnline;
    if (!_ports.serialTaken)
        _ports.serialTaken = fallback.serialTaken;
    if (!_ports.pickImage)
        _ports.pickImage = fallback.pickImage;
    if (!_ports.pickDate)
        _ports.pickDate = fallback.pickDate;
    if (!_ports.editProperties)
        _ports.editProperties = fallback.editProperties;
    if (!_ports.today)
        _ports.today = fallback.today;
    SafeBackgroundService& bus = _ports.bus ? *_ports.bus : constants::newService();
    _ports.bus = &bus;

    setObjectName(QStringLiteral("AddStoreProduct"));
    setLayoutDirection(Qt::RightToLeft);
    _build();
    _subscriptions.push_back(bus.on(
        busevent::approvedAddStoreProduct, [this](const QVariantMap&) { _onApproved(); }, this));
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
    getAllCategory();
}

AddStoreProduct::~AddStoreProduct() {
    _removeOverlay();
}

QLineEdit* AddStoreProduct::countField() const {
    return _count;
}

void AddStoreProduct::_build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("formBody"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    column->addWidget(_buildHeader());
    column->addWidget(_buildCatalogueCard());
    column->addWidget(_buildBasicCard());
    column->addWidget(_buildPricingCard());
    column->addWidget(_buildPictureCard());
    column->addWidget(_buildExpiryCard());

    _propertiesSection = card(body);
    auto* properties = new QVBoxLayout(_propertiesSection);
    properties->setContentsMargins(16, 12, 16, 12);
    properties->addWidget(cardTitle(QStringLiteral("ویژگی‌های دلخواه محصول"),
                                    _propertiesSection));
    _propertiesRows = new QVBoxLayout;
    _propertiesRows->setSpacing(6);
    properties->addLayout(_propertiesRows);
    column->addWidget(_propertiesSection);
    column->addStretch(1);
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("submitBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 16, 10);
    _submitStack = new QStackedWidget(bar);
    _submitButton = new QPushButton(
        QStringLiteral("افزودن محصول ") + constants::user().status.value_or(QString()),
        _submitStack);
    _submitButton->setObjectName(QStringLiteral("submitButton"));
    _submitButton->setMinimumHeight(46);
    _submitButton->setCursor(Qt::PointingHandCursor);
    connect(_submitButton, &QPushButton::clicked, this, &AddStoreProduct::submit);
    auto* waiting = new QWidget(_submitStack);
    auto* waitingLayout = new QHBoxLayout(waiting);
    waitingLayout->setContentsMargins(0, 0, 0, 0);
    waitingLayout->addStretch(1);
    waitingLayout->addWidget(new LoadingSpinner(waiting, 32));
    waitingLayout->addStretch(1);
    _submitStack->addWidget(_submitButton);
    _submitStack->addWidget(waiting);
    _submitStack->setFixedHeight(48);
    barLayout->addWidget(_submitStack);
    layout->addWidget(bar);

    for (QLineEdit* field : {_search, _name, _serial, _price, _productionPrice,
                             static_cast<QLineEdit*>(_count), _discount}) {
        field->installEventFilter(this);
        _tracked.append(field);
    }
    _category->installEventFilter(this);
    _search->installEventFilter(this);
    _refreshPicture();
    _refreshProperties();
    _refreshSubmit();
    _refreshSearchButton();
    _refreshCategoryMark();
}

QWidget* AddStoreProduct::_buildHeader() {
    auto* header = card(this);
    header->setObjectName(QStringLiteral("headerCard"));
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(14, 10, 10, 10);
    auto* cart = iconLabel(QStringLiteral("add_shopping_cart"), 30, header, true);
    line->addWidget(cart);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new QLabel(
        QStringLiteral("افزودن محصول ") + constants::user().status.value_or(QString()), header);
    title->setObjectName(QStringLiteral("headerTitle"));
    auto* subtitle = new QLabel(QStringLiteral("ایجاد و همگام‌سازی"), header);
    subtitle->setObjectName(QStringLiteral("headerSubtitle"));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    line->addLayout(titles, 1);
    auto* properties = iconButton(QStringLiteral("playlist_add"),
                                  QStringLiteral("ویژگی‌های دلخواه"), header);
    properties->setObjectName(QStringLiteral("propertiesButton"));
    connect(properties, &QToolButton::clicked, this, &AddStoreProduct::openProperties);
    line->addWidget(properties);
    line->addWidget(
        new HelpIconWidget(constants::siteAPI() + QStringLiteral("media/help/addNewProduct.mp4"),
                           QStringLiteral("آموزش افزودن محصول"), header));
    auto* back = iconButton(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"), header);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QToolButton::clicked, this, &AddStoreProduct::closeWithoutValue);
    line->addWidget(back);
    return header;
}

QWidget* AddStoreProduct::_buildCatalogueCard() {
    auto* box = card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(
        cardTitle(QStringLiteral("جستجو در مخزن مرکزی سولوانتا (تکمیل خودکار)"), box));
    auto* line = new QHBoxLayout;
    _searchButton = iconButton(QStringLiteral("search"), QStringLiteral("جستجو"), box);
    _searchButton->setObjectName(QStringLiteral("catalogueSearchButton"));
    connect(_searchButton, &QToolButton::clicked, this, &AddStoreProduct::searchByButton);
    auto* scanner =
        iconButton(QStringLiteral("qr_code_scanner"), QStringLiteral("اسکن بارکد"), box);
    connect(scanner, &QToolButton::clicked, this, &AddStoreProduct::scanIntoSearch);
    _search = new QLineEdit(box);
    _search->setObjectName(QStringLiteral("catalogueSearch"));
    _search->setPlaceholderText(QStringLiteral("جستجو کالا با نام یا بارکد..."));
    auto* clear = new QAction(_search);
    clear->setToolTip(QStringLiteral("پاک کردن"));
    AppTheme::whenApplied(clear, [clear](const ThemeColors& colours) {
        clear->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 18, colours.icon));
    });
    _search->addAction(clear, QLineEdit::TrailingPosition);
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, &AddStoreProduct::clearSearch);
    connect(_search, &QLineEdit::textChanged, clear,
            [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() < 2) {
            _suggestions.clear();
            _removeOverlay();
        }
    });
    connect(_search, &QLineEdit::returnPressed, this, &AddStoreProduct::searchByEnter);
    line->addWidget(_searchButton);
    line->addWidget(scanner);
    line->addWidget(_cleanField(_search, QStringLiteral("travel_explore"), QString()), 1);
    column->addLayout(line);
    return box;
}

QWidget* AddStoreProduct::_buildBasicCard() {
    auto* box = card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(cardTitle(QStringLiteral("اطلاعات پایه"), box));

    _name = new QLineEdit(box);
    _name->setObjectName(QStringLiteral("nameField"));
    column->addWidget(
        _cleanField(_name, QStringLiteral("inventory_2"), QStringLiteral("نام کالا")));

    _category = new QLineEdit(box);
    _category->setObjectName(QStringLiteral("categoryField"));
    _category->setPlaceholderText(QStringLiteral("انتخاب یا جستجو دسته بندی..."));
    _categoryMark = new QToolButton(box);
    _categoryMark->setAutoRaise(true);
    _categoryMark->setEnabled(false);
    column->addWidget(_cleanField(_category, QStringLiteral("grid_view"),
                                  QStringLiteral("دسته بندی"), _categoryMark));
    _categoryList = productform::categorySuggestions(
        _category, [] { return constants::allCategories(); }, &_filteredCategories,
        &_shownCategories);

    _serial = new QLineEdit(box);
    _serial->setObjectName(QStringLiteral("serialField"));
    _serial->setLayoutDirection(Qt::LeftToRight);
    productform::keepDigitsInput(_serial);
    auto* scanner =
        iconButton(QStringLiteral("qr_code_scanner"), QStringLiteral("اسکن بارکد"), box);
    connect(scanner, &QToolButton::clicked, this, &AddStoreProduct::scanIntoSerial);
    column->addWidget(_cleanField(_serial, QStringLiteral("qr_code_2"),
                                  QStringLiteral("شماره سریال (بارکد)"), scanner));
    return box;
}

QWidget* AddStoreProduct::_buildPricingCard() {
    auto* box = card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);
    column->addWidget(cardTitle(QStringLiteral("قیمت‌گذاری و موجودی"), box));

    // Money fields keep ASCII digits grouped in threes; the previous text survives an edit that
    // would not fit in 64 bits.
    const auto moneyField = [this, box](const QString& name) {
        auto* field = new QLineEdit(box);
        field->setObjectName(name);
        productform::keepMoneyInput(field);
        return field;
    };
    _price = moneyField(QStringLiteral("priceField"));
    connect(_price, &QLineEdit::textEdited, this,
            [this](const QString&) { _onPriceEdited(_price->text()); });
    _discount = new QLineEdit(box);
    _discount->setObjectName(QStringLiteral("discountField"));
    NumberEntry::attach(_discount, numberentry::percent());
    connect(_discount, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString kept = addproduct::filterDiscount(text);
        if (kept != text) {
            _discount->setText(kept);
        }
        _onDiscountEdited(kept);
    });
    auto* first = new QHBoxLayout;
    first->addWidget(
        _cleanField(_price, QStringLiteral("sell"), QStringLiteral("قیمت فروش (تومان)")), 2);
    first->addWidget(_cleanField(_discount, QStringLiteral("percent"), QStringLiteral("تخفیف (%)")),
                     1);
    column->addLayout(first);

    _preview = new QLabel(box);
    _preview->setObjectName(QStringLiteral("finalPrice"));
    _preview->setVisible(false);
    column->addWidget(_preview);

    _productionPrice = moneyField(QStringLiteral("productionPriceField"));
    column->addWidget(_cleanField(_productionPrice, QStringLiteral("payments"),
                                  QStringLiteral("قیمت تمام شده (خرید - تومان)")));

    auto* last = new QHBoxLayout;
    _count = new DecimalField(box);
    _count->setObjectName(QStringLiteral("countField"));
    _count->setLayoutDirection(Qt::LeftToRight);
    _count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // as the other number fields
    last->addWidget(_cleanField(_count, QStringLiteral("inventory"), QStringLiteral("موجودی")), 1);
    auto* unitHolder = new QWidget(box);
    auto* unitColumn = new QVBoxLayout(unitHolder);
    unitColumn->setContentsMargins(0, 0, 0, 0);
    unitColumn->setSpacing(4);
    auto* unitLabel = new QLabel(QStringLiteral("واحد فروش"), unitHolder);
    unitLabel->setObjectName(QStringLiteral("fieldLabel"));
    _unit = new QComboBox(unitHolder);
    _unit->setObjectName(QStringLiteral("unitBox"));
    _unit->setPlaceholderText(QStringLiteral("انتخاب"));
    _unit->addItems(constants::allUnit());
    _unit->setCurrentIndex(-1);
    _unit->setMinimumHeight(44);
    // The drop-down list is a window of its own: its names are put on the right explicitly.
    for (int i = 0; i < _unit->count(); ++i) {
        _unit->setItemData(i, int(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter),
                           Qt::TextAlignmentRole);
    }
    connect(_unit, &QComboBox::textActivated, this,
            [this](const QString& text) { _unitText = text; });
    unitColumn->addWidget(unitLabel);
    unitColumn->addWidget(_unit);
    last->addWidget(unitHolder, 1);
    column->addLayout(last);
    return box;
}

QWidget* AddStoreProduct::_buildPictureCard() {
    auto* box = new TapFrame([this] { openPictureChoice(); }, this);
    box->setObjectName(QStringLiteral("formCard"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(16, 12, 16, 12);
    line->addWidget(iconLabel(QStringLiteral("image"), 28, box, true));
    auto* titles = new QVBoxLayout;
    titles->addWidget(cardTitle(QStringLiteral("تصویر محصول"), box));
    _pictureSubtitle = new QLabel(box);
    _pictureSubtitle->setObjectName(QStringLiteral("muted"));
    titles->addWidget(_pictureSubtitle);
    line->addLayout(titles, 1);

    _pictureEnd = new QStackedWidget(box);
    _pictureEnd->setFixedSize(kThumbnailSize + 8, kThumbnailSize + 8);
    auto* chevron = iconLabel(QStringLiteral("chevron_left"), 26, _pictureEnd);
    chevron->setAlignment(Qt::AlignCenter);
    _pictureEnd->addWidget(chevron);

    // The picked file's thumbnail with its close badge.
    auto* fileHolder = new QWidget(_pictureEnd);
    _thumbnail = new QLabel(fileHolder);
    _thumbnail->setObjectName(QStringLiteral("pickedThumbnail"));
    _thumbnail->setGeometry(4, 4, kThumbnailSize, kThumbnailSize);
    auto* fileBadge = new TapFrame([this] { dropPickedPicture(); }, fileHolder);
    fileBadge->setObjectName(QStringLiteral("closeBadge"));
    fileBadge->setGeometry(0, 0, 20, 20);
    auto* fileBadgeIcon = new QLabel(fileBadge);
    fileBadgeIcon->setGeometry(2, 2, 16, 16);
    AppTheme::whenApplied(fileBadgeIcon, [fileBadgeIcon](const ThemeColors& colours) {
        fileBadgeIcon->setPixmap(
            materialPixmap(QStringLiteral("close"), IconStyle::Round, 16, colours.onImage));
    });
    _pictureEnd->addWidget(fileHolder);

    // The catalogue's picture, with its own close badge.
    _mainPictureHolder = new QWidget(_pictureEnd);
    _pictureEnd->addWidget(_mainPictureHolder);
    return box;
}

QWidget* AddStoreProduct::_buildExpiryCard() {
    auto* box = card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(cardTitle(QStringLiteral("تاریخ انقضا"), box));
    _expiry = new QLineEdit(box);
    _expiry->setObjectName(QStringLiteral("expiryField"));
    _expiry->setReadOnly(true);
    _expiry->setPlaceholderText(QStringLiteral("انتخاب تاریخ انقضا..."));
    // A date of digits would drift to the left edge of a right-to-left field.
    _expiry->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    auto* calendar =
        iconButton(QStringLiteral("calendar_month"), QStringLiteral("انتخاب تاریخ"), box);
    calendar->setObjectName(QStringLiteral("calendarButton"));
    connect(calendar, &QToolButton::clicked, this, &AddStoreProduct::openExpiryPicker);
    column->addWidget(_cleanField(_expiry, QStringLiteral("event_busy"),
                                  QStringLiteral("تاریخ انقضا"), calendar));
    return box;
}

QWidget* AddStoreProduct::_cleanField(QLineEdit* field, const QString& icon, const QString& label,
                                      QWidget* end) {
    return productform::cleanField(field, icon, label, end);
}

void AddStoreProduct::_restyle() {
    setStyleSheet(productform::styleSheet(AppTheme::current().colors));
    _stylePreview();
    _onFocusChange();
}

void AddStoreProduct::_onFocusChange() {
    productform::highlightFocused(this);
}

bool AddStoreProduct::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        _onFocusChange();
    }
    // A tap on the category field closes its open box (this filter runs before the list's own,
    // which would open it again).
    if (watched == _category && event->type() == QEvent::MouseButtonPress &&
        _categoryList->isOpen()) {
        _categoryList->close();
        return true;
    }
    if (watched == _search && event->type() == QEvent::MouseButtonPress &&
        !_suggestions.isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            if (!_suggestions.isEmpty()) {
                _showOverlay();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

void AddStoreProduct::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (_overlay) {
        _overlay->place();
    }
}

// ---- Preview ----

void AddStoreProduct::_onPriceEdited(const QString& text) {
    if (const auto preview = addproduct::previewAfterPriceEdit(text, _discount->text())) {
        _setPreview(*preview);
    }
    const bool show = !text.isEmpty();
    if (show && _preview->isHidden()) {
        // Fades in over 200 ms: the text's colour goes from clear to full.
        _preview->setVisible(true);
        auto* fade = new QVariantAnimation(_preview);
        fade->setDuration(200);
        fade->setStartValue(0);
        fade->setEndValue(255);
        connect(fade, &QVariantAnimation::valueChanged, _preview, [this](const QVariant& alpha) {
            _previewAlpha = alpha.toInt();
            _stylePreview();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (!show) {
        _preview->setVisible(false);
        _previewAlpha = 0;
    }
}

void AddStoreProduct::_stylePreview() {
    QColor colour = AppTheme::current().colors.success;
    colour.setAlpha(_previewAlpha);
    _preview->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(colour)));
}

void AddStoreProduct::_onDiscountEdited(const QString& text) {
    _setPreview(addproduct::previewAfterDiscountEdit(_price->text(), text));
}

void AddStoreProduct::_setPreview(qint64 finalPrice) {
    _finalPrice = finalPrice;
    _preview->setText(addproduct::previewText(finalPrice));
}

// ---- Unit, expiry, picture, properties ----

void AddStoreProduct::setUnit(const QString& unit) {
    _unitText = unit;
    if (unit.isEmpty()) {
        _unit->setCurrentIndex(-1);
        return;
    }
    int index = _unit->findText(unit);
    if (index < 0) {
        // A unit the catalogue knows but the list does not: shown, and sent as it is.
        _unit->addItem(unit);
        index = _unit->count() - 1;
        _unit->setItemData(index, int(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter),
                           Qt::TextAlignmentRole);
    }
    _unit->setCurrentIndex(index);
}

void AddStoreProduct::openExpiryPicker() {
    _ports.pickDate(this, _ports.today(), firstExpiry(), lastExpiry(),
                    [form = QPointer<AddStoreProduct>(this)](std::optional<QDate> date) {
                        if (!form || !date || !date->isValid()) {
                            return;
                        }
                        form->_expired = datetext::writeDate(*date, QLatin1Char('/'));
                        form->_expiry->setText(datetext::writeJalali(*date, QLatin1Char('/')));
                    });
}

void AddStoreProduct::openPictureChoice() {
    auto* chooser = new QWidget;
    chooser->setObjectName(QStringLiteral("pictureChooser"));
    chooser->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(chooser);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("انتخاب تصویر محصول"), chooser);
    QFont bold = title->font();
    bold.setBold(true);
    bold = AppFonts::scaled(bold, 1.1);
    title->setFont(bold);
    column->addWidget(title);
    AppTheme::whenApplied(chooser, [chooser](const ThemeColors& colours) {
        chooser->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: none;"
                           " border-radius: 10px; color: %1; background: transparent; }"
                           "QPushButton:hover { background: %2; }")
                .arg(cssColor(colours.bodyLarge), cssColor(colours.inputFill)));
    });
    const auto entry = [this, chooser, column](const QString& icon, const QString& text,
                                               void (AddStoreProduct::*pick)()) {
        auto* button = new QPushButton(text, chooser);
        button->setCursor(Qt::PointingHandCursor);
        AppTheme::whenApplied(button, [button, icon](const ThemeColors& colours) {
            button->setIcon(materialIcon(icon, IconStyle::Outlined, 22, colours.icon));
        });
        connect(button, &QPushButton::clicked, this, [this, chooser, pick] {
            // The small sheet closes at once; the picker runs after it.
            CustomModalBottomSheet::closeEnclosing(chooser);
            QTimer::singleShot(0, this, pick);
        });
        column->addWidget(button);
    };
    entry(QStringLiteral("photo_library"), QStringLiteral("گالری تصاویر"),
          &AddStoreProduct::pickFromGallery);
    entry(QStringLiteral("photo_camera"), QStringLiteral("دوربین عکاسی"),
          &AddStoreProduct::pickFromCamera);
    column->addStretch(1);
    BottomSheetOptions options;
    if (window()) {
        options.height = std::max(150.0, window()->height() * 0.2);
    }
    customModalBottomSheet(this, chooser, {}, options);
}

void AddStoreProduct::pickFromGallery() {
    const QString path = _ports.pickImage(this);
    if (path.isEmpty()) {
        return;
    }
    _pickedFile = path;
    _hasMainImage = false;
    _mainImageAddress.clear();
    _refreshPicture();
}

void AddStoreProduct::pickFromCamera() {
    // This desktop has no capture service: the camera source picks nothing.
}

void AddStoreProduct::dropPickedPicture() {
    _pickedFile.clear();
    _refreshPicture();
}

void AddStoreProduct::dropMainPicture() {
    _hasMainImage = false;
    _mainImageAddress.clear();
    _refreshPicture();
}

void AddStoreProduct::_refreshPicture() {
    const bool any = _hasMainImage || !_pickedFile.isEmpty();
    _pictureSubtitle->setText(any ? QStringLiteral("یک تصویر بارگذاری شده است")
                                  : QStringLiteral("روی این بخش کلیک کنید"));
    if (_hasMainImage) {
        // A new view for the current address, with its close badge above it.
        for (QWidget* child :
             _mainPictureHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            child->deleteLater();
        }
        auto* image =
            new NetworkImageWithLoader(ImageFit::Cover, _mainImageAddress, _mainPictureHolder);
        image->setObjectName(QStringLiteral("mainPicture"));
        image->setCornerRadius(10);
        image->setGeometry(4, 4, kThumbnailSize, kThumbnailSize);
        image->show();
        auto* badge = new TapFrame([this] { dropMainPicture(); }, _mainPictureHolder);
        badge->setObjectName(QStringLiteral("closeBadge"));
        badge->setGeometry(0, 0, 20, 20);
        auto* badgeIcon = new QLabel(badge);
        badgeIcon->setGeometry(2, 2, 16, 16);
        badgeIcon->setPixmap(materialPixmap(QStringLiteral("close"), IconStyle::Round, 16,
                                            AppTheme::current().colors.onImage));
        badge->show();
        badge->raise();
        _pictureEnd->setCurrentWidget(_mainPictureHolder);
        return;
    }
    if (!_pickedFile.isEmpty()) {
        _thumbnail->setPixmap(roundedThumbnail(QImage()));
        _pictureEnd->setCurrentIndex(1);
        const QString path = _pickedFile;
        workerresult::runOnWorker(
            this, [path] { return readThumbnail(path); },
            [this, path](const QImage& thumbnail) {
                if (_pickedFile == path) {
                    _thumbnail->setPixmap(roundedThumbnail(thumbnail));
                }
            });
        return;
    }
    _pictureEnd->setCurrentIndex(0);
}

void AddStoreProduct::openProperties() {
    _ports.editProperties(
        this, _properties,
        [form = QPointer<AddStoreProduct>(this)](std::optional<FormEntries> rows) {
            if (form && rows) {
                form->_properties = *rows;
                form->_refreshProperties();
            }
        });
}

void AddStoreProduct::_refreshProperties() {
    while (QLayoutItem* item = _propertiesRows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& [key, value] : std::as_const(_properties)) {
        auto* row = new QWidget(_propertiesSection);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        auto* keyLabel = new QLabel(key, row);
        keyLabel->setObjectName(QStringLiteral("propertyKey"));
        keyLabel->setTextFormat(Qt::PlainText);
        auto* valueLabel = new QLabel(value, row);
        valueLabel->setObjectName(QStringLiteral("propertyValue"));
        valueLabel->setTextFormat(Qt::PlainText);
        line->addWidget(keyLabel);
        line->addStretch(1);
        line->addWidget(valueLabel);
        _propertiesRows->addWidget(row);
    }
    _propertiesSection->setVisible(!_properties.isEmpty());
}

void AddStoreProduct::closeWithoutValue() {
    _removeOverlay();
    CustomModalBottomSheet::closeEnclosing(this);
}

// ---- Scanner ----

void AddStoreProduct::_scan(std::function<void(const QString&)> done) {
    cameraScanner().scan(possibleFormats(), -1,
                         [form = QPointer<AddStoreProduct>(this),
                          done = std::move(done)](const CameraScanner::Outcome& outcome) {
                             // A scanner failure is swallowed; only a read barcode counts.
                             if (form && outcome.kind == CameraScanner::Outcome::Kind::Barcode &&
                                 !outcome.text.isEmpty()) {
                                 done(outcome.text);
                             }
                         });
}

void AddStoreProduct::scanIntoSerial() {
    _scan([this](const QString& text) { _serial->setText(text); });
}

void AddStoreProduct::scanIntoSearch() {
    _scan([this](const QString& text) {
        _search->setText(text);
        searchData(text);
    });
}

// ---- Categories ----

void AddStoreProduct::getAllCategory() {
    if (!constants::allCategories().isEmpty()) {
        _categoriesLoading = false;
        _refreshCategoryMark();
        return;
    }
    const userModel& user = constants::user();
    _ports.http().sendMultipart(
        "POST", kCategoriesPath,
        {{QStringLiteral("code"), user.userCode},
         {QStringLiteral("phone"), user.userName},
         {QStringLiteral("all"), QStringLiteral("0")}},
        {}, this, [this](const HttpAnswer& answer) {
            _onCategories(addproduct::readAnswer(answer, QStringLiteral("allCategories")));
        });
}

void AddStoreProduct::_onCategories(const addproduct::ReadAnswer& answer) {
    switch (answer.kind) {
        case addproduct::AnswerKind::Accepted:
            // Another form may have filled the cache while this request ran.
            if (constants::allCategories().isEmpty()) {
                for (const QJsonValue& category : answer.list) {
                    constants::allCategories().append(category.toVariant());
                }
            }
            break;
        case addproduct::AnswerKind::Refused:
            showError(this,
                      QStringLiteral("خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس "
                                     "بگیرید. ") +
                          answer.message,
                      5);
            break;
        case addproduct::AnswerKind::Unreadable:
            showError(this, QStringLiteral("بارگذاری دسته بندی با خطا مواجه شد"), 3);
            break;
    }
    _categoriesLoading = false;
    _refreshCategoryMark();
}

void AddStoreProduct::_refreshCategoryMark() {
    const QString icon =
        _categoriesLoading ? QStringLiteral("hourglass_top") : QStringLiteral("category");
    _categoryMark->setToolTip(
        _categoriesLoading ? QStringLiteral("در حال بارگذاری دسته بندی‌ها")
                           : QString());
    _categoryMark->setIcon(
        materialIcon(icon, IconStyle::Outlined, 20, AppTheme::current().colors.icon));
}

// ---- Catalogue ----

void AddStoreProduct::searchByButton() {
    const QString text = _search->text().trimmed();
    if (text.size() < 2) {
        showError(this, QStringLiteral("حداقل ۲ کاراکتر برای جستجو وارد کنید"), 2);
        return;
    }
    searchData(text);
}

void AddStoreProduct::searchByEnter() {
    const QString text = _search->text().trimmed();
    if (!text.isEmpty()) {
        searchData(text);
    }
}

void AddStoreProduct::clearSearch() {
    _search->clear();
    _suggestions.clear();
    _removeOverlay();
}

void AddStoreProduct::searchData(const QString& text) {
    _removeOverlay();
    _searching = true;
    _refreshSearchButton();
    _ports.http().postForm(
        kCataloguePath,
        {{QStringLiteral("storeType"), constants::user().status.value_or(QString())},
         {QStringLiteral("text"), text}},
        this, [this](const HttpAnswer& answer) {
            _onCatalogue(addproduct::readAnswer(answer, QStringLiteral("products")));
        });
}

void AddStoreProduct::_onCatalogue(const addproduct::ReadAnswer& answer) {
    addproduct::ReadAnswer read = answer;
    if (read.kind == addproduct::AnswerKind::Accepted) {
        for (const QJsonValue& product : std::as_const(read.list)) {
            if (!product.isObject()) {
                read.kind = addproduct::AnswerKind::Unreadable;  // a product of the wrong kind
                break;
            }
        }
    }
    switch (read.kind) {
        case addproduct::AnswerKind::Accepted:
            _suggestions.clear();
            if (read.list.size() == 1) {
                _fill(read.list.first().toObject());
                showSuccess(
                    this,
                    QStringLiteral("اطلاعات محصول از مخزن مرکزی سولوانتا دریافت و جایگذاری شد."),
                    4);
            } else {
                for (const QJsonValue& product : std::as_const(read.list)) {
                    _suggestions.append(product.toObject());
                }
            }
            _searching = false;
            _refreshSearchButton();
            if (!_suggestions.isEmpty()) {
                _showOverlay();
            }
            return;
        case addproduct::AnswerKind::Refused:
            showError(this, QStringLiteral("خطای سرور رخ داد: ") + read.message, 3);
            break;
        case addproduct::AnswerKind::Unreadable:
            showError(this, QStringLiteral("بارگذاری محصول با خطا مواجه شد"), 3);
            _categoriesLoading = false;
            _refreshCategoryMark();
            break;
    }
    _searching = false;
    _refreshSearchButton();
}

void AddStoreProduct::_fill(const QJsonObject& json) {
    const addproduct::CatalogueProduct product = addproduct::readCatalogueProduct(json);
    _name->setText(product.name);
    _serial->setText(product.serial);
    _category->setText(product.category);
    productform::setMoneyText(_price, product.salePriceText);
    productform::setMoneyText(_productionPrice, product.productionPriceText);
    const QString discount = _discount->text();
    const QString price = QString::number(product.salePrice);
    _setPreview(discount.isEmpty() ? product.salePrice
                                   : addproduct::discountedPrice(price, discount));
    _onPriceEdited(_price->text());
    setUnit(product.unit);
    // Only a catalogue product that has a picture stands in for the picked one.
    _hasMainImage = !product.image.isEmpty();
    _mainImageAddress = addproduct::catalogueImageAddress(product.image, constants::siteAPI());
    _refreshPicture();
}

void AddStoreProduct::pickSuggestion(int index) {
    if (index < 0 || index >= _suggestions.size()) {
        return;
    }
    const QJsonObject product = _suggestions.at(index);
    _fill(product);
    _search->setText(addproduct::readCatalogueProduct(product).name);
    _removeOverlay();
}

void AddStoreProduct::_showOverlay() {
    _removeOverlay();
    if (!isVisible() || !_search->isVisible()) {
        return;  // no laid-out box yet
    }
    QWidget* host = CustomModalBottomSheet::enclosing(this);
    if (!host) {
        host = window();
    }
    _overlay = new CatalogueOverlay(_search, _suggestions, host);
    connect(_overlay, &CatalogueOverlay::picked, this, &AddStoreProduct::pickSuggestion);
}

void AddStoreProduct::_removeOverlay() {
    if (_overlay) {
        _overlay->hide();
        _overlay->deleteLater();
        _overlay = nullptr;
    }
}

void AddStoreProduct::_refreshSearchButton() {
    const QString icon = _searching ? QStringLiteral("hourglass_top") : QStringLiteral("search");
    _searchButton->setIcon(
        materialIcon(icon, IconStyle::Outlined, 24, AppTheme::current().colors.icon));
}

// ---- Submit ----

addproduct::Form AddStoreProduct::form() const {
    addproduct::Form form;
    form.name = _name->text();
    form.price = _price->text();
    form.productionPrice = _productionPrice->text();
    form.count = _count->text();
    form.unit = _unitText;
    form.expired = _expired;
    form.serial = _serial->text().trimmed();
    form.category = _category->text();
    form.off = _discount->text();
    form.hasMainImage = _hasMainImage;
    form.mainImageAddress = _mainImageAddress;
    form.items = _properties;
    return form;
}

void AddStoreProduct::submit() {
    if (_submitting) {
        return;
    }
    addproduct::Form current = form();
    std::optional<addproduct::Refusal> refusal;
    try {
        refusal = addproduct::firstRefusal(current, _ports.serialTaken, _ports.isOnline(this));
    } catch (const std::exception& error) {
        showError(this, QStringLiteral("خطای نامشخصی رخ داد: ") + QString::fromUtf8(error.what()),
                  5);
        return;
    }
    if (refusal) {
        showError(this, refusal->message, refusal->seconds);
        return;
    }
    _submitting = true;
    _refreshSubmit();
    if (current.hasMainImage || _pickedFile.isEmpty()) {
        _send(current);
        return;
    }
    // The picture is shrunk on a worker; the window stays responsive meanwhile.
    workerresult::onResult(
        this, productpicture::prepareAsync(_pickedFile),
        [this, current](const ProductPicture& picture) mutable {
            if (picture.failed) {
                _submitting = false;
                _refreshSubmit();
                showError(this, QStringLiteral("خطای نامشخصی رخ داد: ") + picture.error, 5);
                return;
            }
            current.imageBase64 = picture.base64;
            current.imageFileName = picture.fileName;
            _send(current);
        });
}

void AddStoreProduct::_send(const addproduct::Form& form) {
    const QString message =
        addproduct::messageText(form, constants::deviceId(), constants::siteAPI());
    _ports.bus->invoke(busevent::sendMessage,
                       {{QStringLiteral("message"), message},
                        {QStringLiteral("deviceId"), constants::deviceId()}});
}

void AddStoreProduct::_onApproved() {
    // Raised only on the device that sent the add; a form that sent nothing is not meant.
    if (!_submitting) {
        return;
    }
    showSuccess(this, QStringLiteral("محصول جدید با موفقیت اضافه شد"), 3);
    _removeOverlay();
    CustomModalBottomSheet::closeEnclosing(this, QVariantMap{{QStringLiteral("edited"), true}});
}

void AddStoreProduct::_refreshSubmit() {
    _submitStack->setCurrentIndex(_submitting ? 1 : 0);
}

// ---- Opening ----

void showAddStoreProductSheet(QWidget* context, qreal heightShare,
                              std::function<void(const QVariant&)> done) {
    BottomSheetOptions options;
    if (context && context->window()) {
        options.height = context->window()->height() * heightShare;
    }
    customModalBottomSheet(
        context, new AddStoreProduct,
        [done = std::move(done)](const QVariant& result) {
            if (done) {
                done(result);
            }
        },
        options);
}

bool openAddStoreProduct(QWidget* context, qreal heightShare,
                         std::function<void(const QVariant&)> done, AddProductOpenerPorts ports) {
    if (!accessgate::allow(context, GatedAction::AddProductForm)) {
        return false;
    }
    if (!ports.open) {
        ports.open = showAddStoreProductSheet;
    }
    ports.open(context, heightShare, std::move(done));
    return true;
}
