/*
 * Builds and runs the screen for entering a purchase invoice: products are added by search,
 * key-by-key barcode reader or camera, edited as cards, then sent with a supplier and an optional
 * payment. _lines holds the invoice and _lineWidgets the matching cards, and both must keep the
 * same length and order, so a line is added or removed in both before control returns to the event
 * loop. Changes to a line end in _updateFactor, which recomputes the totals. submitFactor checks
 * the form and sends a message over the bus; success is known only when _onAddCheckApprove
 * receives an approval that matches what was sent.
 */
#include "screens/store_products/add_new_store_factor.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/number_entry.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "db/db.h"
#include "platform/camera_scanner.h"
#include "providers/notifier_store_products.h"
#include "route/navigator.h"
#include "providers/access_gate.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/amount_bounds.h"
#include "util/money_text.h"
#include "util/digits.h"
#include "db/purchase_store.h"
#include "screens/store_products/purchase_line_card.h"

#include <QApplication>
#include <QCalendar>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// productCount is the store's stock, while count on the same line is the quantity being bought, so
// this text does not move with plus and minus.
QString stockText(const ProductCheckModel& line) {
    return QStringLiteral("موجودی انبار: ") + purchase::quantityText(line.productCount) +
           QLatin1Char(' ') + line.productUnit;
}

}  // namespace

const QStringList& AddNewStoreFactor::possibleFormats() {
    return CameraScanner::knownFormats();
}

// The order here matters: _build creates the fields, so the supplier's name and _getData, which
// touches _serialUpdater, have to come after it. The application-wide event filter goes in once
// the fields exist and is taken out again in the destructor.
AddNewStoreFactor::AddNewStoreFactor(DB& db, const QString& initialProviderName,
                                     qint64 initialProviderId, PurchasePorts ports, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _ports(ports.completed(db)),
      _initialProviderId(initialProviderId),
      _selectedProviderId(initialProviderId),
      _wait(new ServerAnswerWait(this)) {
    setLayoutDirection(Qt::RightToLeft);
    // The screen must be able to hold the focus itself, because the event filter passes on keys
    // only while this widget or something inside it is focused.
    setFocusPolicy(Qt::StrongFocus);
    purchaseui::styleScreen(this);
    _searchTimer.setSingleShot(true);
    _searchTimer.setInterval(kSearchDelayMs);
    connect(&_searchTimer, &QTimer::timeout, this, &AddNewStoreFactor::_runSearch);
    _build();
    _provider->setText(initialProviderName);
    qApp->installEventFilter(this);
    _subscriptions.push_back(_ports.busRef().on(
        busevent::addCheckApprove, [this](const QVariantMap& data) { _onAddCheckApprove(data); },
        this));
    _getData();
}

AddNewStoreFactor::~AddNewStoreFactor() {
    // The filter was put on the application object, which outlives this screen.
    qApp->removeEventFilter(this);
}

// Loads what the suggestions need once, at construction. The supplier list kept here serves the
// drop-down; submitFactor reads the suppliers again from the database instead of relying on this
// copy.
void AddNewStoreFactor::_getData() {
    _providers = PurchaseStore(_db).getAllStoreProviders();
    _serialUpdaterShown = purchase::showsSerialUpdater(_ports.storeType());
    _serialUpdater->setVisible(_serialUpdaterShown);
}

// The cast is there because the port takes a non-const widget, while this method is const. With no
// notifier the result is an empty list, so searches and scans find no product instead of failing.
QList<StoreProducts> AddNewStoreFactor::_heldProducts() const {
    NotifierStoreProducts* held = _ports.products(const_cast<AddNewStoreFactor*>(this));
    return held ? held->productList() : QList<StoreProducts>();
}

// ---- Building ----

void AddNewStoreFactor::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 16, 10);
    auto* back =
        purchaseui::iconButton(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"), bar);
    connect(back, &QToolButton::clicked, this, [this] { _ports.close(this, QVariant()); });
    auto* title = new QLabel(QStringLiteral("ثبت فاکتور خرید جدید"), bar);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    auto* newProduct = new QPushButton(QStringLiteral("کالای جدید"), bar);
    newProduct->setObjectName(QStringLiteral("newProductButton"));
    newProduct->setToolTip(QStringLiteral("تعریف کالای جدید در سیستم"));
    newProduct->setProperty("variant", QStringLiteral("outlined"));
    newProduct->setStyleSheet(
        QStringLiteral("QPushButton { padding: 6px 14px; min-height: 0px; max-height: 38px; }"));
    connect(newProduct, &QPushButton::clicked, this, &AddNewStoreFactor::pressNewProduct);
    barRow->addWidget(back);
    barRow->addWidget(title, 1);
    barRow->addWidget(newProduct);
    outer->addWidget(bar);

    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(_scroll);
    auto* column = new QVBoxLayout(content);
    // The submit button floats over the bottom of the screen, covering 56 + 16 = 72 pixels. A
    // bottom margin of 96 lets the last card scroll clear of it with 24 pixels to spare.
    column->setContentsMargins(20, 8, 20, 96);
    column->setSpacing(12);

    column->addWidget(
        purchaseui::sectionTitle(QStringLiteral("افزودن کالا به فاکتور خرید"), content));
    column->addWidget(_buildSearchBar());
    column->addWidget(_buildSerialUpdater());
    // The box goes into the column empty to reserve the place of the cards; _syncLines and
    // _insertCard fill it.
    _linesBox = new QVBoxLayout;
    _linesBox->setSpacing(10);
    column->addLayout(_linesBox);
    column->addWidget(purchaseui::sectionTitle(QStringLiteral("اطلاعات و مشخصات فاکتور"), content));
    column->addWidget(_buildFactorDetails());
    column->addWidget(_buildCheckSection());
    column->addWidget(_buildFactorSummary());
    column->addStretch(1);
    _scroll->setWidget(content);
    outer->addWidget(_scroll, 1);

    // The button is a child of the screen but is in no layout, so _placeSubmit must give it its
    // geometry on show and on every resize.
    _submit = new QPushButton(this);
    _submit->setObjectName(QStringLiteral("submitFactorButton"));
    _submit->setMinimumHeight(56);
    connect(_submit, &QPushButton::clicked, this, &AddNewStoreFactor::submitFactor);
    AppTheme::whenApplied(_submit, [this](const ThemeColors& c) {
        _submit->setIcon(
            materialIcon(QStringLiteral("check_circle"), IconStyle::Round, 22, c.onPrimary));
    });
    _submit->setText(QStringLiteral("ثبت نهایی فاکتور خرید"));
    _submit->raise();
    // Both calls need the widgets built above: _syncLines takes the scroll area's content as
    // parent, and _updateFactor writes into the four summary labels.
    _syncLines();
    _updateFactor();
}

// The suggestion list works through two callbacks over one shared list. The first fills
// _shownSuggestions and returns its size, the second builds the row for an index, and the picked
// handler reads the same index, so nothing else should reorder _shownSuggestions while the list is
// open.
QWidget* AddNewStoreFactor::_buildSearchBar() {
    auto* row = new QWidget(this);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* camera = purchaseui::iconButton(QStringLiteral("qr_code_scanner"),
                                          QStringLiteral("اسکن بارکد"), row);
    camera->setObjectName(QStringLiteral("cameraButton"));
    connect(camera, &QToolButton::clicked, this, &AddNewStoreFactor::scanBarcode);
    _search = new QLineEdit(row);
    _search->setObjectName(QStringLiteral("productSearch"));
    _search->setPlaceholderText(QStringLiteral("جستجوی نام کالا یا اسکن بارکد..."));
    _search->setMinimumHeight(44);
    layout->addWidget(camera);
    layout->addWidget(_search, 1);
    // Each change restarts the single-shot timer, so _runSearch runs once the text has been still
    // for kSearchDelayMs and not for every letter.
    connect(_search, &QLineEdit::textChanged, this, [this] { _searchTimer.start(); });
    _productSuggestions = new SuggestionList(
        _search,
        [this](const QString&) {
            // _candidates dates from the last _runSearch, but the text is read now, so the rows
            // are narrowed by what the field holds at this moment.
            _shownSuggestions = purchase::suggestions(_candidates, _search->text());
            return int(_shownSuggestions.size());
        },
        [this](int index) {
            const StoreProducts& p = _shownSuggestions.at(index);
            auto* item = new QWidget;
            auto* v = new QVBoxLayout(item);
            v->setContentsMargins(10, 6, 10, 6);
            auto* name = new QLabel(p.name, item);
            name->setStyleSheet(QStringLiteral("font-weight: bold;"));
            const QString stock =
                QStringLiteral("موجودی: ") + QString::number(p.count) + QLatin1Char(' ') + p.unit;
            v->addWidget(name);
            // The code is put in front of the stock with a bar between them; a product with an
            // empty kID shows the stock alone, without a stray bar.
            v->addWidget(purchaseui::mutedLabel(
                p.kID.isEmpty() ? stock : p.kID + QStringLiteral(" | ") + stock, item));
            return item;
        },
        QStringLiteral("کالایی یافت نشد"));
    connect(_productSuggestions, &SuggestionList::picked, this, [this](int index) {
        // The product is copied before the list closes, because addProductToFactor clears the
        // search field and the shown rows may change after that. An index out of range gives a
        // default product, as value() does not assert.
        const StoreProducts product = _shownSuggestions.value(index);
        _productSuggestions->close();
        addProductToFactor(product);
    });
    return row;
}

QWidget* AddNewStoreFactor::_buildSerialUpdater() {
    _serialUpdater = new QWidget(this);
    auto* row = new QHBoxLayout(_serialUpdater);
    row->setContentsMargins(0, 0, 0, 0);
    _serialBox = new QCheckBox(
        QStringLiteral(
            "به‌روزرسانی شماره سریال کالاها در انبار"),
        _serialUpdater);
    auto* info = purchaseui::iconButton(
        QStringLiteral("info"),
        QStringLiteral(
            "با فعال‌سازی، سریال کالاها در پایگاه داده سیستم آپدیت می‌شود."),
        _serialUpdater);
    connect(info, &QToolButton::clicked, this,
            [this, info] { ::showInfo(this, info->toolTip(), 3); });
    row->addWidget(_serialBox);
    row->addWidget(info);
    row->addStretch(1);
    // Hidden until _getData has asked for the store type. submitFactor tests _serialUpdaterShown
    // as well as the box, so a hidden box cannot turn the serial update on.
    _serialUpdater->setVisible(false);
    return _serialUpdater;
}

// The supplier field follows the same pattern as the product search: the count callback fills
// _shownProviders, and the rows and the picked handler index into it. It filters the loaded
// _providers directly, with no timer.
QWidget* AddNewStoreFactor::_buildFactorDetails() {
    auto* box = new QWidget(this);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    _factorCode = new QLineEdit(box);
    _factorCode->setObjectName(QStringLiteral("factorCode"));
    _factorCode->setPlaceholderText(QStringLiteral("شماره فاکتور خرید (اختیاری)"));
    _factorCode->setMinimumHeight(44);
    _provider = new QLineEdit(box);
    _provider->setObjectName(QStringLiteral("providerField"));
    _provider->setPlaceholderText(
        QStringLiteral("انتخاب یا جستجوی تامین‌کننده..."));
    _provider->setMinimumHeight(44);
    row->addWidget(_factorCode, 1);
    row->addWidget(_provider, 1);
    _providerSuggestions = new SuggestionList(
        _provider,
        [this](const QString&) {
            _shownProviders = purchase::providersMatching(_providers, _provider->text());
            return int(_shownProviders.size());
        },
        [this](int index) {
            auto* item = new QWidget;
            auto* h = new QHBoxLayout(item);
            h->setContentsMargins(10, 6, 10, 6);
            auto* icon = new QLabel(item);
            AppTheme::whenApplied(icon, [icon](const ThemeColors& c) {
                icon->setPixmap(materialIcon(QStringLiteral("person"), IconStyle::Round, 20, c.icon)
                                    .pixmap(20, 20));
            });
            h->addWidget(icon);
            h->addWidget(new QLabel(_shownProviders.at(index).name, item), 1);
            return item;
        },
        QStringLiteral("تامین‌کننده‌ای یافت نشد"));
    connect(_providerSuggestions, &SuggestionList::picked, this, [this](int index) {
        // Copied before the list is closed, for the same reason as a picked product.
        const StoreProvider provider = _shownProviders.value(index);
        _providerSuggestions->close();
        chooseProvider(provider);
    });
    return box;
}

QWidget* AddNewStoreFactor::_buildCheckSection() {
    QFrame* frame = purchaseui::card(this);
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(16, 12, 16, 12);
    auto* header = new QWidget(frame);
    auto* headRow = new QHBoxLayout(header);
    headRow->setContentsMargins(0, 0, 0, 0);
    _checkIcon = new QLabel(header);
    auto* headText = new QLabel(QStringLiteral("ثبت پرداختی / چک و سند"), header);
    headText->setStyleSheet(QStringLiteral("font-weight: bold;"));
    _checkSwitch = new QCheckBox(header);
    _checkSwitch->setObjectName(QStringLiteral("checkSwitch"));
    headRow->addWidget(_checkIcon);
    headRow->addWidget(headText, 1);
    headRow->addWidget(_checkSwitch);
    header->setObjectName(QStringLiteral("checkHeader"));
    // A tap anywhere on the header toggles the switch, and the switch's toggled signal then leads
    // to setHasCheck, so both ways of switching run the same code.
    purchaseui::onTap(header, [this] { _checkSwitch->toggle(); });
    column->addWidget(header);
    connect(_checkSwitch, &QCheckBox::toggled, this, &AddNewStoreFactor::setHasCheck);

    _checkFields = new QWidget(frame);
    auto* fields = new QVBoxLayout(_checkFields);
    fields->setContentsMargins(0, 6, 0, 0);
    _checkSerial = new QLineEdit(_checkFields);
    _checkSerial->setPlaceholderText(QStringLiteral("شماره سریال چک / فیش پرداختی"));
    _checkSerial->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    _checkPrice = purchaseui::moneyField(QStringLiteral("مبلغ پرداختی (تومان)"), _checkFields);
    _dueDisplay = new QLineEdit(_checkFields);
    _dueDisplay->setPlaceholderText(QStringLiteral("تاریخ سررسید چک / پرداخت"));
    // The date can be entered through the picker alone. That keeps the shown Jalali text and
    // _dueGregorian in step, since setDueDate writes them together.
    _dueDisplay->setReadOnly(true);
    purchaseui::onTap(_dueDisplay, [this] {
        // The picker answers through a callback, by which time the screen may be gone; the guarded
        // pointer turns null in that case. An answer without a date leaves the earlier due date as
        // it was.
        QPointer<AddNewStoreFactor> self(this);
        _ports.pickDate(this, [self](std::optional<QDate> date) {
            if (self && date)
                self->setDueDate(*date);
        });
    });
    _checkDescription = new QLineEdit(_checkFields);
    _checkDescription->setPlaceholderText(QStringLiteral("توضیحات اختیاری..."));
    _checkDescription->setMaxLength(100);
    for (QLineEdit* f : {_checkSerial, _checkPrice, _dueDisplay, _checkDescription}) {
        f->setMinimumHeight(42);
        fields->addWidget(f);
    }
    column->addWidget(_checkFields);
    _checkFields->setVisible(false);
    // Runs when the theme is applied and colours the icon by the switch's present state.
    // setHasCheck does the same when the switch changes, so the two must use the same icon, size
    // and colours.
    AppTheme::whenApplied(_checkIcon, [this](const ThemeColors& c) {
        _checkIcon->setPixmap(materialIcon(QStringLiteral("account_balance_wallet"),
                                           IconStyle::Round, 22,
                                           _checkSwitch->isChecked() ? c.primary : c.icon)
                                  .pixmap(22, 22));
    });
    return frame;
}

// The order of the labels is a contract with _updateFactor, which writes quantity, cost, sale and
// profit to _summaryValues by the indexes 0 to 3. A new row must be added in both places.
QWidget* AddNewStoreFactor::_buildFactorSummary() {
    QFrame* frame = purchaseui::card(this);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(purchaseui::sectionTitle(QStringLiteral("خلاصه مالی و تحلیلی فاکتور"), frame),
                    0, 0, 1, 2);
    const QStringList labels = {
        QStringLiteral("تعداد کل اقلام:"), QStringLiteral("جمع فاکتور خرید (هزینه خرید):"),
        QStringLiteral("جمع ارزش فروش پیش‌بینی‌شده:"),
        QStringLiteral("سود برآوردی از فروش:")};
    for (int i = 0; i < labels.size(); ++i) {
        // Row 0 holds the title across both columns, so label i sits in row i + 1: the profit, i =
        // 3, is in row 4.
        grid->addWidget(purchaseui::mutedLabel(labels[i], frame), i + 1, 0);
        auto* value = new QLabel(frame);
        // Values sit at the far side whatever their script.
        value->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        if (i == 3) {
            AppTheme::whenApplied(value, [value](const ThemeColors& c) {
                value->setStyleSheet(
                    QStringLiteral("font-weight: bold; color: %1;").arg(c.success.name()));
            });
        } else {
            value->setStyleSheet(QStringLiteral("font-weight: bold;"));
        }
        grid->addWidget(value, i + 1, 1);
        _summaryValues.append(value);
    }
    return frame;
}

// Builds the card for a line that is already in _lines and fills the slot that _insertCard has
// already opened in _lineWidgets. The handlers capture no index, because an index goes stale as
// soon as a line is added above or removed; they look it up when the signal arrives.
QWidget* AddNewStoreFactor::_buildProductCard(int index) {
    const PurchaseLineCard built = buildPurchaseLineCard(_lines.at(index));
    LineWidgets w;
    w.card = built.card;
    w.position = built.position;
    w.stock = built.stock;
    w.quantity = built.quantity;
    w.buy = built.buy;
    w.sale = built.sale;
    QFrame* card = built.card;
    QToolButton* minus = built.minus;
    QToolButton* plus = built.plus;
    QToolButton* remove = built.remove;

    // Each control finds its line by its card, so a card always acts on its own line.
    for (QObject* o :
         std::initializer_list<QObject*>{minus, plus, remove, w.quantity, w.buy, w.sale})
        o->setProperty("lineCard", QVariant::fromValue<QObject*>(card));
    connect(minus, &QToolButton::clicked, this, [this] { pressMinus(_lineOfCard(sender())); });
    connect(plus, &QToolButton::clicked, this, [this] { pressPlus(_lineOfCard(sender())); });
    connect(remove, &QToolButton::clicked, this, [this] { pressDelete(_lineOfCard(sender())); });
    // textEdited fires for the user's typing and not for setText, so when _refreshLine writes the
    // count into the field it does not come back here as an edit.
    connect(w.quantity, &QLineEdit::textEdited, this, [this](const QString& text) {
        const int i = _lineOfCard(sender());
        if (i < 0)
            return;
        // The field takes only a bounded quantity; empty or unfinished leaves the count as it
        // was until it reads, and the submit refuses such a field.
        if (const auto count = purchase::readQuantity(text)) {
            _lines[i].count = *count;
            _updateFactor();
        }
    });
    // The line keeps its count's hold, so plus, minus and a scan can end it.
    connect(NumberEntry::of(w.quantity), &NumberEntry::holdChanged, this,
            [this, field = w.quantity](const std::optional<QString>& message) {
                // The field is captured because sender() here would be the NumberEntry, which does
                // not carry the lineCard property.
                const int i = _lineOfCard(field);
                if (i >= 0)
                    _lines[i].countHold = message;
            });
    // The prices use textChanged, unlike the quantity, so a text set by code also reaches the
    // line. The value is read back through moneyValue from the field and not from the signal's
    // text.
    connect(w.buy, &QLineEdit::textChanged, this, [this] {
        const int i = _lineOfCard(sender());
        if (i >= 0) {
            _lines[i].productionPrice = purchaseui::moneyValue(_lineWidgets[size_t(i)].buy);
            _updateFactor();
        }
    });
    connect(w.sale, &QLineEdit::textChanged, this, [this] {
        const int i = _lineOfCard(sender());
        if (i >= 0) {
            _lines[i].salePrice = purchaseui::moneyValue(_lineWidgets[size_t(i)].sale);
            _updateFactor();
        }
    });
    // The slot is filled last. Until then _lineOfCard cannot find this card, so a signal raised
    // during the wiring would get -1 and change no line.
    _lineWidgets[size_t(index)] = w;
    return card;
}

// Compares the card stored on the control with the cards in the slots. A card that has been
// removed but is still waiting for its deferred deletion is in no slot and gives -1, which the
// press methods and the field handlers ignore.
int AddNewStoreFactor::_lineOfCard(QObject* sender) const {
    QObject* card = sender ? sender->property("lineCard").value<QObject*>() : nullptr;
    for (size_t i = 0; i < _lineWidgets.size(); ++i) {
        if (_lineWidgets[i].card == card)
            return int(i);
    }
    return -1;
}

// The empty state, the list's title and every card's position follow the lines; cards
// themselves are made and removed one at a time, so a long invoice stays quick to extend.
void AddNewStoreFactor::_syncLines() {
    // Made on the first call, which comes from _build before any card exists. This is what puts
    // the empty state at layout position 0 and the title at 1, the two places _insertCard counts
    // on.
    if (!_emptyState) {
        QWidget* content = _scroll->widget();
        _emptyState = new QWidget(content);
        auto* v = new QVBoxLayout(_emptyState);
        auto* icon = new QLabel(_emptyState);
        AppTheme::whenApplied(icon, [icon](const ThemeColors& c) {
            icon->setPixmap(
                materialIcon(QStringLiteral("shopping_bag"), IconStyle::Outlined, 48, c.mutedIcon)
                    .pixmap(48, 48));
        });
        v->addWidget(icon, 0, Qt::AlignHCenter);
        v->addWidget(
            purchaseui::boldLabel(QStringLiteral("فاکتور خرید در حال حاضر خالی است"), _emptyState),
            0, Qt::AlignHCenter);
        v->addWidget(purchaseui::mutedLabel(
                         QStringLiteral(
                             "کالاهای مورد نظر را با نام یا بارکد از کادر بالا اضافه یا اسکن کنید"),
                         _emptyState),
                     0, Qt::AlignHCenter);
        _linesTitle = purchaseui::sectionTitle(QString(), content);
        _linesBox->addWidget(_emptyState);
        _linesBox->addWidget(_linesTitle);
    }
    _emptyState->setVisible(_lines.isEmpty());
    _linesTitle->setVisible(!_lines.isEmpty());
    _linesTitle->setText(QStringLiteral("لیست اقلام فاکتور (%1 قلم)").arg(_lines.size()));
    // An insertion or removal shifts the cards after it, so all the positions are written again;
    // the shown number is the index plus one. The test on position passes over a slot whose card
    // is not built yet.
    for (size_t i = 0; i < _lineWidgets.size(); ++i) {
        if (_lineWidgets[i].position)
            _lineWidgets[i].position->setText(QString::number(i + 1));
    }
}

void AddNewStoreFactor::_insertCard(int index) {
    _lineWidgets.insert(_lineWidgets.begin() + index, LineWidgets{});
    QWidget* card = _buildProductCard(index);
    card->setParent(_scroll->widget());
    _linesBox->insertWidget(index + 2, card);  // after the empty state and the title
    _refreshLine(index);
    _syncLines();
}

// The caller has already taken the line out of _lines, so the slot is erased here to bring the two
// back into step.
void AddNewStoreFactor::_removeCard(int index) {
    if (index < 0 || size_t(index) >= _lineWidgets.size())
        return;
    // Deletion is deferred because this usually runs inside the click of the card's own remove
    // button, and deleting the card at once would destroy the button while its signal is still
    // being delivered.
    _lineWidgets[size_t(index)].card->deleteLater();
    _lineWidgets.erase(_lineWidgets.begin() + index);
    _syncLines();
}

// Brings the card up to date after the line was changed by code, the opposite direction to the
// field handlers in _buildProductCard.
void AddNewStoreFactor::_refreshLine(int index) {
    if (index < 0 || size_t(index) >= _lineWidgets.size())
        return;
    const LineWidgets& w = _lineWidgets[size_t(index)];
    const ProductCheckModel& line = _lines.at(index);
    w.position->setText(QString::number(index + 1));
    w.stock->setText(stockText(line));
    const QString shown = purchase::quantityText(line.count);
    // The field is rewritten only when its text does not already read as the line's count, so an
    // equal value written another way keeps its text and cursor. Unreadable text gives an empty
    // optional, which differs from any count, and is replaced.
    if (purchase::readQuantity(w.quantity->text()) != std::optional<double>(line.count))
        w.quantity->setText(shown);
    // Plus, minus or a scan ended a refused entry's hold (purchase::enterCount).
    NumberEntry::holdAs(w.quantity, line.countHold);
}

// Recomputes everything from _lines instead of adjusting the old totals, so it can be called after
// any change without knowing what changed.
void AddNewStoreFactor::_updateFactor() {
    _totals = purchase::totals(_lines);
    _summaryValues[0]->setText(purchase::quantityText(_totals.quantity));
    _summaryValues[1]->setText(moneytext::signedAmount(_totals.cost) + QStringLiteral(" تومان"));
    _summaryValues[2]->setText(moneytext::signedAmount(_totals.sale) + QStringLiteral(" تومان"));
    _summaryValues[3]->setText(moneytext::signedAmount(_totals.profit) + QStringLiteral(" تومان"));
}

// The cast to size_t also covers negative numbers: -1 becomes the largest value, fails the
// comparison and gives null. The three accessors below work the same way.
QLineEdit* AddNewStoreFactor::quantityBox(int line) const {
    return size_t(line) < _lineWidgets.size() ? _lineWidgets[size_t(line)].quantity : nullptr;
}
QLineEdit* AddNewStoreFactor::buyPriceBox(int line) const {
    return size_t(line) < _lineWidgets.size() ? _lineWidgets[size_t(line)].buy : nullptr;
}
QLineEdit* AddNewStoreFactor::salePriceBox(int line) const {
    return size_t(line) < _lineWidgets.size() ? _lineWidgets[size_t(line)].sale : nullptr;
}
QLabel* AddNewStoreFactor::stockChip(int line) const {
    return size_t(line) < _lineWidgets.size() ? _lineWidgets[size_t(line)].stock : nullptr;
}

// ---- Search ----

void AddNewStoreFactor::_runSearch() {
    // Narrows the held products for the current text and keeps the result in _candidates, from
    // which the list's count callback picks its rows. It must therefore be set before the list is
    // opened.
    _candidates = purchase::candidates(_heldProducts(), _search->text());
    // A closed list opens only for a focused, non-empty field, so clearing the field after a pick
    // does not pop it up. A list that is already open is opened again in either case, now with the
    // new candidates.
    if (_search->hasFocus() && !_search->text().isEmpty())
        _productSuggestions->open();
    else if (_productSuggestions->isOpen())
        _productSuggestions->open();
}

// Both ways of adding a product ask this first, so a product has at most one line and the first
// match is the only one.
int AddNewStoreFactor::_lineOf(qint64 productId) const {
    for (int i = 0; i < _lines.size(); ++i) {
        if (_lines.at(i).productId == productId)
            return i;
    }
    return -1;
}

// Used by the suggestions and the camera. A product already on the invoice is refused with a
// message here, whereas the key reader in handleKeyLabel raises its count. The new line goes to
// the top, so its card is inserted at index 0.
void AddNewStoreFactor::addProductToFactor(const StoreProducts& product) {
    if (_lineOf(product.id) >= 0) {
        showError(this, QStringLiteral("این کالا قبلاً به فاکتور اضافه شده است"), 2);
        return;
    }
    _lines.prepend(purchase::lineFromProduct(product, 1.0));
    // Clearing the field emits textChanged, which starts the search timer, so the timer is stopped
    // after the clear; the other way round a needless search would still run.
    _search->clear();
    _searchTimer.stop();
    _insertCard(0);
    _updateFactor();
}

// Takes one key at a time from the event filter. feed() returns a code only when one is complete,
// and until then nothing happens. A code that matches no held product is passed over without a
// message, since ordinary typing goes through here too.
void AddNewStoreFactor::handleKeyLabel(const QString& label) {
    const auto code = _keys.feed(label);
    if (!code)
        return;
    const auto product = purchase::findByKid(_heldProducts(), *code);
    if (!product)
        return;
    const int existing = _lineOf(product->id);
    if (existing < 0) {
        // A first scan puts the product on the invoice once.
        _lines.append(purchase::lineFromProduct(*product, 1.0));
        // The line was just appended, so its index is the new size minus one: with three lines
        // before, the size is 4 and the card goes in at 3.
        _insertCard(int(_lines.size()) - 1);
    } else {
        // A repeat adds one; the stock shown is the store's, not this invoice's.
        purchase::plus(_lines[existing]);
        _refreshLine(existing);
    }
    _updateFactor();
}

// The outcome comes back through a callback, so the screen is held by a guarded pointer and
// checked first. An unknown code and a camera error are reported; an empty code and an unavailable
// camera end quietly.
void AddNewStoreFactor::scanBarcode() {
    QPointer<AddNewStoreFactor> self(this);
    cameraScanner().scan(possibleFormats(), -1, [self](const CameraScanner::Outcome& outcome) {
        if (!self)
            return;
        switch (outcome.kind) {
            case CameraScanner::Outcome::Kind::Barcode: {
                if (outcome.text.isEmpty())
                    return;
                if (const auto product = purchase::findByKid(self->_heldProducts(), outcome.text))
                    self->addProductToFactor(*product);
                else
                    showError(self, QStringLiteral("محصولی با این بارکد یافت نشد."), 3);
                return;
            }
            case CameraScanner::Outcome::Kind::Error:
                showError(self, QStringLiteral("خطا در دسترسی به دوربین"), 3);
                return;
            case CameraScanner::Outcome::Kind::Unavailable:
                return;
        }
    });
}

// An index out of range is ignored, which is also how a click from a card that is no longer listed
// ends, as _lineOfCard then gives -1.
void AddNewStoreFactor::pressPlus(int line) {
    if (line < 0 || line >= _lines.size())
        return;
    purchase::plus(_lines[line]);
    _refreshLine(line);
    _updateFactor();
}

void AddNewStoreFactor::pressMinus(int line) {
    if (line < 0 || line >= _lines.size())
        return;
    purchase::minus(_lines[line]);
    _refreshLine(line);
    _updateFactor();
}

void AddNewStoreFactor::pressDelete(int line) {
    if (line < 0 || line >= _lines.size())
        return;
    // The line goes first and its card second. _removeCard ends in _syncLines, which takes the
    // number of lines from _lines, so the title would show one too many in the opposite order.
    _lines.removeAt(line);
    _removeCard(line);
    _updateFactor();
}

// Keeps the id beside the name. The field stays editable afterwards, which is why submitFactor
// hands both the text and the id to the check.
void AddNewStoreFactor::chooseProvider(const StoreProvider& provider) {
    _selectedProviderId = provider.id;
    _provider->setText(provider.name);
}

void AddNewStoreFactor::setHasCheck(bool on) {
    // When called from code, the switch is set first and its toggled signal calls this method
    // again, now with the state matching, so the visible work below runs once per change.
    if (_checkSwitch->isChecked() != on) {
        _checkSwitch->setChecked(on);  // comes back here through toggled
        return;
    }
    _checkFields->setVisible(on);
    const ThemeColors& c = AppTheme::current().colors;
    _checkIcon->setPixmap(materialIcon(QStringLiteral("account_balance_wallet"), IconStyle::Round,
                                       22, on ? c.primary : c.icon)
                              .pixmap(22, 22));
}

// An invalid date changes nothing, so an earlier due date stays. The display is the Jalali date
// without padding, the first day of the first month ending in "/1/1"; the Gregorian text is kept
// separately and is sent along with it.
void AddNewStoreFactor::setDueDate(const QDate& gregorian) {
    if (!gregorian.isValid())
        return;
    const QCalendar jalali(QCalendar::System::Jalali);
    const auto ymd = jalali.partsFromDate(gregorian);
    _dueDisplay->setText(QStringLiteral("%1/%2/%3").arg(ymd.year).arg(ymd.month).arg(ymd.day));
    _dueGregorian = purchase::gregorianDueText(gregorian);
}

// Takes nothing from the closed page. Searches and scans read the held products afresh each time,
// so no list has to be refreshed here.
void AddNewStoreFactor::pressNewProduct() {
    QPointer<AddNewStoreFactor> self(this);
    _ports.openAddProduct(this, [self](const QVariant&) {
        if (self)
            self->update();
    });
}

// ---- Submit ----

void AddNewStoreFactor::submitFactor() {
    // Entry stops while a submission is under way or a field still holds a refused entry. With the
    // payment switch off its hidden fields are left out of that test, as the user could not see
    // what to correct.
    if (_sending ||
        purchaseui::anyHeldOutside(this, _checkSwitch->isChecked() ? nullptr : _checkFields))
        return;
    // Busy from here: a second press while the supplier is looked up sends nothing.
    _sending = true;
    _submit->setEnabled(false);
    // Every count must read as one: the line would otherwise go with a count the field no longer
    // shows.
    for (const LineWidgets& w : _lineWidgets) {
        if (w.quantity && !NumberEntry::require(w.quantity)) {
            // Each way out before the message is sent must undo both the flag and the disabled
            // button, or the form could not be submitted again.
            _sending = false;
            _submit->setEnabled(true);
            return;
        }
    }
    purchase::EntryForm form;
    form.factorCode = _factorCode->text();
    form.hasCheck = _checkSwitch->isChecked();
    form.checkSerial = _checkSerial->text();
    form.checkPrice = _checkPrice->text();
    form.checkDescription = _checkDescription->text();
    form.dueDisplay = _dueDisplay->text();
    form.dueGregorian = _dueGregorian;
    form.providerText = _provider->text();
    form.updateSerial = _serialUpdaterShown && _serialBox->isChecked();
    // Starts as the picked supplier and may be changed by checkEntry through the pointer. From
    // here on this variable, and not _selectedProviderId, says whose invoice it is.
    qint64 providerId = _selectedProviderId;
    const auto refusal = purchase::checkEntry(form, _lines, _selectedProviderId,
                                              PurchaseStore(_db).getAllStoreProviders(),
                                              _ports.isOnline(this), &providerId);
    if (refusal) {
        _sending = false;
        _submit->setEnabled(true);
        showError(this, refusal->text, refusal->seconds);
        return;
    }
    _submit->setText(QStringLiteral("در حال ارسال..."));
    // What is sent is remembered before sending, so an approval can be compared with it however
    // soon it arrives. The lines are copied because the cards stay editable while the answer is
    // awaited.
    _sentFactorCode = form.factorCode;
    _sentProviderId = providerId;
    _sentLines = _lines;
    // The wait starts before the message goes out, so an approval delivered during invoke finds it
    // running. On time-out the form can be used again, but the _sent values stay, which lets a
    // late approval still be recognised.
    _wait->start([this] {
        _sending = false;
        _submit->setEnabled(true);
        _submit->setText(QStringLiteral("ثبت نهایی فاکتور خرید"));
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    try {
        _ports.busRef().invoke(
            busevent::sendMessage,
            {{"message", purchase::addFactorCheckMessage(form, _lines, providerId)}});
    } catch (...) {
        _wait->end();
        _sending = false;
        // The message failed to go out, so there is nothing to approve: -1 makes
        // _onAddCheckApprove ignore whatever arrives until the next submission.
        _sentProviderId = -1;
        _submit->setEnabled(true);
        _submit->setText(QStringLiteral("ثبت نهایی فاکتور خرید"));
        showError(this, QStringLiteral("خطایی رخ داد، لطفا دوباره تلاش کنید"), 3);
    }
}

void AddNewStoreFactor::_onAddCheckApprove(const QVariantMap& data) {
    // A purchase that comes back after the time-out is still this form's own: it was made.
    if ((!_sending && !_wait->timedOut()) || _sentProviderId < 0)
        return;
    // Code, supplier and lines are all compared with the remembered copies and not with the form,
    // which may have been edited since.
    if (!purchase::isOwnNewPurchase(data, _sentFactorCode, _sentProviderId, _sentLines))
        return;  // another device's purchase
    _wait->end();
    _sending = false;
    showSuccess(this, QStringLiteral("فاکتور خرید با موفقیت ثبت شد"), 3);
    // The caller receives the new purchase's checkId as the result; the back button closes with an
    // empty value instead.
    _ports.close(this, QVariantMap{{"checkId", data.value(QStringLiteral("checkId"))}});
}

// ---- Keys and layout ----

bool AddNewStoreFactor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        // Every key pressed while this screen or one of its fields has the focus goes to the
        // reader's buffer once (the first delivery, to the focused widget).
        QWidget* focus = QApplication::focusWidget();
        if (watched == focus && focus && (focus == this || isAncestorOf(focus))) {
            auto* key = static_cast<QKeyEvent*>(event);
            handleKeyLabel(purchase::keyLabel(key->key(), key->modifiers(), key->text()));
        }
        // Returning false lets the key go on to the focused widget, so a digit typed into a field
        // is both entered there and fed to the reader's buffer.
        return false;
    }
    // Clicks are the tapped widgets' own filters' (purchaseui::onTap): this filter sees every
    // event of the application, and a sheet opened from here would make the application call
    // it again with the same click.
    return QWidget::eventFilter(watched, event);
}

// Pins the button 16 pixels above the bottom with 20 at each side. In a screen of 400 by 800 it is
// 360 wide, starts at y = 800 - 56 - 16 = 728 and ends at 784.
void AddNewStoreFactor::_placeSubmit() {
    const int margin = 20;
    _submit->setGeometry(margin, height() - 56 - 16, width() - 2 * margin, 56);
    _submit->raise();
}

void AddNewStoreFactor::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _placeSubmit();
}

void AddNewStoreFactor::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _placeSubmit();
    // Runs on the next pass of the event loop, when the focus has had a chance to settle. The
    // screen takes it only if no field inside has it, so that a barcode reader works straight away
    // without a click.
    QTimer::singleShot(0, this, [this] {
        if (!QApplication::focusWidget() || !isAncestorOf(QApplication::focusWidget()))
            setFocus();
    });
}

// Returns false only when access is refused, in which case no screen is made and the closed
// callback is not called. A page is pushed if a navigator is found, from the context or else the
// root one; otherwise the screen opens as a sheet, even when a page was asked for.
bool openAddNewStoreFactor(DB& db, QWidget* context, const QString& providerName, qint64 providerId,
                           std::function<void(const QVariant&)> closed, bool asPage) {
    if (!accessgate::allow(context, GatedAction::NewPurchaseInvoice)) {
        return false;
    }
    auto* screen = new AddNewStoreFactor(db, providerName, providerId);
    if (asPage) {
        if (Navigator* navigator = context ? Navigator::of(context) : Navigator::root()) {
            navigator->push(QStringLiteral("AddNewStoreFactor"), screen);
            return true;
        }
    }
    BottomSheetOptions options;
    // The sheet takes 95 percent of the window's height, 950 of 1000 pixels. Without a context or
    // window the default options stand.
    if (context && context->window())
        options.height = context->window()->height() * 0.95;
    customModalBottomSheet(
        context, screen,
        [closed = std::move(closed)](const QVariant& value) {
            if (closed)
                closed(value);
        },
        options);
    return true;
}
