/*
 * Runs the form for adding a product to the store, filled by hand, by barcode or from the central
 * catalogue. The fields, together with the unit, expiry, properties and picture kept in members,
 * are gathered by form(), checked, and sent as one message over the bus. Success comes back later
 * as a separate bus event, so _submitting and _wait tie the send to its approval or its time-out.
 * HTTP requests, dialogs and the bus are reached through _ports. The refresh methods redraw
 * widgets from member state, so a change to such state has to be followed by its refresh call.
 */
#include "screens/store_products/add_new_store_product.h"

#include "components/number_entry.h"
#include "screens/store_products/add_product_picture_card.h"
#include "screens/store_products/product_form_kit.h"
#include "screens/store_products/product_properties_card.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/help_icon_widget.h"
#include "components/jalali_date_picker.h"
#include "components/show_message.h"
#include "components/splash_screen.h"
#include "components/suggestion_list.h"
#include "constants.h"
#include "platform/camera_scanner.h"
#include "screens/auth/auth_ports.h"
#include "services/http_client.h"
#include "services/product_picture.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/worker_result.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

const QString kCategoriesPath = QStringLiteral("apis/store-categories");
const QString kCataloguePath = QStringLiteral("apis/get-main-product");

using productform::card;
using productform::cardTitle;
using productform::cleanField;
using productform::iconButton;
using productform::iconLabel;

}  // namespace

// ---- The form ----

QDate AddStoreProduct::firstExpiry() {
    // The bound is written in the Jalali calendar and handed on as a QDate: 1 Aban 1385 is 23
    // October 2006.
    return JalaliDatePicker::fromJalali(1385, 8, 1);
}

QDate AddStoreProduct::lastExpiry() {
    return JalaliDatePicker::fromJalali(1450, 9, 1);
}

const QStringList& AddStoreProduct::possibleFormats() {
    return CameraScanner::knownFormats();
}

// Delegates to the constructor below with the default ports, so both ways of creating the form
// share one set-up path.
AddStoreProduct::AddStoreProduct(DB& db, QWidget* parent)
    : AddStoreProduct(db, AddStoreProductPorts::defaults(db), parent) {}

AddStoreProduct::AddStoreProduct(DB& db, AddStoreProductPorts ports, QWidget* parent)
    : QWidget(parent), _ports(ports.filled(db)), _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("AddStoreProduct"));
    setLayoutDirection(Qt::RightToLeft);
    // The widgets must exist before the calls that follow. With cached categories, getAllCategory
    // goes straight to _refreshCategoryMark, which uses _categoryMark, and _restyle uses _preview.
    _build();
    _subscriptions.push_back(_ports.bus->on(
        busevent::approvedAddStoreProduct, [this](const QVariantMap&) { _onApproved(); }, this));
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
    getAllCategory();
}

AddStoreProduct::~AddStoreProduct() {
    // The overlay is given the enclosing sheet or the window as its host, not this form, so it is
    // taken away by hand when the form goes.
    _removeOverlay();
}

QLabel* AddStoreProduct::pictureSubtitle() const {
    return _picture->subtitle();
}

QLineEdit* AddStoreProduct::countField() const {
    // Returning _count as a QLineEdit needs the full definition of DecimalField, which comes from
    // components/decimal_field.h.
    return _count;
}

void AddStoreProduct::_build() {
    // The scrolling column takes the cards, while the outer layout later takes the submit bar,
    // which therefore stays outside the cards' column.
    const auto [layout, body, column] = productform::formFrame(this);
    column->addWidget(_buildHeader());
    column->addWidget(_buildCatalogueCard());
    column->addWidget(_buildBasicCard());
    column->addWidget(_buildPricingCard());
    // The card holds no picture state of its own choosing: its buttons call back into the form,
    // which changes _pickedFile or the catalogue picture and then pushes the result back through
    // _refreshPicture.
    _picture =
        new AddProductPictureCard([this] { openPictureChoice(); }, [this] { dropPickedPicture(); },
                                  [this] { dropMainPicture(); }, body);
    column->addWidget(_picture);
    column->addWidget(_buildExpiryCard());

    _propertiesCard = new ProductPropertiesCard(body);
    column->addWidget(_propertiesCard);
    column->addStretch(1);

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
    // The order of these two calls is what _refreshSubmit relies on: the button becomes page 0 and
    // the spinner page 1.
    _submitStack->addWidget(_submitButton);
    _submitStack->addWidget(waiting);
    // A fixed height keeps the bar from changing size when the 46-pixel button gives way to the
    // 32-pixel spinner.
    _submitStack->setFixedHeight(48);
    barLayout->addWidget(_submitStack);
    layout->addWidget(bar);

    // The cast gives the braced list a single element type; with a DecimalField pointer among
    // QLineEdit pointers the loop's list could not be deduced.
    for (QLineEdit* field : {_search, _name, _serial, _price, _productionPrice,
                             static_cast<QLineEdit*>(_count), _discount}) {
        field->installEventFilter(this);
        _tracked.append(field);
    }
    // Qt runs the most recently installed event filter first. Installing this one after
    // _buildBasicCard has made the category list is what lets eventFilter see a press before the
    // list does.
    _category->installEventFilter(this);
    _search->installEventFilter(this);
    // These calls bring the widgets into line with the starting values of the members. They come
    // last because they touch widgets made in the different cards and in the submit bar.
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
    // The user's status completes the title, and with no status the title is just the fixed words.
    // The same value goes out as storeType in searchData.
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
    // In a right-to-left layout going back points to the right, hence the forward arrow on the
    // back button.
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
    // The field is the action's parent, so the action dies with it, and the theme callback below
    // is tied to the action in the same way.
    auto* clear = new QAction(_search);
    clear->setToolTip(QStringLiteral("پاک کردن"));
    AppTheme::whenApplied(clear, [clear](const ThemeColors& colours) {
        clear->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 18, colours.icon));
    });
    _search->addAction(clear, QLineEdit::TrailingPosition);
    // Hidden by hand at the start, because textChanged does not fire until the text first changes.
    clear->setVisible(false);
    connect(clear, &QAction::triggered, this, &AddStoreProduct::clearSearch);
    // textChanged also fires for text set by the program, so the clear mark appears after a scan
    // or a picked suggestion as well as after typing.
    connect(_search, &QLineEdit::textChanged, clear,
            [clear](const QString& text) { clear->setVisible(!text.isEmpty()); });
    // textEdited fires for the user's typing and not for setText, so a scan or a picked suggestion
    // does not pass through here. Cutting "ab" down to "a" drops the found products, and with them
    // the list that a press on the field would reopen.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() < 2) {
            _suggestions.clear();
            _removeOverlay();
        }
    });
    connect(_search, &QLineEdit::returnPressed, this, &AddStoreProduct::searchByEnter);
    line->addWidget(_searchButton);
    line->addWidget(scanner);
    line->addWidget(cleanField(_search, QStringLiteral("travel_explore"), QString()), 1);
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
    column->addWidget(cleanField(_name, QStringLiteral("inventory_2"), QStringLiteral("نام کالا")));

    _category = new QLineEdit(box);
    _category->setObjectName(QStringLiteral("categoryField"));
    _category->setPlaceholderText(QStringLiteral("انتخاب یا جستجو دسته بندی..."));
    // A tool button serves as a plain status icon here: it is disabled, so it cannot be pressed,
    // and _refreshCategoryMark sets its picture and tooltip.
    _categoryMark = new QToolButton(box);
    _categoryMark->setAutoRaise(true);
    _categoryMark->setEnabled(false);
    column->addWidget(cleanField(_category, QStringLiteral("grid_view"),
                                 QStringLiteral("دسته بندی"), _categoryMark));
    // The categories are passed as a function, not as a list, because they may arrive from the
    // server after this card is built. The two lists passed by address are members, so they must
    // not be moved to anything shorter-lived than the suggestion list.
    _categoryList = productform::categorySuggestions(
        _category, [] { return constants::allCategories(); }, &_filteredCategories,
        &_shownCategories);

    _serial = new QLineEdit(box);
    _serial->setObjectName(QStringLiteral("serialField"));
    // Barcode digits read from left to right even though the form around them runs from right to
    // left.
    _serial->setLayoutDirection(Qt::LeftToRight);
    productform::keepDigitsInput(_serial);
    auto* scanner =
        iconButton(QStringLiteral("qr_code_scanner"), QStringLiteral("اسکن بارکد"), box);
    connect(scanner, &QToolButton::clicked, this, &AddStoreProduct::scanIntoSerial);
    column->addWidget(cleanField(_serial, QStringLiteral("qr_code_2"),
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
    // The handler reads the field again instead of using the signal's text, since the money filter
    // may have regrouped the digits in the meantime.
    connect(_price, &QLineEdit::textEdited, this,
            [this](const QString&) { _onPriceEdited(_price->text()); });
    _discount = new QLineEdit(box);
    _discount->setObjectName(QStringLiteral("discountField"));
    NumberEntry::attach(_discount, numberentry::percent());
    connect(_discount, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The text is put back only when the filter changed it, which leaves the cursor alone on
        // an accepted key. setText does not emit textEdited, so this handler does not call itself,
        // and the preview is worked out from the kept text.
        const QString kept = addproduct::filterDiscount(text);
        if (kept != text) {
            _discount->setText(kept);
        }
        _onDiscountEdited(kept);
    });
    auto* first = new QHBoxLayout;
    first->addWidget(
        cleanField(_price, QStringLiteral("sell"), QStringLiteral("قیمت فروش (تومان)")), 2);
    first->addWidget(cleanField(_discount, QStringLiteral("percent"), QStringLiteral("تخفیف (%)")),
                     1);
    column->addLayout(first);

    _preview = new QLabel(box);
    _preview->setObjectName(QStringLiteral("finalPrice"));
    // Hidden until a price is present; _onPriceEdited shows it and fades it in.
    _preview->setVisible(false);
    column->addWidget(_preview);

    _productionPrice = moneyField(QStringLiteral("productionPriceField"));
    column->addWidget(cleanField(_productionPrice, QStringLiteral("payments"),
                                 QStringLiteral("قیمت تمام شده (خرید - تومان)")));

    auto* last = new QHBoxLayout;
    _count = new DecimalField(box);
    _count->setObjectName(QStringLiteral("countField"));
    _count->setLayoutDirection(Qt::LeftToRight);
    _count->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);  // as the other number fields
    last->addWidget(cleanField(_count, QStringLiteral("inventory"), QStringLiteral("موجودی")), 1);
    _unit = new QComboBox(box);
    _unit->setObjectName(QStringLiteral("unitBox"));
    _unit->setPlaceholderText(QStringLiteral("انتخاب"));
    _unit->addItems(constants::allUnit());
    // Index -1 means no unit is chosen, so the placeholder shows and the person has to pick a unit
    // deliberately.
    _unit->setCurrentIndex(-1);
    // The drop-down list is a window of its own: its names are put on the right explicitly.
    for (int i = 0; i < _unit->count(); ++i) {
        _unit->setItemData(i, int(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter),
                           Qt::TextAlignmentRole);
    }
    // textActivated reports a choice made by the user and stays silent on setCurrentIndex. That is
    // why setUnit has to write _unitText itself.
    connect(_unit, &QComboBox::textActivated, this,
            [this](const QString& text) { _unitText = text; });
    auto* unitHolder = productform::unitField(_unit, box);
    last->addWidget(unitHolder, 1);
    column->addLayout(last);
    return box;
}

QWidget* AddStoreProduct::_buildExpiryCard() {
    auto* box = card(this);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(cardTitle(QStringLiteral("تاریخ انقضا"), box));
    _expiry = new QLineEdit(box);
    _expiry->setObjectName(QStringLiteral("expiryField"));
    // Read-only because what is shown is not what is sent: openExpiryPicker writes this Jalali
    // text and _expired together, and typing here would let the two part.
    _expiry->setReadOnly(true);
    _expiry->setPlaceholderText(QStringLiteral("انتخاب تاریخ انقضا..."));
    // A date of digits would drift to the left edge of a right-to-left field.
    _expiry->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    auto* calendar =
        iconButton(QStringLiteral("calendar_month"), QStringLiteral("انتخاب تاریخ"), box);
    calendar->setObjectName(QStringLiteral("calendarButton"));
    connect(calendar, &QToolButton::clicked, this, &AddStoreProduct::openExpiryPicker);
    column->addWidget(
        cleanField(_expiry, QStringLiteral("event_busy"), QStringLiteral("تاریخ انقضا"), calendar));
    return box;
}

void AddStoreProduct::_restyle() {
    // The sheet is built from the current theme's colours, so it is set again on a theme change.
    // The preview and the focus highlight are then redone, as both are styled apart from it.
    setStyleSheet(productform::styleSheet(AppTheme::current().colors));
    _stylePreview();
    _onFocusChange();
}

void AddStoreProduct::_onFocusChange() {
    productform::highlightFocused(this);
}

bool AddStoreProduct::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // Gaining and losing focus both lead here, so the highlight is recomputed for the whole
        // form rather than switched on and off for one field. The event itself still goes on to
        // the field.
        _onFocusChange();
    }
    // A tap on the category field closes its open box (this filter runs before the list's own,
    // which would open it again).
    if (watched == _category && event->type() == QEvent::MouseButtonPress &&
        _categoryList->isOpen()) {
        _categoryList->close();
        // Returning true swallows the press; passed on, it would reach the list's own filter and
        // open the list again.
        return true;
    }
    if (watched == _search && event->type() == QEvent::MouseButtonPress &&
        !_suggestions.isEmpty()) {
        // The list is shown after the press has been handled, and the press still reaches the
        // field to place the cursor. The suggestions are checked again because they may have been
        // cleared before the timer runs. With this as the context, the call is dropped if the form
        // is gone.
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
    // The overlay belongs to no layout of this form, so it has to be told to place itself again
    // when the form's size changes.
    if (_overlay) {
        _overlay->place();
    }
}

// ---- Preview ----

void AddStoreProduct::_onPriceEdited(const QString& text) {
    // With no value returned, the previous preview stays as it was; the label's visibility below
    // depends on the text alone.
    if (const auto preview = addproduct::previewAfterPriceEdit(text, _discount->text())) {
        _setPreview(*preview);
    }
    const bool show = !text.isEmpty();
    // isHidden looks at the label's own flag. isVisible would also be false while a parent is not
    // shown, and would start the fade again on further edits. Once the label is showing, more
    // typing does not restart the fade.
    if (show && _preview->isHidden()) {
        // Fades in over 200 ms: the text's colour goes from clear to full.
        _preview->setVisible(true);
        auto* fade = new QVariantAnimation(_preview);
        fade->setDuration(200);
        fade->setStartValue(0);
        fade->setEndValue(255);
        connect(fade, &QVariantAnimation::valueChanged, _preview, [this](const QVariant& alpha) {
            // The alpha is kept in a member so that a theme change redraws the label at its
            // present strength. The fade is linear, so at 100 ms the alpha is about 127 of 255.
            _previewAlpha = alpha.toInt();
            _stylePreview();
        });
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (!show) {
        _preview->setVisible(false);
        // Back to clear, so that the next price fades in from nothing instead of flashing up at
        // full colour.
        _previewAlpha = 0;
    }
}

void AddStoreProduct::_stylePreview() {
    QColor colour = AppTheme::current().colors.success;
    colour.setAlpha(_previewAlpha);
    _preview->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(cssColor(colour)));
}

void AddStoreProduct::_onDiscountEdited(const QString& text) {
    // Unlike a price edit, a discount edit gives a preview value in each case, so it is set
    // without a check.
    _setPreview(addproduct::previewAfterDiscountEdit(_price->text(), text));
}

void AddStoreProduct::_setPreview(qint64 finalPrice) {
    // The number and its text are changed together here, so that _finalPrice matches what the
    // label says.
    _finalPrice = finalPrice;
    _preview->setText(addproduct::previewText(finalPrice));
}

// ---- Unit, expiry, picture, properties ----

void AddStoreProduct::setUnit(const QString& unit) {
    // Recorded first and apart from the box, because form() sends _unitText and not the box's
    // current text. An empty unit clears both.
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
                        // The picker may answer after the form has been closed, hence the guarded
                        // pointer. A cancelled or invalid choice keeps the earlier date.
                        if (!form || !date || !date->isValid()) {
                            return;
                        }
                        // One date is written twice: _expired goes into the message, and the
                        // Jalali form is for the eye. Picking 21 March 2025 shows the first day of
                        // 1404.
                        form->_expired = datetext::writeDate(*date, QLatin1Char('/'));
                        form->_expiry->setText(datetext::writeJalali(*date, QLatin1Char('/')));
                    });
}

void AddStoreProduct::openPictureChoice() {
    AddProductPictureCard::openChoice(
        this, [this] { pickFromGallery(); }, [this] { pickFromCamera(); });
}

void AddStoreProduct::pickFromGallery() {
    const QString path = _ports.pickImage(this);
    // An empty path means nothing was picked, and the present picture stays.
    if (path.isEmpty()) {
        return;
    }
    _pickedFile = path;
    // submit prefers a catalogue picture over a picked file, so the catalogue one must be dropped
    // here or the new file would not be sent.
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
    // A file picked before the catalogue product was filled in is still held in _pickedFile, so
    // after this submit goes back to using it.
    _hasMainImage = false;
    _mainImageAddress.clear();
    _refreshPicture();
}

void AddStoreProduct::_refreshPicture() {
    _picture->showPicture(_pickedFile, _hasMainImage, _mainImageAddress);
}

void AddStoreProduct::openProperties() {
    _ports.editProperties(
        this, _properties,
        [form = QPointer<AddStoreProduct>(this)](std::optional<FormEntries> rows) {
            // No value means the editor was left without a result, and the old rows stay. A list
            // that is present but empty does replace them, which is how the rows are cleared.
            if (form && rows) {
                form->_properties = *rows;
                form->_refreshProperties();
            }
        });
}

void AddStoreProduct::_refreshProperties() {
    _propertiesCard->showEntries(_properties);
}

void AddStoreProduct::closeWithoutValue() {
    // The overlay goes first because it does not live inside the form. The sheet is then closed
    // with no value, while _onApproved passes one.
    _removeOverlay();
    CustomModalBottomSheet::closeEnclosing(this);
}

// ---- Scanner ----

void AddStoreProduct::_scan(std::function<void(const QString&)> done) {
    // The callers' functions capture the form as a plain pointer. Checking the guarded pointer
    // before done() is what keeps them from running on a form that has been destroyed during the
    // scan.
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
        // setText does not start a search by itself, so the scanned text is passed on explicitly.
        // It goes as read, without the trimming and the two-character minimum of searchByButton.
        _search->setText(text);
        searchData(text);
    });
}

// ---- Categories ----

void AddStoreProduct::getAllCategory() {
    // The categories are cached for the whole program, so a form opened after a successful load
    // shows them at once and sends no request.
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
                // Appending without the emptiness check would list the categories twice when two
                // forms had asked at the same time.
                for (const QJsonValue& category : answer.list) {
                    constants::allCategories().append(category.toVariant());
                }
            }
            break;
        case addproduct::AnswerKind::Refused:
            showError(this,
                      QStringLiteral("خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید. ") +
                          answer.message,
                      5);
            break;
        case addproduct::AnswerKind::Unreadable:
            showError(this, QStringLiteral("بارگذاری دسته بندی با خطا مواجه شد"), 3);
            break;
    }
    // Reached after success and failure alike, so the waiting mark goes away in both cases. After
    // a failure the cache is still empty, and the next form to open asks again.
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
    // The length is taken after trimming: "a " counts as one character and is refused with a
    // message.
    const QString text = _search->text().trimmed();
    if (text.size() < 2) {
        showError(this, QStringLiteral("حداقل ۲ کاراکتر برای جستجو وارد کنید"), 2);
        return;
    }
    searchData(text);
}

void AddStoreProduct::searchByEnter() {
    const QString text = _search->text().trimmed();
    // Enter is more lenient than the button: a single character is searched, and an empty box is
    // passed over without a message.
    if (!text.isEmpty()) {
        searchData(text);
    }
}

void AddStoreProduct::clearSearch() {
    _search->clear();
    // clear() does not emit textEdited, so the handler that drops short searches does not run, and
    // the found products are emptied here.
    _suggestions.clear();
    _removeOverlay();
}

void AddStoreProduct::searchData(const QString& text) {
    // The list on screen belongs to the previous search, so it is taken down before the new one is
    // sent.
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
    // A copy, because one bad entry below turns an accepted answer into an unreadable one. The
    // entries are checked before the form is touched: with two objects and a number in the list,
    // nothing is filled in and the earlier suggestions stay.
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
            // One match fills the form directly. Two or more become suggestions to choose from,
            // and none leaves the list empty, so no overlay opens.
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
    // Setting text from the program does not emit textEdited, so the handlers that follow typing
    // stay silent and the preview has to be updated by hand further down.
    _name->setText(product.name);
    _serial->setText(product.serial);
    _category->setText(product.category);
    productform::setMoneyText(_price, product.salePriceText);
    productform::setMoneyText(_productionPrice, product.productionPriceText);
    const QString discount = _discount->text();
    const QString price = QString::number(product.salePrice);
    // Set before _onPriceEdited, which may leave the preview alone and would then keep the last
    // product's figure. With no discount, a sale price of 50000 is previewed as 50000.
    _setPreview(discount.isEmpty() ? product.salePrice
                                   : addproduct::discountedPrice(price, discount));
    // Called for its other effect as well: it shows the preview label when there is a price and
    // hides it when there is none.
    _onPriceEdited(_price->text());
    setUnit(product.unit);
    // Only a catalogue product that has a picture stands in for the picked one.
    _hasMainImage = !product.image.isEmpty();
    _mainImageAddress = addproduct::catalogueImageAddress(product.image, constants::siteAPI());
    _refreshPicture();
}

void AddStoreProduct::pickSuggestion(int index) {
    // The index counts in _suggestions, the same list the overlay was built from; one outside it
    // is ignored.
    if (index < 0 || index >= _suggestions.size()) {
        return;
    }
    const QJsonObject product = _suggestions.at(index);
    _fill(product);
    // The name replaces the search text without emptying _suggestions, so a press on the field
    // brings back the same list for another choice.
    _search->setText(addproduct::readCatalogueProduct(product).name);
    _removeOverlay();
}

void AddStoreProduct::_showOverlay() {
    // The overlay is built afresh from the current suggestions, so the old one is removed first
    // and two cannot be up at once.
    _removeOverlay();
    if (!isVisible() || !_search->isVisible()) {
        return;  // no laid-out box yet
    }
    // The enclosing sheet is the host when the form is shown in one; as a page, the form falls
    // back to its window.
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
        // This can run inside the overlay's own picked signal, by way of pickSuggestion, so
        // deleting it on the spot would destroy the sender in mid-call. hide() takes it off the
        // screen now, and the null pointer makes a second call do nothing.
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
    // The unit and the expiry come from members and not from their widgets, since the date shown
    // is Jalali. The picture's data is not set here; submit adds it once the file has been
    // prepared.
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
    // A refused key left a price, stock or discount the person did not mean: no save until edited.
    if (_submitting || NumberEntry::anyRefused(this)) {
        // The first condition also stops a second send while one is under way.
        return;
    }
    // The fields are copied once, at the press. Edits made while the picture is being prepared do
    // not reach the message.
    addproduct::Form current = form();
    std::optional<addproduct::Refusal> refusal;
    try {
        // The checks use calls from outside the form that may throw. They run before _submitting
        // is set, so a failure here leaves the form ready for another try.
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
    // From here the button is replaced by the spinner, and each way out has to clear the flag: a
    // failed picture, a lost link, the time-out or the approval.
    _submitting = true;
    _refreshSubmit();
    // A catalogue picture goes by its address and a form without a picture has nothing to prepare,
    // so both are sent at once.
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
            // A message sent with the link down is lost: the link is asked again once the
            // picture is ready.
            if (!_ports.isOnline(this)) {
                _submitting = false;
                _refreshSubmit();
                showError(this, addproduct::kLinkDownMessage, 4);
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
    // The wait starts before the message goes out, so an approval that arrives while invoke is
    // running already has a wait to end. On time-out the form stays open with its fields, ready to
    // be sent again.
    _wait->start([this] {
        _submitting = false;
        _refreshSubmit();
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    _ports.bus->invoke(busevent::sendMessage,
                       {{QStringLiteral("message"), message},
                        {QStringLiteral("deviceId"), constants::deviceId()}});
}

void AddStoreProduct::_onApproved() {
    // Raised only on the device that sent the add; a form that sent nothing is not meant. An
    // approval after the time-out is still this form's: the product was added.
    if (!_submitting && !_wait->timedOut()) {
        return;
    }
    // Ended before the form closes, so that the time-out message does not follow the success
    // message.
    _wait->end();
    _submitting = false;
    showSuccess(this, QStringLiteral("محصول جدید با موفقیت اضافه شد"), 3);
    _removeOverlay();
    // The value tells whoever opened the sheet that a product was added, as opposed to a plain
    // close.
    CustomModalBottomSheet::closeEnclosing(this, QVariantMap{{QStringLiteral("edited"), true}});
}

void AddStoreProduct::_refreshSubmit() {
    // Showing the spinner page also takes the button out of reach while a send is under way.
    _submitStack->setCurrentIndex(_submitting ? 1 : 0);
}
