/*
 * Shows one product in an editing sheet: the constructor builds the widgets, fills them from the
 * product it was given and asks the server for the categories. _product is the baseline:
 * _reloadStored compares the stored row with it to decide which fields may be overwritten, then
 * moves it forward. save() checks link and discount, reloads, prepares a new picture if there is
 * one and sends what form() gathered; _onUpdated or the time-out ends that. The tool sheets answer
 * through a QPointer, so a result that comes after this sheet is gone is dropped.
 */
#include "screens/store_products/edite_store_product.h"

#include "components/number_entry.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/image_widget.h"
#include "components/jalali_date_picker.h"
#include "components/show_message.h"
#include "components/splash_screen.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "platform/camera_scanner.h"
#include "providers/access_gate.h"
#include "screens/store_products/add_new_store_product.h"
#include "screens/store_products/add_new_store_product_rules.h"
#include "screens/store_products/add_product_count.h"
#include "screens/store_products/delete_store_product_alert.h"
#include "screens/store_products/minus_product_count.h"
#include "screens/store_products/product_form_kit.h"
#include "screens/store_products/product_properties_card.h"
#include "screens/store_products/serial_generator.h"
#include "screens/store_products/tap_frame.h"
#include "services/http_client.h"
#include "services/product_picture.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/digits.h"
#include "util/money_text.h"
#include "util/worker_result.h"

#include <QComboBox>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kCategoriesPath = QStringLiteral("apis/store-categories-d");
const QString kLinkDownText =
    QStringLiteral("ارتباط با سرور برقرار نیست. لطفا اینترنت خود را متصل کنید.");
constexpr int kThumbnailSize = 48;

// The discount field keeps its leading part that reads as an optional minus, digits, an
// optional point and digits (Persian and Arabic-Indic digits written as ASCII); the save then
// accepts only a whole number from 0 to 100.
QString leadingNumber(const QString& text) {
    // Each part is optional, so the pattern matches any text, if need be with nothing: "12a5"
    // gives "12", "abc" gives an empty string, and a lone "-" stays so that a negative number can
    // be typed on.
    static const QRegularExpression number(QStringLiteral("^-?[0-9]*\\.?[0-9]*"));
    return number.match(asciiDigits(text)).captured(0);
}

qint64 plainNumber(const QString& text) {
    // An empty discount sends the plain price through the same reading as a discounted one, so
    // both treat the typed text alike.
    return addproduct::discountedPrice(text, QString());
}

}  // namespace

EditeStoreProduct::EditeStoreProduct(DB& db, const StoreProducts& product, ProductSheetPorts ports,
                                     QWidget* parent)
    : QWidget(parent),
      _db(db),
      _product(product),
      _ports(ports.filled(db)),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("EditeStoreProduct"));
    setLayoutDirection(Qt::RightToLeft);
    // The properties live here as entries and become JSON text again only in form().
    _properties = formEntriesFromJsonText(product.items);
    // Kept apart from the subscriptions below, because this event can be the answer to the sheet's
    // own save and is cancelled once that has come, while the others only refresh the fields.
    _subscription = busOf(_ports).on(
        busevent::approvedUpdateStoreProduct,
        [this](const QVariantMap& payload) { _onUpdated(payload); }, this);
    // Changes of this product applied meanwhile, from here or another device, show at once.
    for (const auto& [event, key] :
         {std::pair{busevent::approvedEditInitProductCount, QStringLiteral("storeProductId")},
          std::pair{busevent::approvedEditProductCount, QStringLiteral("storeProductId")},
          std::pair{busevent::approvedUpdateProductSerial, QStringLiteral("productId")}}) {
        // The events name the product under different keys, "storeProductId" for the two counts
        // and "productId" for the serial, so each is paired with its key. The key is copied into
        // the handler, as the loop's pair is gone when an event arrives.
        _storedChanges.push_back(busOf(_ports).on(
            event,
            [this, key = key](const QVariantMap& payload) {
                if (productedit::isAboutProduct(payload, key, _product.id)) {
                    _reloadStored(StoredChange::Elsewhere);
                }
            },
            this));
    }
    // These three are set before _fillFields runs, because it shows the expiry, the unit and the
    // count from them and not from _product.
    _expired = productedit::expiryShown(product.expired);
    _unitText = product.unit;
    _currentCount = product.count;
    _build();
    _fillFields();
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(
            productform::styleSheet(colours) +
            QStringLiteral("QLabel#idChip { background: %1; color: %2; border-radius: 8px;"
                           " padding: 2px 8px; }"
                           "QFrame#quickAction { background: %3; border-radius: 12px; }"
                           "QFrame#quickAction:hover { border: 1px solid %2; }"
                           "QFrame#resultBox { background: %3; border-radius: 12px; }"
                           "QLabel#finalPrice { color: %4; font-weight: bold; }"
                           "QFrame#pictureCard { border: 1.5px dashed %5; }"
                           "QPushButton#deleteButton { background: %6; color: white;"
                           " border-radius: 10px; font-weight: bold; }")
                .arg(cssColor(colours.inputFill), cssColor(colours.primary),
                     cssColor(colours.pageBackground), cssColor(colours.success),
                     cssColor(colours.divider), cssColor(colours.danger)));
        productform::highlightFocused(this);
    });
    // Has to follow _build: it looks up the category field's end widget by its object name and
    // uses the mark created there.
    getAllCategory();
}

QPushButton* EditeStoreProduct::saveButton() const {
    return _saveButton->button();
}

// ---- Building ----

void EditeStoreProduct::_build() {
    const auto [layout, body, column] = productform::formFrame(this);
    auto* header = productform::sheetHeader(
        QStringLiteral("ویرایش اطلاعات کالا"), QString(), [this] { closeWithoutValue(); }, body);
    auto* chip = new QLabel(QStringLiteral("شناسه کالا: ") + QString::number(_product.id), header);
    chip->setObjectName(QStringLiteral("idChip"));
    // The cast relies on sheetHeader giving its header a box layout; with another kind of layout
    // this line would be undefined behaviour.
    static_cast<QBoxLayout*>(header->layout())->addWidget(chip);
    column->addWidget(header);
    column->addWidget(_buildTools());
    column->addWidget(_buildFields());
    column->addWidget(_buildPicture());

    _propertiesCard = new ProductPropertiesCard(body);
    column->addWidget(_propertiesCard);
    column->addStretch(1);

    auto* bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("submitBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(16, 10, 16, 10);
    _saveButton = new BusyButton(QStringLiteral("ویرایش اطلاعات"), bar);
    _saveButton->button()->setObjectName(QStringLiteral("saveButton"));
    connect(_saveButton->button(), &QPushButton::clicked, this, &EditeStoreProduct::save);
    auto* remove = new QPushButton(QStringLiteral("حذف"), bar);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setCursor(Qt::PointingHandCursor);
    remove->setFixedHeight(48);
    connect(remove, &QPushButton::clicked, this, &EditeStoreProduct::deleteProduct);
    barLayout->addWidget(_saveButton, 2);
    barLayout->addWidget(remove, 1);
    // The bar goes into the outer layout and not into the column of cards, which keeps the save
    // and delete buttons apart from the form's content.
    layout->addWidget(bar);

    // Done after the cards are built, since findChildren sees only fields that exist by now. A
    // line edit added later would miss the focus highlight unless it got the filter itself.
    for (QLineEdit* field : findChildren<QLineEdit*>()) {
        field->installEventFilter(this);
    }
    // Both refreshes need widgets made above: the picture stack and the properties card.
    _refreshPicture();
    _refreshProperties();
}

QWidget* EditeStoreProduct::_quickActionCard(const QString& icon, const QString& label,
                                             std::function<void()> onTap) {
    auto* frame = new TapFrame(std::move(onTap), this);
    frame->setObjectName(QStringLiteral("quickAction"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(6);
    column->addWidget(productform::iconLabel(icon, 28, frame, true), 0, Qt::AlignHCenter);
    auto* text = new QLabel(label, frame);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    return frame;
}

QWidget* EditeStoreProduct::_buildTools() {
    auto* box = productform::card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(productform::cardTitle(QStringLiteral("دسترسی سریع به ابزارها"), box));
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    auto* chart = _quickActionCard(QStringLiteral("insights"), QStringLiteral("نمودار فروش"),
                                   [this] { openChart(); });
    line->addWidget(chart, 1);
    line->addWidget(_quickActionCard(QStringLiteral("tune"), QStringLiteral("ویژگی‌ها"),
                                     [this] { openProperties(); }),
                    1);
    line->addWidget(_quickActionCard(QStringLiteral("qr_code_2"), QStringLiteral("تولید سریال"),
                                     [this] { openSerialGenerator(); }),
                    1);
    column->addLayout(line);
    return box;
}

QWidget* EditeStoreProduct::_buildFields() {
    auto* box = productform::card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    _name = new QLineEdit(box);
    _name->setObjectName(QStringLiteral("nameField"));
    column->addWidget(
        productform::cleanField(_name, QStringLiteral("inventory_2"), QStringLiteral("نام کالا")));

    _price = new QLineEdit(box);
    _price->setObjectName(QStringLiteral("priceField"));
    _productionPrice = new QLineEdit(box);
    _productionPrice->setObjectName(QStringLiteral("productionPriceField"));
    auto* prices = new QHBoxLayout;
    prices->addWidget(productform::cleanField(_price, QStringLiteral("sell"),
                                              QStringLiteral("قیمت فروش (تومان)")));
    prices->addWidget(productform::cleanField(_productionPrice, QStringLiteral("shopping_cart"),
                                              QStringLiteral("قیمت تمام شده (تومان)")));
    column->addLayout(prices);

    _count = new QLineEdit(box);
    _count->setObjectName(QStringLiteral("countField"));
    // The count cannot be typed, focused or clicked; it changes only through the tools beside it
    // or a reload. form() still reads its text.
    _count->setReadOnly(true);
    _count->setFocusPolicy(Qt::NoFocus);
    _count->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* countButtons = new QWidget(box);
    auto* countLine = new QHBoxLayout(countButtons);
    countLine->setContentsMargins(0, 0, 0, 0);
    countLine->setSpacing(2);
    // Captures by reference, which is fine because the helper is called only while this method
    // runs. The connection itself stores just the member function pointer.
    const auto countButton = [&](const QString& icon, const QString& tip, const QString& name,
                                 void (EditeStoreProduct::*action)()) {
        auto* button = productform::iconButton(icon, tip, countButtons);
        button->setObjectName(name);
        connect(button, &QToolButton::clicked, this, action);
        countLine->addWidget(button);
    };
    countButton(QStringLiteral("add_circle"), QStringLiteral("افزایش موجودی"),
                QStringLiteral("increaseButton"), &EditeStoreProduct::increase);
    countButton(QStringLiteral("remove_circle"), QStringLiteral("کاهش موجودی"),
                QStringLiteral("decreaseButton"), &EditeStoreProduct::decrease);
    countButton(QStringLiteral("playlist_add"), QStringLiteral("تولید از فرمول"),
                QStringLiteral("produceButton"), &EditeStoreProduct::produce);
    column->addWidget(productform::cleanField(_count, QStringLiteral("inventory"),
                                              QStringLiteral("تعداد موجودی"), countButtons));

    _expiry = new QLineEdit(box);
    _expiry->setObjectName(QStringLiteral("expiryField"));
    // Filled by the date picker alone. The field holds the date as the user reads it, while
    // _expired holds the value that form() passes on.
    _expiry->setReadOnly(true);
    auto* calendar =
        productform::iconButton(QStringLiteral("calendar_month"), QStringLiteral("تقویم"), box);
    calendar->setObjectName(QStringLiteral("calendarButton"));
    connect(calendar, &QToolButton::clicked, this, &EditeStoreProduct::openExpiryPicker);
    column->addWidget(productform::cleanField(_expiry, QStringLiteral("event"),
                                              QStringLiteral("تاریخ انقضا"), calendar));

    _category = new QLineEdit(box);
    _category->setObjectName(QStringLiteral("categoryField"));
    _category->setPlaceholderText(QStringLiteral("دسته بندی محصول"));
    _categoryMark = new QToolButton(box);
    _categoryMark->setAutoRaise(true);
    _categoryMark->setEnabled(false);
    // Page 0 is the category mark and page 1 the spinner; getAllCategory finds this stack by its
    // object name and switches between them, so the name and the order matter.
    auto* categoryEnd = new QStackedWidget(box);
    categoryEnd->addWidget(_categoryMark);
    categoryEnd->addWidget(new LoadingSpinner(categoryEnd, 20));
    categoryEnd->setFixedSize(28, 28);
    categoryEnd->setObjectName(QStringLiteral("categoryEnd"));
    column->addWidget(productform::cleanField(_category, QStringLiteral("grid_view"),
                                              QStringLiteral("دسته بندی کالا"), categoryEnd));
    // The categories are handed over as a function, because the list is still empty here and fills
    // when the server answers. A copy taken now would stay empty.
    _categoryList = productform::categorySuggestions(
        _category, [this] { return QVariantList(_categories.cbegin(), _categories.cend()); },
        &_filtered, &_shown);

    _unit = new QComboBox(box);
    _unit->setObjectName(QStringLiteral("unitBox"));
    _unit->setPlaceholderText(QStringLiteral("واحد فروش کالا"));
    _unit->installEventFilter(this);
    _unit->addItems(constants::allUnit());
    // activated() fires for a choice by the user, not for setCurrentIndex(). Code that selects a
    // unit therefore has to set _unitText itself, as _reloadStored does.
    connect(_unit, &QComboBox::activated, this,
            [this](int index) { _unitText = _unit->itemText(index); });
    auto* unitHolder = productform::unitField(_unit, box);
    column->addWidget(unitHolder);

    _serial = new QLineEdit(box);
    _serial->setObjectName(QStringLiteral("serialField"));
    productform::keepDigitsInput(_serial);
    auto* scanner = productform::iconButton(QStringLiteral("qr_code_scanner"),
                                            QStringLiteral("اسکن بارکد"), box);
    connect(scanner, &QToolButton::clicked, this, [this] {
        // The desktop has no camera engine; a scanner that answers fills the field.
        cameraScanner().scan(
            AddStoreProduct::possibleFormats(), -1,
            [sheet = QPointer<EditeStoreProduct>(this)](const CameraScanner::Outcome& outcome) {
                // The answer may come after the sheet has closed, which is why the pointer is
                // checked first. Any other outcome, or an empty text, leaves the serial field as
                // it was.
                if (sheet && outcome.kind == CameraScanner::Outcome::Kind::Barcode &&
                    !outcome.text.isEmpty()) {
                    sheet->_serial->setText(outcome.text);
                }
            });
    });
    column->addWidget(productform::cleanField(_serial, QStringLiteral("qr_code_2"),
                                              QStringLiteral("شماره سریال (بارکد) کالا"), scanner));

    _discount = new QLineEdit(box);
    _discount->setObjectName(QStringLiteral("discountField"));
    NumberEntry::attach(_discount, numberentry::percent());
    _discount->setPlaceholderText(QStringLiteral("میزان درصد تخفیف محصول را وارد کنید"));
    column->addWidget(productform::cleanField(_discount, QStringLiteral("percent"),
                                              QStringLiteral("تخفیف (درصد)")));

    auto* result = new QFrame(box);
    result->setObjectName(QStringLiteral("resultBox"));
    auto* resultLine = new QHBoxLayout(result);
    resultLine->setContentsMargins(12, 10, 12, 10);
    resultLine->addWidget(new QLabel(QStringLiteral("قیمت فروش نهایی با تخفیف:"), result));
    resultLine->addStretch(1);
    _finalPriceLabel = new QLabel(result);
    _finalPriceLabel->setObjectName(QStringLiteral("finalPrice"));
    resultLine->addWidget(_finalPriceLabel);
    column->addWidget(result);
    return box;
}

QWidget* EditeStoreProduct::_buildPicture() {
    auto* box = new TapFrame([this] { pickImage(); }, this);
    box->setObjectName(QStringLiteral("pictureCard"));
    auto* line = new QHBoxLayout(box);
    line->setContentsMargins(14, 10, 14, 10);
    line->addWidget(productform::iconLabel(QStringLiteral("image"), 28, box, true));
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("ویرایش تصویر محصول"), box);
    title->setObjectName(QStringLiteral("cardTitle"));
    _pictureSubtitle = new QLabel(box);
    _pictureSubtitle->setObjectName(QStringLiteral("muted"));
    titles->addWidget(title);
    titles->addWidget(_pictureSubtitle);
    line->addLayout(titles, 1);
    _pictureEnd = new QStackedWidget(box);
    // 0: the picked picture with a drop badge; 1: the stored picture; 2: a chevron.
    auto* picked = new QWidget(_pictureEnd);
    auto* pickedLine = new QHBoxLayout(picked);
    pickedLine->setContentsMargins(0, 0, 0, 0);
    _thumbnail = new QLabel(picked);
    _thumbnail->setFixedSize(kThumbnailSize, kThumbnailSize);
    pickedLine->addWidget(_thumbnail);
    auto* drop =
        productform::iconButton(QStringLiteral("close"), QStringLiteral("حذف تصویر"), picked);
    drop->setObjectName(QStringLiteral("dropPicture"));
    connect(drop, &QToolButton::clicked, this, &EditeStoreProduct::dropPickedImage);
    pickedLine->addWidget(drop);
    _pictureEnd->addWidget(picked);
    if (!_product.image.isEmpty()) {
        _pictureEnd->addWidget(new ImageWidget(_product.image, _pictureEnd));
    } else {
        // The empty page keeps the numbering when there is no stored picture. Without it the
        // chevron would become page 1, and _refreshPicture would ask for a page 2 that does not
        // exist.
        _pictureEnd->addWidget(new QWidget(_pictureEnd));
    }
    _pictureEnd->addWidget(productform::iconLabel(QStringLiteral("chevron_left"), 24, _pictureEnd));
    // A fixed size keeps the card from jumping when the stack switches pages.
    _pictureEnd->setFixedSize(110, 64);
    line->addWidget(_pictureEnd);
    return box;
}

void EditeStoreProduct::_fillFields() {
    _name->setText(_product.name);
    // Here and for the prices the stored value is also the placeholder, so it stays visible after
    // the user empties the field.
    _name->setPlaceholderText(_product.name);
    _price->setText(QString::number(_product.price));
    _price->setPlaceholderText(QString::number(_product.price));
    productform::keepMoneyInput(_price);
    _productionPrice->setText(QString::number(_product.productionPrice));
    _productionPrice->setPlaceholderText(QString::number(_product.productionPrice));
    productform::keepMoneyInput(_productionPrice);
    // textEdited fires for typing only, not for setText(). Code that changes the price or the
    // discount has to refresh the final price itself, as the end of _reloadStored does.
    connect(_price, &QLineEdit::textEdited, this, [this] {
        const QString text = _price->text();
        // An emptied price leaves the last final price on show instead of turning it into zero.
        if (text.isEmpty()) {
            return;
        }
        _setFinalPrice(_discount->text().isEmpty()
                           ? plainNumber(text)
                           : addproduct::discountedPrice(text, _discount->text()));
    });
    _discount->setText(QString::number(_product.off));
    connect(_discount, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString kept = leadingNumber(typed);
        // Written back only when something was cut off, because setText() moves the cursor to the
        // end and would disturb editing in the middle of the field.
        if (kept != typed) {
            _discount->setText(kept);
        }
        const QString price = _price->text();
        if (!kept.isEmpty() && !price.isEmpty()) {
            _setFinalPrice(addproduct::discountedPrice(price, kept));
        } else {
            // Without a discount the price itself is shown, read after its commas are removed:
            // "12,500" gives 12500. A price that does not read as a whole number, an empty one
            // included, falls back to the stored price.
            const std::optional<qint64> read =
                asciiWholeNumber(QString(price).remove(QLatin1Char(',')).trimmed());
            _setFinalPrice(read.value_or(_product.price));
        }
    });
    _showCount();
    // A stored expiry appears only as the placeholder; the field gets text of its own once a day
    // is picked.
    _expiry->setPlaceholderText(_expired.isEmpty() ? QStringLiteral("تاریخ انقضا وارد نشده است")
                                                   : _expired);
    // The serial field starts empty and shows the stored serial as a placeholder. form() passes
    // the typed text and the stored serial separately, so an empty field does not hide which
    // serial the product has.
    _serial->setPlaceholderText(_product.kID.isEmpty() ? QStringLiteral("فاقد سریال")
                                                       : _product.kID);
    _category->setText(_product.category);
    if (!_unitText.isEmpty()) {
        // A unit outside the fixed list is added to the box. Otherwise findText() would return -1
        // and the box would look as if the product had no unit.
        if (_unit->findText(_unitText) < 0) {
            _unit->addItem(_unitText);
        }
        _unit->setCurrentIndex(_unit->findText(_unitText));
    } else {
        // No selection lets the placeholder show; index 0 would present the first unit as if it
        // had been chosen.
        _unit->setCurrentIndex(-1);
    }
    // A discount below 1 skips the calculation and shows the stored price unchanged.
    _setFinalPrice(_product.off < 1 ? _product.price
                                    : addproduct::discountedPrice(QString::number(_product.price),
                                                                  QString::number(_product.off)));
}

void EditeStoreProduct::_setFinalPrice(qint64 price) {
    // The number and its label are set together here, so the other methods go through this one
    // instead of writing the label.
    _finalPrice = price;
    _finalPriceLabel->setText(moneytext::groupDigits(price) + QStringLiteral(" تومان"));
}

void EditeStoreProduct::_showCount() {
    const QString text = productedit::countText(_currentCount);
    _count->setText(text);
    _count->setPlaceholderText(text);
}

void EditeStoreProduct::_refreshPicture() {
    if (!_pickedFile.isEmpty()) {
        _pictureSubtitle->setText(QStringLiteral("یک تصویر جدید انتخاب شده است"));
        // With auto-transform the reader applies the orientation stored in the file, so a photo
        // taken sideways shows upright.
        QImageReader reader(_pickedFile);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        // A file that does not read as a picture leaves the thumbnail blank but stays picked. A
        // readable one is scaled to cover the square: 400 x 200 becomes 96 x 48, wider than the 48
        // px label.
        _thumbnail->setPixmap(image.isNull()
                                  ? QPixmap()
                                  : QPixmap::fromImage(image.scaled(kThumbnailSize, kThumbnailSize,
                                                                    Qt::KeepAspectRatioByExpanding,
                                                                    Qt::SmoothTransformation)));
        _pictureEnd->setCurrentIndex(0);
        return;
    }
    _pictureSubtitle->setText(QStringLiteral("برای تغییر تصویر ضربه بزنید"));
    // Reached without a picked file, also after one was dropped: the stored picture shows if there
    // is one, the chevron if not.
    _pictureEnd->setCurrentIndex(_product.image.isEmpty() ? 2 : 1);
}

void EditeStoreProduct::_refreshProperties() {
    _propertiesCard->showEntries(_properties);
}

bool EditeStoreProduct::eventFilter(QObject* watched, QEvent* event) {
    // Focus events only trigger the highlight and are then passed on, since the fields need them
    // too.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        productform::highlightFocused(this);
    }
    // The wheel scrolls the sheet; it never changes the unit under the pointer by accident.
    if (watched == _unit && event->type() == QEvent::Wheel) {
        return true;
    }
    // A press on the category field while its list is open just closes the list. The press is
    // swallowed, so the field does not react to it as well.
    if (watched == _category && event->type() == QEvent::MouseButtonPress &&
        _categoryList->isOpen()) {
        _categoryList->close();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Categories ----

void EditeStoreProduct::getAllCategory() {
    // Shared by the early return and the answer, so the loading flag and the spinner always end
    // together. It is copied into the answer handler, because this local is gone by then.
    const auto finish = [this] {
        _categoriesLoading = false;
        if (auto* end = findChild<QStackedWidget*>(QStringLiteral("categoryEnd"))) {
            end->setCurrentIndex(0);
        }
    };
    auto* end = findChild<QStackedWidget*>(QStringLiteral("categoryEnd"));
    // Categories already loaded are kept; asking again would append the same names a second time.
    if (!_categories.isEmpty()) {
        finish();
        return;
    }
    if (end) {
        end->setCurrentIndex(1);
    }
    AppTheme::whenApplied(_categoryMark, [mark = _categoryMark](const ThemeColors& colours) {
        mark->setIcon(
            materialIcon(QStringLiteral("category"), IconStyle::Outlined, 20, colours.icon));
    });
    const userModel& user = constants::user();
    // The shared client gives up after its time-out, so the loading mark always ends.
    _ports.http().postForm(
        kCategoriesPath,
        {{QStringLiteral("code"), user.userCode},
         {QStringLiteral("phone"), user.userName},
         {QStringLiteral("productId"), QString::number(_product.id)}},
        this, [this, finish](const HttpAnswer& answer) {
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            // The comparison is strict about the type: "check" must be the JSON value true, not 1
            // or the text "true". A request that failed altogether ends quietly with an empty
            // list; the error message is kept for an answer whose "check" is false.
            if (answer.ok && check == QJsonValue(true) &&
                answer.json.value(QStringLiteral("allCategories")).isArray()) {
                for (const QJsonValue& category :
                     answer.json.value(QStringLiteral("allCategories")).toArray()) {
                    // Going through QVariant turns a numeric entry into text too, where
                    // QJsonValue::toString() would give an empty string.
                    _categories.append(category.toVariant().toString());
                }
                const QString name = answer.json.value(QStringLiteral("categoryName")).toString();
                // The name from the server replaces the one taken from the product row; an empty
                // name leaves that one in place.
                if (!name.isEmpty()) {
                    _category->setPlaceholderText(name);
                    _category->setText(name);
                }
            } else if (answer.ok && check == QJsonValue(false)) {
                showError(this,
                          QStringLiteral("خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید. "),
                          4);
            }
            // Runs for each outcome, so a failure does not leave the spinner turning.
            finish();
        });
}

// ---- Tools ----

void EditeStoreProduct::openChart() {
    _ports.openChart(this, _product.id);
}

void EditeStoreProduct::openProperties() {
    _ports.editProperties(
        this, _properties,
        [sheet = QPointer<EditeStoreProduct>(this)](std::optional<FormEntries> rows) {
            // No rows means that the editor was left without a result, and the entries stay as
            // they are. New ones are only held here until the next save sends them.
            if (sheet && rows) {
                sheet->_properties = *rows;
                sheet->_refreshProperties();
            }
        });
}

void EditeStoreProduct::openSerialGenerator() {
    // Generated once and also captured by the handler below, so the serial reported on closing is
    // the very one the generator was given.
    const QString serial = productedit::generateSerialNumber(_ports.today(), _product.id);
    auto* generator = new SerialGenerator(_db, serial, !_product.kID.isEmpty(), _product.id,
                                          _name->text(), _ports);
    openProductSheet(
        this, generator, kSerialSheetShare,
        [sheet = QPointer<EditeStoreProduct>(this), serial](const QVariant& result) {
            // A sheet closed without a result gives an empty map, where "editSerial" reads as
            // false, and the editing goes on.
            if (!sheet || !result.toMap().value(QStringLiteral("editSerial")).toBool()) {
                return;
            }
            showSuccess(sheet, QStringLiteral("سریال با موفقیت ویرایش شد"), 2);
            // The serial has been changed by the generator, so this sheet closes as well and
            // passes the new serial to its own opener instead of waiting for a save.
            CustomModalBottomSheet::closeEnclosing(
                sheet, QVariantMap{{QStringLiteral("editSerial"), true},
                                   {QStringLiteral("productId"), sheet->_product.id},
                                   {QStringLiteral("serial"), serial}});
        });
}

void EditeStoreProduct::increase() {
    auto* sheet = new AddProductCount(_db, _product.id, _product.name, _product.unit, _currentCount,
                                      _product.price, _product.productionPrice, _ports);
    openProductSheet(this, sheet, kToolSheetShare,
                     [edit = QPointer<EditeStoreProduct>(this)](const QVariant&) {
                         if (edit) {
                             // The closing result is ignored; the stored row is read again
                             // whichever way the sheet was closed, so a cancelled increase finds
                             // nothing new.
                             edit->_onIncreaseClosed();
                         }
                     });
}

void EditeStoreProduct::_onIncreaseClosed() {
    _reloadStored(StoredChange::Own);
}

void EditeStoreProduct::_reloadStored(StoredChange change) {
    const std::optional<StoreProducts> stored = _ports.readProduct(_product.id);
    // Without a stored row the sheet keeps its fields and its baseline untouched.
    if (!stored) {
        return;
    }
    // A field takes the stored value when that is newer than what the sheet opened with and the
    // user has not typed over it, or the user's own tool just set it; a save then sends it.
    const bool own = change == StoredChange::Own;
    // The field may hold grouped digits, so the commas go before the comparison: "12,500" counts
    // as untouched when the baseline is 12500.
    const auto untouchedMoney = [](const QLineEdit* field, qint64 shown) {
        return QString(field->text()).remove(QLatin1Char(',')).trimmed() == QString::number(shown);
    };
    if (stored->name != _product.name && (own || _name->text() == _product.name)) {
        _name->setText(stored->name);
    }
    _name->setPlaceholderText(stored->name);
    // Say the sheet opened with 1000 and the row now holds 1200. A field still at 1000 takes 1200
    // and a field typed to 1500 keeps 1500, unless the user's own tool made the change, which
    // always wins. If the stored price equals the baseline, the field is left alone in both cases.
    if (stored->price != _product.price && (own || untouchedMoney(_price, _product.price))) {
        productform::setMoneyText(_price, QString::number(stored->price));
    }
    _price->setPlaceholderText(QString::number(stored->price));
    if (stored->productionPrice != _product.productionPrice &&
        (own || untouchedMoney(_productionPrice, _product.productionPrice))) {
        productform::setMoneyText(_productionPrice, QString::number(stored->productionPrice));
    }
    _productionPrice->setPlaceholderText(QString::number(stored->productionPrice));
    if (stored->off != _product.off &&
        (own || _discount->text() == QString::number(_product.off))) {
        _discount->setText(QString::number(stored->off));
    }
    // The unit is compared through _unitText, which follows the user's choice in the box. It is
    // set here by hand, as selecting an index from code does not fire activated().
    if (stored->unit != _product.unit && (own || _unitText == _product.unit)) {
        _unitText = stored->unit;
        if (_unit->findText(_unitText) < 0) {
            _unit->addItem(_unitText);
        }
        _unit->setCurrentIndex(_unit->findText(_unitText));
    }
    _serial->setPlaceholderText(stored->kID.isEmpty() ? QStringLiteral("فاقد سریال") : stored->kID);
    // The stock is never typed: the stored count always wins (a production or a sale seen
    // before this read is in it already, so nothing is added to it here).
    _currentCount = stored->count;
    // What the sheet compares against from now on; the other fields keep their own state.
    _product.name = stored->name;
    // The baseline may move only after the comparisons above; moved earlier, stored and baseline
    // would be equal and no field would ever be refreshed. Category, expiry, picture and
    // properties are not taken over here.
    _product.price = stored->price;
    _product.productionPrice = stored->productionPrice;
    _product.pastPrice = stored->pastPrice;
    _product.pastProductionPrice = stored->pastProductionPrice;
    _product.off = stored->off;
    _product.unit = stored->unit;
    _product.kID = stored->kID;
    _product.count = stored->count;
    _showCount();
    // The fields above were set from code, which fires no textEdited, so the final price is worked
    // out again here. An empty price keeps the figure already on show.
    if (!_price->text().isEmpty()) {
        _setFinalPrice(_discount->text().isEmpty()
                           ? plainNumber(_price->text())
                           : addproduct::discountedPrice(_price->text(), _discount->text()));
    }
}

void EditeStoreProduct::decrease() {
    // Asked before the sheet is created, so a refusal leaves nothing to clean up.
    if (!accessgate::allow(this, GatedAction::ProductDecreaseCount)) {
        return;
    }
    auto* sheet = new MinusProductCount(_db, _product.id, _product.name, _currentCount,
                                        _product.productionPrice, _ports);
    openProductSheet(this, sheet, kToolSheetShare,
                     [edit = QPointer<EditeStoreProduct>(this)](const QVariant& result) {
                         const QVariant count = result.toMap().value(QStringLiteral("count"));
                         if (!edit || count.typeId() != QMetaType::Double) {
                             return;
                         }
                         // The count comes straight from the sheet here, without reading the row
                         // again. Only the shown count changes; _product.count follows at the next
                         // reload.
                         edit->_currentCount = count.toDouble();
                         edit->_showCount();
                     });
}

void EditeStoreProduct::produce() {
    _ports.produce(this, _product.id,
                   [edit = QPointer<EditeStoreProduct>(this)](std::optional<double> made) {
                       // No amount means that nothing was produced, so there is nothing to reload.
                       if (!edit || !made) {
                           return;
                       }
                       // The stored row holds what was made, and the price and cost
                       // production set.
                       edit->_reloadStored(StoredChange::Own);
                   });
}

void EditeStoreProduct::deleteProduct() {
    auto* alert = new DeleteStoreProductAlert(_db, _product.id, _ports);
    openProductSheet(this, alert, kDeleteSheetShare,
                     [edit = QPointer<EditeStoreProduct>(this)](const QVariant& result) {
                         // The shared product list drops the product itself on the same event.
                         if (edit && result.toMap().value(QStringLiteral("type")).toString() ==
                                         QLatin1String("delete")) {
                             // The product is gone, so its editing sheet closes too. A cancelled
                             // alert returns no "type", and this sheet stays open.
                             CustomModalBottomSheet::closeEnclosing(
                                 edit, QVariantMap{{QStringLiteral("editProduct"), true}});
                         }
                     });
}

void EditeStoreProduct::openExpiryPicker() {
    _ports.pickDate(this, _ports.today(), AddStoreProduct::firstExpiry(),
                    AddStoreProduct::lastExpiry(),
                    [edit = QPointer<EditeStoreProduct>(this)](std::optional<QDate> day) {
                        if (!edit || !day) {
                            return;
                        }
                        // Three values change together: the Jalali text for the user, the change
                        // mark and the slash-separated date that form() passes on. Setting only
                        // the text would leave the old date in the saved form. A cancelled picker
                        // changes none of them.
                        edit->_expiry->setText(datetext::writeJalali(*day));
                        edit->_changeDate = QStringLiteral("1");
                        edit->_expired = datetext::writeDate(*day, QLatin1Char('/'));
                    });
}

void EditeStoreProduct::pickImage() {
    const QString file = _ports.pickImage(this);
    if (file.isEmpty()) {
        return;  // cancelled: the earlier choice stays
    }
    // Only the path is kept. The file is read now for the thumbnail and again when saving, so it
    // has to stay where it is until then.
    _pickedFile = file;
    _refreshPicture();
}

void EditeStoreProduct::dropPickedImage() {
    _pickedFile.clear();
    _refreshPicture();
}

void EditeStoreProduct::closeWithoutValue() {
    CustomModalBottomSheet::closeEnclosing(this);
}

// ---- Saving ----

productedit::EditForm EditeStoreProduct::form() const {
    // The given values come from _product and the others from the fields as typed, which lets the
    // message builder tell a change from the stored state. They are only as fresh as the last
    // reload, hence the one in save().
    productedit::EditForm form;
    form.id = _product.id;
    form.givenName = _product.name;
    form.givenPrice = _product.price;
    form.givenProductionPrice = _product.productionPrice;
    form.givenSerial = _product.kID;
    form.currentCount = _currentCount;
    form.name = _name->text();
    form.price = _price->text();
    form.productionPrice = _productionPrice->text();
    form.count = _count->text();
    form.serial = _serial->text();
    form.unit = _unitText;
    form.expired = _expired;
    form.changeDate = _changeDate;
    form.category = _category->text();
    form.off = _discount->text();
    // Only the file's base name is set here; save() adds the picture data once the worker has
    // prepared it.
    form.imageFileName = _pickedFile.isEmpty() ? QString() : productpicture::baseName(_pickedFile);
    form.itemsJson = formEntriesToJsonText(_properties);
    return form;
}

void EditeStoreProduct::save() {
    // A refused key left a price, stock or discount the person did not mean: no save until edited.
    if (_saving || NumberEntry::anyRefused(this)) {
        return;
    }
    // This check and the discount's come before _saving is set, so they can simply return without
    // resetting the button.
    if (!_ports.isOnline(this)) {
        showError(this, kLinkDownText, 4);
        return;
    }
    if (const auto refusal = productedit::discountRefusal(_discount->text())) {
        showError(this, *refusal, 4);
        return;
    }
    // A change applied since the last reload must not be written back with the old values.
    _reloadStored(StoredChange::Elsewhere);
    // From here on each way out has to clear _saving and the busy button again: the failures
    // below, the time-out in _send or the update in _onUpdated.
    _saving = true;
    _saveButton->setBusy(true);
    // Gathered after the reload, so it holds the refreshed values. What the user types while a
    // picture is being prepared is not part of this save.
    productedit::EditForm current = form();
    if (_pickedFile.isEmpty()) {
        _send(current);
        return;
    }
    // The picture is shrunk on a worker; the window stays responsive meanwhile.
    workerresult::onResult(this, productpicture::prepareAsync(_pickedFile),
                           [this, current](const ProductPicture& picture) mutable {
                               // The wait has not started yet, so no time-out would free the
                               // button; each early return here has to do it.
                               if (picture.failed) {
                                   _saving = false;
                                   _saveButton->setBusy(false);
                                   showError(this, QStringLiteral("خطای نامشخصی رخ داد. "), 4);
                                   return;
                               }
                               // A message sent with the link down is lost: the link is asked
                               // again once the picture is ready.
                               if (!_ports.isOnline(this)) {
                                   _saving = false;
                                   _saveButton->setBusy(false);
                                   showError(this, kLinkDownText, 4);
                                   return;
                               }
                               // A file that is no picture goes without picture data.
                               if (!picture.base64.isEmpty()) {
                                   // The handler owns a copy of the form and is mutable so that
                                   // the picture can be added to it.
                                   current.imageBase64 = picture.base64;
                               }
                               _send(current);
                           });
}

void EditeStoreProduct::_send(productedit::EditForm form) {
    // Started only now, so the time spent on a picture does not count against the server's answer.
    // It also starts before the message leaves, so that the answer finds it running.
    _wait->start([this] {
        _saving = false;
        _saveButton->setBusy(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    busOf(_ports).invoke(busevent::sendMessage,
                         {{QStringLiteral("message"), productedit::updateMessageText(form)}});
}

void EditeStoreProduct::_onUpdated(const QVariantMap& payload) {
    // Only this sheet's own save of its own product closes it; another product's update, or
    // one made elsewhere while the user is still typing, does not.
    if (!productedit::isAboutProduct(payload, QStringLiteral("productId"), _product.id)) {
        return;
    }
    // An update after the save's time-out is still its own: the change was made.
    if (!_saving && !_wait->timedOut()) {
        // The sheet is not waiting for a save, so the update came from elsewhere: the fields the
        // user has not touched are refreshed, and the sheet stays open.
        _reloadStored(StoredChange::Elsewhere);
        return;
    }
    // Ending the wait first keeps its time-out from reporting a failure after the success. The
    // subscription is cancelled for a similar reason, as a later update must not close anything
    // again.
    _wait->end();
    _saving = false;
    _subscription.cancel();
    showSuccess(this, QStringLiteral("ویرایش محصول انجام شد"), 3);
    CustomModalBottomSheet::closeEnclosing(this,
                                           QVariantMap{{QStringLiteral("editProduct"), true}});
}

// ---- Opening ----

void showEditeStoreProductSheet(DB& db, QWidget* context, qint64 productId, qreal heightShare,
                                std::function<void(const QVariant&)> done,
                                ProductSheetPorts ports) {
    // Filled before use, because the product is read through the ports even before the sheet
    // exists.
    const ProductSheetPorts filled = ports.filled(db);
    const std::optional<StoreProducts> product = filled.readProduct(productId);
    if (!product) {
        // The callback may be empty. If it is set, it is called with an invalid QVariant when the
        // product cannot be read, so the caller is not left waiting for a sheet that never opened.
        if (done) {
            done(QVariant());
        }
        return;
    }
    // The sheet keeps its own copy of the product, which it needs because _reloadStored changes
    // that copy while the sheet is open.
    openProductSheet(context, new EditeStoreProduct(db, *product, filled), heightShare,
                     std::move(done));
}
