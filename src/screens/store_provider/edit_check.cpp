/*
 * Lets the user change a stored product purchase and sends the edited version to the server over
 * the bus. getData fills the fields from _record and turns its logs into _lines, the working copy
 * that the buttons, boxes, search and scanner change and that submit reads. _lineWidgets holds the
 * cards for the first lines of _lines in the same order; cards are made in batches, so it may be
 * shorter for a while, and code that adds or removes lines must keep the two aligned. After submit
 * the sheet stays busy until _onFinal sees the answer for this purchase or _wait runs out. The
 * stored isPassed, not the switch on screen, decides whether the cheque part is locked.
 */
#include "screens/store_provider/edit_check.h"

#include "components/number_entry.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "components/suggestion_list.h"
#include "db/db.h"
#include "platform/camera_scanner.h"
#include "providers/access_gate.h"
#include "providers/notifier_store_products.h"
#include "services/purchase_invoice.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/digits.h"
#include "db/purchase_store.h"

#include <QCalendar>
#include <cmath>
#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Compared with the product's unit text as it stands: a line with exactly this unit gets a typed
// weight box, any other unit gets plus and minus buttons.
const QString kKilo = QStringLiteral("کیلو");

QToolButton* smallButton(const QString& icon, QWidget* parent, bool danger = false) {
    auto* b = new QToolButton(parent);
    b->setAutoRaise(true);
    b->setMinimumSize(32, 32);
    AppTheme::whenApplied(b, [b, icon, danger](const ThemeColors& c) {
        b->setIcon(materialIcon(icon, IconStyle::Round, 20, danger ? c.danger : c.primary));
    });
    return b;
}

// Fits a name into a suggestion row. Above 35 characters it becomes the five-character " ... "
// followed by the first 25, 30 in all; 31 to 35 characters are cut to 30 with no mark; up to 30
// the name is unchanged.
QString shortName(const QString& name) {
    if (name.size() > 35)
        return QStringLiteral(" ... ") + name.left(25);
    if (name.size() > 30)
        return name.left(30);
    return name;
}

// Gives a whole weight a decimal part, so 2 reads "2.0" while 0.25 stays "0.25". Fifteen
// significant digits keep binary rounding out of sight: 0.1 + 0.2 reads "0.3".
QString realForm(double value) {
    QString t = QString::number(value, 'g', 15);
    if (!t.contains(QLatin1Char('.')))
        t += QStringLiteral(".0");
    return t;
}

}  // namespace

const QStringList& EditCheck::possibleFormats() {
    return CameraScanner::knownFormats();
}

// getData writes into widgets that _build creates, so the order of these two calls is fixed.
EditCheck::EditCheck(DB& db, const StoreCheck& record, PurchasePorts ports, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _ports(ports.completed(db)),
      _record(record),
      _wait(new ServerAnswerWait(this)) {
    setLayoutDirection(Qt::RightToLeft);
    purchaseui::styleScreen(this);
    _subscriptions.push_back(_ports.busRef().on(
        busevent::addCheckFinalMessage, [this](const QVariantMap& d) { _onFinal(d); }, this));
    _build();
    getData();
}

// The port wants a non-const widget, hence the const_cast. Without a notifier the list is empty,
// and the search and the scanner then simply find nothing.
QList<StoreProducts> EditCheck::_heldProducts() const {
    NotifierStoreProducts* held = _ports.products(const_cast<EditCheck*>(this));
    return held ? held->productList() : QList<StoreProducts>();
}

void EditCheck::_build() {
    // At most 800 pixels wide, centred.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* holder = new QWidget(this);
    holder->setMaximumWidth(800);
    holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(16, 10, 16, 10);

    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("ویرایش فاکتور خرید"), holder);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    auto* newProduct = new QPushButton(QStringLiteral("محصول جدید"), holder);
    newProduct->setProperty("variant", QStringLiteral("outlined"));
    newProduct->setStyleSheet(
        QStringLiteral("QPushButton { padding: 6px 14px; min-height: 0px; max-height: 36px; }"));
    AppTheme::whenApplied(newProduct, [newProduct](const ThemeColors& c) {
        newProduct->setIcon(materialIcon(QStringLiteral("add"), IconStyle::Round, 18, c.primary));
    });
    connect(newProduct, &QPushButton::clicked, this, [this] {
        // The callback may run after this sheet is gone, so it goes through a guarded pointer. It
        // does not refresh the search results; the next change of the search text reads the held
        // list again.
        QPointer<EditCheck> self(this);
        _ports.openAddProduct(this, [self](const QVariant&) {
            if (self)
                self->update();
        });
    });
    bar->addWidget(title, 1);
    bar->addWidget(newProduct);
    column->addLayout(bar);

    auto* scroll = new QScrollArea(holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* body = new QVBoxLayout(content);
    body->setContentsMargins(4, 4, 4, 4);
    body->setSpacing(10);
    body->addWidget(_buildSearchSection());
    body->addWidget(_buildProviderSection());
    auto* heading = new QHBoxLayout;
    heading->addWidget(purchaseui::sectionTitle(QStringLiteral("محصولات فاکتور"), content));
    // The chip also serves as the way back to the scrolling content: _syncLines and _appendCard
    // take its parent as the parent of the empty label and the cards. Moving it into another
    // widget would move them too.
    _countChip = new QLabel(content);
    heading->addWidget(_countChip);
    heading->addStretch(1);
    body->addLayout(heading);
    _linesBox = new QVBoxLayout;
    _linesBox->setSpacing(8);
    body->addLayout(_linesBox);
    body->addWidget(_buildCheckDetailsSection());
    body->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    _submit = new QPushButton(QStringLiteral("ویرایش فاکتور"), holder);
    _submit->setObjectName(QStringLiteral("editSubmitButton"));
    _submit->setMinimumHeight(50);
    connect(_submit, &QPushButton::clicked, this, &EditCheck::submit);
    column->addWidget(_submit);
    outer->addStretch(0);
    outer->addWidget(holder, 1);
    outer->addStretch(0);
}

// The search works in two steps. A change of text narrows the held products to _candidates; the
// suggestion list then asks for a count, which fills _shownProducts, and builds its rows by index
// into that list.
QWidget* EditCheck::_buildSearchSection() {
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(row);
    _search->setPlaceholderText(QStringLiteral("جستجو بر اساس نام محصول"));
    _search->setMinimumHeight(42);
    auto* camera = smallButton(QStringLiteral("qr_code_scanner"), row);
    connect(camera, &QToolButton::clicked, this, &EditCheck::scanBarcode);
    h->addWidget(_search, 1);
    h->addWidget(camera);
    // No delay here: the held list is filtered on every change.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        // This handler is connected before the SuggestionList exists, and Qt calls slots in
        // connection order, so _candidates is fresh before anything the list itself connects to
        // the same signal. The handler uses _productSuggestions, so the search text must not be
        // set before that pointer is assigned below.
        _candidates = purchase::candidates(_heldProducts(), text);
        if (_productSuggestions->isOpen())
            _productSuggestions->open();
    });
    _productSuggestions = new SuggestionList(
        _search,
        [this](const QString&) {
            // Row indexes and picks refer to the list filled by the latest call here, so
            // _shownProducts must not be changed anywhere else while the list is open.
            _shownProducts = purchase::suggestions(_candidates, _search->text());
            return int(_shownProducts.size());
        },
        [this](int index) {
            auto* item = new QWidget;
            auto* l = new QHBoxLayout(item);
            l->setContentsMargins(10, 4, 10, 4);
            auto* icon = new QLabel(item);
            icon->setFixedSize(45, 45);
            AppTheme::whenApplied(icon, [icon](const ThemeColors& c) {
                icon->setPixmap(
                    materialIcon(QStringLiteral("image"), IconStyle::Round, 30, c.mutedIcon)
                        .pixmap(30, 30));
            });
            l->addWidget(icon);
            l->addWidget(new QLabel(shortName(_shownProducts.at(index).name), item), 1);
            return item;
        },
        QStringLiteral("محصولی یافت نشد"));
    connect(_productSuggestions, &SuggestionList::picked, this, [this](int i) {
        // Taken as a copy, because closing the list and clearing the search box may refill
        // _shownProducts. value() gives an empty product for an index out of range instead of
        // failing.
        const StoreProducts p = _shownProducts.value(i);
        _productSuggestions->close();
        chooseProduct(p);
    });
    return row;
}

// The supplier box holds free text, while the id is set only when a suggestion is picked or the
// record is loaded. submit therefore passes both on.
QWidget* EditCheck::_buildProviderSection() {
    QFrame* card = purchaseui::card(this);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 10, 14, 10);
    v->addWidget(purchaseui::sectionTitle(QStringLiteral("انتخاب تامین کننده"), card));
    _provider = new QLineEdit(card);
    _provider->setPlaceholderText(QStringLiteral("جستجو نام تامین کننده"));
    _factorCode = new QLineEdit(card);
    _factorCode->setPlaceholderText(QStringLiteral("شماره فاکتور را وارد کنید (اختیاری)"));
    for (QLineEdit* f : {_provider, _factorCode}) {
        f->setMinimumHeight(42);
        v->addWidget(f);
    }
    _providerSuggestions = new SuggestionList(
        _provider,
        [this](const QString&) {
            // Filters the supplier list that getData loaded when the sheet opened; submit reads
            // the suppliers from the database again.
            _shownProviders = purchase::providersMatching(_providers, _provider->text());
            return int(_shownProviders.size());
        },
        [this](int index) {
            const StoreProvider& p = _shownProviders.at(index);
            auto* item = new QWidget;
            auto* l = new QHBoxLayout(item);
            l->setContentsMargins(10, 4, 10, 4);
            l->addWidget(
                new QLabel(p.name.size() > 35 ? p.name.left(35) + QStringLiteral("..") : p.name,
                           item),
                1);
            l->addWidget(new QLabel(QStringLiteral("کد: ") + QString::number(p.id), item));
            return item;
        },
        QStringLiteral("تامین کننده‌ای یافت نشد"));
    connect(_providerSuggestions, &SuggestionList::picked, this, [this](int i) {
        const StoreProvider p = _shownProviders.value(i);
        _providerSuggestions->close();
        chooseProvider(p);
    });
    return card;
}

QWidget* EditCheck::_buildCheckDetailsSection() {
    QFrame* card = purchaseui::card(this);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(14, 10, 14, 10);
    auto* head = new QHBoxLayout;
    head->addWidget(purchaseui::sectionTitle(QStringLiteral("اطلاعات چک یا بدهی"), card), 1);
    _checkSwitch = new QCheckBox(card);
    _checkSwitch->setObjectName(QStringLiteral("checkSwitch"));
    // The switch follows the user only through flipCheckSwitch (a paid purchase refuses).
    _checkSwitch->installEventFilter(this);
    head->addWidget(_checkSwitch);
    v->addLayout(head);
    _checkFields = new QWidget(card);
    auto* f = new QVBoxLayout(_checkFields);
    f->setContentsMargins(0, 0, 0, 0);
    _checkSerial = new QLineEdit(_checkFields);
    _checkSerial->setPlaceholderText(QStringLiteral("شماره سریال چک"));
    _checkPrice = purchaseui::moneyField(QStringLiteral("مبلغ چک"), _checkFields);
    _dueDisplay = new QLineEdit(_checkFields);
    _dueDisplay->setPlaceholderText(QStringLiteral("تاریخ پاس شدن چک"));
    // Read-only, so nothing typed gets in: the text comes from the record or from the date picker,
    // which eventFilter opens.
    _dueDisplay->setReadOnly(true);
    _dueDisplay->installEventFilter(this);
    _checkDescription = new QLineEdit(_checkFields);
    _checkDescription->setPlaceholderText(QStringLiteral("توضیحات مختصری در مورد چک وارد کنید"));
    _checkDescription->setMaxLength(100);
    for (QLineEdit* e : {_checkSerial, _checkPrice, _dueDisplay, _checkDescription}) {
        e->setMinimumHeight(40);
        f->addWidget(e);
    }
    v->addWidget(_checkFields);
    return card;
}

// Fills the form from _record. The lines and the switch are set first, because _rebuildLines and
// _refreshCheckFields at the end only draw what they find.
void EditCheck::getData() {
    _chosenProviderId = _record.storeProviderId;
    if (_record.storeProviderId != 0) {
        // If the supplier is no longer in the database the box stays empty, though
        // _chosenProviderId keeps the stored id.
        if (const auto provider = PurchaseStore(_db).getStoreProviderById(_record.storeProviderId))
            _provider->setText(provider->name);
    }
    _lines = purchase::editLines(_record.allLogs).lines;
    _factorCode->setText(_record.factorCode);
    QString due = _record.date;
    // Brings a stored date to the form setDueDate builds, so "1403-5-9" becomes "1403/5/9".
    due.replace(QLatin1Char('-'), QLatin1Char('/'));
    if (_record.isPassed != StoreCheck::kNone) {
        // setChecked bypasses the event filter, so the switch can be turned on here even for a
        // paid purchase, which flipCheckSwitch would refuse.
        _checkSwitch->setChecked(true);
        _checkSerial->setText(_record.code);
        _checkPrice->setText(QString::number(_record.price));
        _dueDisplay->setText(due);
        _checkDescription->setText(_record.description);
    }
    _dueJalali = due;
    _providers = PurchaseStore(_db).getAllStoreProviders();
    _rebuildLines();
    _refreshCheckFields();
}

// The two settings have different sources: visibility follows the switch as it stands now, while
// editing depends on the stored state, so a paid purchase shows its cheque fields but locks them.
void EditCheck::_refreshCheckFields() {
    const bool paid = _record.isPassed == StoreCheck::kPaid;
    _checkFields->setVisible(_checkSwitch->isChecked());
    for (QLineEdit* e : {_checkSerial, _checkPrice, _dueDisplay, _checkDescription})
        e->setEnabled(!paid);
}

int EditCheck::_lineOfCard(QObject* sender) const {
    QObject* card = sender ? sender->property("lineCard").value<QObject*>() : nullptr;
    for (size_t i = 0; i < _lineWidgets.size(); ++i) {
        if (_lineWidgets[i].card == card)
            return int(i);
    }
    return -1;
}

// Null for a line whose card is not made yet and for one counted by pieces. A negative index
// becomes a huge size_t and fails the same test.
QLineEdit* EditCheck::quantityBox(int line) const {
    return size_t(line) < _lineWidgets.size() ? _lineWidgets[size_t(line)].quantity : nullptr;
}

// Cards are made a batch at a time: the sheet shows at once, a long purchase's remaining cards
// follow on the next turns of the event loop.
void EditCheck::_rebuildLines() {
    for (const LineWidgets& w : _lineWidgets) w.card->deleteLater();
    _lineWidgets.clear();
    // Batches still queued from an earlier rebuild carry the old number and stop at once; without
    // this two chains would both be adding cards.
    ++_generation;
    _syncLines();
    _buildMoreCards(_generation);
}

void EditCheck::_buildMoreCards(int generation) {
    if (generation != _generation)
        return;
    // Counts from the cards that exist now, so lines added or deleted between two passes are taken
    // into account. If kCardBatch were 10, a purchase of 25 lines would reach 10, 20 and then 25
    // cards.
    const size_t until = std::min(size_t(_lines.size()), _lineWidgets.size() + kCardBatch);
    while (_lineWidgets.size() < until) _appendCard(int(_lineWidgets.size()));
    // Passing this as context makes Qt drop the call if the sheet is destroyed first.
    if (_lineWidgets.size() < size_t(_lines.size()))
        QTimer::singleShot(0, this, [this, generation] { _buildMoreCards(generation); });
}

// Brings the count chip and the empty notice in line with _lines, and has to follow every change
// in the number of lines. The notice is made once, on the first call, and from then on only shown
// or hidden.
void EditCheck::_syncLines() {
    _countChip->setText(QString::number(_lines.size()) + QStringLiteral(" قلم"));
    if (!_emptyLabel) {
        _emptyLabel =
            new QLabel(QStringLiteral("محصولی در فاکتور ثبت نشده است"), _countChip->parentWidget());
        _linesBox->addWidget(_emptyLabel, 0, Qt::AlignHCenter);
    }
    _emptyLabel->setVisible(_lines.isEmpty());
}

// Makes the card for line i and pushes it at the end of _lineWidgets, so i must equal the number
// of cards already there; any other value would pair cards with the wrong lines.
void EditCheck::_appendCard(int i) {
    QWidget* content = _countChip->parentWidget();
    const ProductCheckModel& line = _lines.at(i);
    QFrame* card = purchaseui::card(content);
    LineWidgets w;
    w.card = card;
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(12, 8, 12, 8);
    auto* top = new QHBoxLayout;
    auto* info = new QVBoxLayout;
    auto* name = purchaseui::boldLabel(line.productName, card);
    info->addWidget(name);
    // Whole stock is written without decimals, 12.0 as "12", and a fraction as it is, 2.5 as
    // "2.5".
    const QString stock = line.productCount == std::floor(line.productCount)
                              ? QString::number(qint64(line.productCount))
                              : QString::number(line.productCount, 'g', 15);
    info->addWidget(new QLabel(
        QStringLiteral("موجودی انبار: ") + stock + QLatin1Char(' ') + line.productUnit, card));
    auto* remove = smallButton(QStringLiteral("delete"), card, true);
    remove->setProperty("lineCard", QVariant::fromValue<QObject*>(card));
    connect(remove, &QToolButton::clicked, this, [this] { pressDelete(_lineOfCard(sender())); });
    top->addLayout(info, 1);
    top->addWidget(remove);
    v->addLayout(top);
    auto* row = new QHBoxLayout;
    if (line.productUnit == kKilo) {
        row->addWidget(new QLabel(QStringLiteral("مقدار (کیلو):"), card));
        w.quantity = new QLineEdit(card);
        w.quantity->setPlaceholderText(QStringLiteral("0"));
        // Kilos to the gram, bounded; letters, signs and 20-digit pastes are refused as typed.
        NumberEntry::attach(w.quantity, numberentry::weight());
        // A zero weight leaves the box empty so that its hint shows. setText does not emit
        // textEdited, so filling the box does not write back to the line.
        w.quantity->setText(line.count != 0.0 ? realForm(line.count) : QString());
        w.quantity->setProperty("lineCard", QVariant::fromValue<QObject*>(card));
        connect(w.quantity, &QLineEdit::textEdited, this, [this](const QString& text) {
            const int li = _lineOfCard(sender());
            if (li < 0)
                return;
            // Text that does not read as a quantity leaves the last good count in the line; submit
            // checks the box again before sending.
            if (const auto count = purchase::readQuantity(text))
                _lines[li].count = *count;
        });
        row->addWidget(w.quantity);
    } else {
        auto* plus = smallButton(QStringLiteral("add"), card);
        auto* minus = smallButton(QStringLiteral("remove"), card);
        w.count = new QLabel(card);
        w.count->setMinimumWidth(40);
        w.count->setAlignment(Qt::AlignCenter);
        for (QObject* o : std::initializer_list<QObject*>{plus, minus})
            o->setProperty("lineCard", QVariant::fromValue<QObject*>(card));
        connect(plus, &QToolButton::clicked, this, [this] { pressPlus(_lineOfCard(sender())); });
        connect(minus, &QToolButton::clicked, this, [this] { pressMinus(_lineOfCard(sender())); });
        row->addWidget(plus);
        row->addWidget(w.count);
        row->addWidget(minus);
    }
    QLineEdit* buy = purchaseui::moneyField(QStringLiteral("قیمت خرید"), card);
    QLineEdit* sale = purchaseui::moneyField(QStringLiteral("قیمت فروش"), card);
    // Both prices are filled before their textChanged handlers are connected below, so showing the
    // stored prices does not write them back into the line.
    buy->setText(purchaseui::moneyStart(line.productionPrice));
    sale->setText(purchaseui::moneyStart(line.salePrice));
    // A filled box hides its hint: each box keeps its caption above it.
    for (const auto& [e, caption] : {std::pair{buy, QStringLiteral("قیمت خرید (تومان)")},
                                     std::pair{sale, QStringLiteral("قیمت فروش (تومان)")}}) {
        e->setAlignment(Qt::AlignCenter);
        e->setProperty("lineCard", QVariant::fromValue<QObject*>(card));
        auto* captioned = new QVBoxLayout;
        captioned->addWidget(purchaseui::mutedLabel(caption, card));
        captioned->addWidget(e);
        row->addLayout(captioned, 1);
    }
    connect(buy, &QLineEdit::textChanged, this, [this, buy] {
        const int li = _lineOfCard(sender());
        // Looked up at each change, since the line may have moved since the card was made; a card
        // that has been removed gives -1 and is ignored.
        if (li >= 0)
            _lines[li].productionPrice = purchaseui::moneyValue(buy);
    });
    connect(sale, &QLineEdit::textChanged, this, [this, sale] {
        const int li = _lineOfCard(sender());
        if (li >= 0)
            _lines[li].salePrice = purchaseui::moneyValue(sale);
    });
    v->addLayout(row);
    // Must come before _refreshLine, which ignores an index without a card and would leave the
    // count label blank.
    _lineWidgets.push_back(w);
    _linesBox->addWidget(card);
    _refreshLine(i);
}

// A line without a card is skipped: _appendCard calls this again once the card exists. Weight
// lines have no count label, so for them nothing happens.
void EditCheck::_refreshLine(int index) {
    if (index < 0 || size_t(index) >= _lineWidgets.size())
        return;
    const LineWidgets& w = _lineWidgets[size_t(index)];
    if (w.count)
        w.count->setText(purchase::countLabel(_lines.at(index).count));
}

// Appends the line only; the caller follows with _cardForNewLine. productCount is the stock in the
// store, whereas count is the quantity bought, which starts at zero for the user to fill in.
void EditCheck::_addLine(const StoreProducts& product, qint64 newSerial) {
    ProductCheckModel line;
    line.productId = product.id;
    line.productName = product.name;
    line.productUnit = product.unit;
    line.productCount = product.count;
    line.kID = product.kID;
    line.salePrice = product.price;
    line.productionPrice = product.productionPrice;
    line.pastSalePrice = product.pastPrice;
    line.pastProductionPrice = product.pastProductionPrice;
    line.count = 0.0;
    line.finalPrice = 0;
    line.newSerial = newSerial;
    line.inputText = QStringLiteral("0");
    _lines.append(line);
}

void EditCheck::_cardForNewLine() {
    // Made now when every earlier card is made; otherwise the batches reach it.
    if (_lineWidgets.size() + 1 == size_t(_lines.size()))
        _appendCard(int(_lines.size()) - 1);
    _syncLines();
}

// A product already in the purchase is not added twice; the search text is then left as it was.
void EditCheck::chooseProduct(const StoreProducts& product) {
    for (const ProductCheckModel& line : std::as_const(_lines)) {
        if (line.productId == product.id)
            return;
    }
    _addLine(product, purchase::serialNumber(product.kID));
    _search->clear();
    _cardForNewLine();
}

// Typing over the name afterwards does not reset the id. submit hands text and id to checkEdit
// together with a place for the id to be sent.
void EditCheck::chooseProvider(const StoreProvider& provider) {
    _chosenProviderId = provider.id;
    _provider->setText(provider.name);
}

// The scan answers through a callback, possibly after the sheet has closed, hence the guarded
// pointer. Any outcome other than a barcode with text ends quietly, as does a code that matches no
// product.
void EditCheck::scanBarcode() {
    QPointer<EditCheck> self(this);
    cameraScanner().scan(possibleFormats(), -1, [self](const CameraScanner::Outcome& outcome) {
        if (!self || outcome.kind != CameraScanner::Outcome::Kind::Barcode ||
            outcome.text.isEmpty())
            return;
        const QString code = outcome.text;
        for (const ProductCheckModel& line : std::as_const(self->_lines)) {
            if (line.kID == code) {
                showError(self,
                          QStringLiteral(
                              "محصول در این فاکتور موجود می‌باشد"),
                          3);
                return;
            }
        }
        // The product whose serial is exactly the code, from the held list or the database.
        const auto product = purchase::findByKid(self->_heldProducts(), code);
        if (!product)
            return;
        // The test above compares codes, this one product ids: it catches a product whose line
        // carries a different code from the one scanned.
        for (const ProductCheckModel& line : std::as_const(self->_lines)) {
            if (line.productId == product->id)
                return;
        }
        self->_addLine(*product, purchase::serialNumber(code));
        self->_search->clear();
        self->_cardForNewLine();
    });
}

// The buttons pass the result of _lineOfCard directly, so -1 can arrive here and is turned away by
// the range test, as in pressMinus and pressDelete.
void EditCheck::pressPlus(int line) {
    if (line < 0 || line >= _lines.size())
        return;
    _lines[line].count += 1.0;
    _refreshLine(line);
}

void EditCheck::pressMinus(int line) {
    if (line < 0 || line >= _lines.size())
        return;
    // Steps down only from 1 or more, so the count does not go below zero: 1 becomes 0, while 0.5
    // stays. A line at zero remains until it is deleted.
    if (_lines[line].count >= 1.0)
        _lines[line].count -= 1.0;
    _refreshLine(line);
}

void EditCheck::pressDelete(int line) {
    if (line < 0 || line >= _lines.size())
        return;
    // Copied first, because the pressed line itself disappears during the loop.
    const qint64 id = _lines.at(line).productId;
    for (int i = int(_lines.size()) - 1; i >= 0; --i) {
        if (_lines.at(i).productId != id)
            continue;
        _lines.removeAt(i);
        if (size_t(i) < _lineWidgets.size()) {
            // The click that led here comes from a button on this very card, so the card may only
            // be destroyed after the handler has returned. Lines beyond the cards made so far have
            // nothing to remove.
            _lineWidgets[size_t(i)].card->deleteLater();
            _lineWidgets.erase(_lineWidgets.begin() + i);
        }
    }
    _syncLines();
}

// Changes the working line alone; the price boxes on its card are not rewritten.
void EditCheck::setLinePrices(int line, qint64 buy, qint64 sale) {
    if (line < 0 || line >= _lines.size())
        return;
    _lines[line].productionPrice = buy;
    _lines[line].salePrice = sale;
}

// The one way for the user to move the switch. Turning it off hides the cheque fields but leaves
// their text, so turning it on again brings the entries back.
void EditCheck::flipCheckSwitch(bool on) {
    if (_record.isPassed == StoreCheck::kPaid) {
        showError(this,
                  QStringLiteral(
                      "تغییر وضعیت چک‌های پرداخت شده ممکن نیست"),
                  3);
        return;
    }
    _checkSwitch->setChecked(on);
    _refreshCheckFields();
}

// Turns the picked date into the Jalali text that is shown and sent, without leading zeros: 20
// March 2024 becomes "1403/1/1". An invalid date leaves the previous one in place.
void EditCheck::setDueDate(const QDate& gregorian) {
    if (!gregorian.isValid())
        return;
    const auto ymd = QCalendar(QCalendar::System::Jalali).partsFromDate(gregorian);
    _dueJalali = QStringLiteral("%1/%2/%3").arg(ymd.year).arg(ymd.month).arg(ymd.day);
    _dueDisplay->setText(_dueJalali);
}

bool EditCheck::eventFilter(QObject* watched, QEvent* event) {
    // The switch moves only through flipCheckSwitch, which refuses on a paid purchase.
    if (watched == _checkSwitch) {
        switch (event->type()) {
            // Presses are swallowed so that the checkbox does not toggle by itself, and the
            // release does the flip. A double click brings two releases and so ends where it
            // began.
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
                return true;
            case QEvent::MouseButtonRelease:
                flipCheckSwitch(!_checkSwitch->isChecked());
                return true;
            case QEvent::KeyPress:
            case QEvent::KeyRelease: {
                const int key = static_cast<QKeyEvent*>(event)->key();
                // Other keys go through to the checkbox, so Tab still moves the focus. For Space
                // and Select the press flips and the release is swallowed, otherwise the checkbox
                // would act on it as well.
                if (key != Qt::Key_Space && key != Qt::Key_Select)
                    return false;
                if (event->type() == QEvent::KeyPress)
                    flipCheckSwitch(!_checkSwitch->isChecked());
                return true;
            }
            default:
                break;
        }
    }
    // An event filter sees the event before the widget does, so the paid state is tested here even
    // though the box is also disabled.
    if (watched == _dueDisplay && event->type() == QEvent::MouseButtonRelease &&
        _record.isPassed != StoreCheck::kPaid) {
        QPointer<EditCheck> self(this);
        _ports.pickDate(this, [self](std::optional<QDate> date) {
            if (self && date)
                self->setDueDate(*date);
        });
    }
    return QWidget::eventFilter(watched, event);
}

// The checks that can simply return come before _sending is set; after that, each exit that sends
// nothing has to call idle, or the button would stay disabled.
void EditCheck::submit() {
    // The right is asked again at the submit: it may have been turned off since the sheet opened.
    if (_sending || !accessgate::allow(this, GatedAction::PurchaseEditSubmit))
        return;
    if (purchaseui::anyHeldOutside(this, _checkSwitch->isChecked() ? nullptr : _checkFields))
        return;
    // A weight that does not read stops the edit at its field: the line would otherwise go
    // with a count the field no longer shows.
    for (const LineWidgets& w : _lineWidgets) {
        // Only weight lines have this box; for lines counted by pieces the pointer is null and the
        // check is skipped.
        if (w.quantity && !NumberEntry::require(w.quantity))
            return;
    }
    _sending = true;  // busy before the supplier look-up: a second press sends nothing
    _submit->setEnabled(false);
    purchase::EditForm form;
    form.checkId = _record.id;
    form.isPassed = _record.isPassed;
    form.factorCode = _factorCode->text();
    // Sent beside the stored isPassed above: one is the switch as the user left it, the other the
    // state the purchase had when it was opened.
    form.hasCheck = _checkSwitch->isChecked();
    form.checkSerial = _checkSerial->text();
    form.checkPrice = _checkPrice->text();
    form.checkDescription = _checkDescription->text();
    form.dueJalali = _dueJalali;
    form.providerText = _provider->text();
    // Starts as the chosen supplier and goes to checkEdit by address, so the check can replace it;
    // the message below is built with the resulting id, not with _chosenProviderId.
    qint64 providerId = _chosenProviderId;
    const auto refusal = purchase::checkEdit(form, _lines, _chosenProviderId,
                                             PurchaseStore(_db).getAllStoreProviders(),
                                             _ports.isOnline(this), &providerId);
    // Undoes the busy state for a refusal, a message that could not be built, a timeout and a
    // failed send. The wait takes a copy, since this local is gone by the time a timeout fires.
    auto idle = [this] {
        _sending = false;
        _submit->setEnabled(true);
        _submit->setText(QStringLiteral("ویرایش فاکتور"));
    };
    if (refusal) {
        idle();
        showError(this, refusal->text, refusal->seconds);
        return;
    }
    const auto message = purchase::editFactorCheckMessage(form, _lines, providerId);
    if (!message) {
        idle();
        showError(this, QStringLiteral("خطا در پردازش اطلاعات تاریخ"), 3);
        return;
    }
    _submit->setText(QStringLiteral("در حال ارسال..."));
    // Begun before the send, so that an answer handled during invoke finds the wait running. When
    // the send succeeds, the sheet stays busy after this method returns.
    _wait->start([this, idle] {
        idle();
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    try {
        _ports.busRef().invoke(busevent::sendMessage, {{"message", *message}});
    } catch (...) {
        // Without this the timeout would later report a second error for an edit that was never
        // sent.
        _wait->end();
        idle();
        showError(this, QStringLiteral("خطا در پردازش اطلاعات تاریخ"), 3);
    }
}

// _sending is not consulted, so an answer that comes after the timeout still closes the sheet. The
// wait is ended first to keep its error from appearing over a successful edit.
void EditCheck::_onFinal(const QVariantMap& data) {
    // Only the edit of this purchase closes the sheet; a new purchase on any device does not.
    if (!purchase::namesCheck(data, _record.id))
        return;
    _wait->end();
    _sending = false;
    showSuccess(this, QStringLiteral("فاکتور ویرایش شد"), 3);
    _ports.close(this, QVariant());
}

// The sheet takes 0.9 of the window's height, 720 for a window 800 high; without a context the
// height in the options keeps its default.
void openEditCheck(DB& db, QWidget* context, const StoreCheck& record) {
    BottomSheetOptions options;
    if (context && context->window())
        options.height = context->window()->height() * 0.9;
    customModalBottomSheet(context, new EditCheck(db, record), {}, options);
}
