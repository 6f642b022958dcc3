/*
 * Builds the scrolling invoice column (product search, cart, customer card, discount and payment,
 * summary) and keeps it in step with the shared SearchedBarcodeState. What the user types or ticks
 * goes to the state through its setters, and refresh() reads the cart lines and figures back from
 * it, so the widgets hold no invoice data of their own. Typing in the search field starts a timer,
 * which leads to runSearchNow(), the hit list over the window, and chooseHit(), which hands the
 * product to the state. Line cards are reused: _cards and _cardIds run in parallel, one entry per
 * shown line, and must change together.
 */
#include "screens/invoice/counter/invoice_panel.h"

#include "components/number_entry.h"
#include "services/cart.h"

#include <QAction>

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "constants.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/lay_out_now.h"
#include "screens/invoice/counter/wrapped_label.h"
#include "services/searched_barcode_state.h"
#include "screens/invoice/counter/all_product_for_order.h"
#include "screens/invoice/counter/customer_card.h"
#include "components/custom_modal_bottom_sheet.h"
#include <QToolButton>
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/bidi_text.h"
#include "util/money_text.h"
#include "util/number_to_words.h"

namespace {

QLabel* label(const QString& text, QWidget* parent, const QString& name = QString()) {
    auto* l = new WrappedLabel(text, parent);
    if (!name.isEmpty()) {
        l->setObjectName(name);
    }
    return l;
}

// A row of the summary: its title at the start, its value at the end.
QLabel* summaryRow(QVBoxLayout* body, const QString& title, const QString& name, QWidget* parent,
                   QLabel** titleLabel = nullptr) {
    auto* row = new QHBoxLayout;
    auto* t = new QLabel(title, parent);
    auto* value = new QLabel(parent);
    value->setObjectName(name);
    value->setStyleSheet(QStringLiteral("font-weight: bold;"));
    row->addWidget(t);
    row->addStretch(1);
    row->addWidget(value);
    body->addLayout(row);
    // A layout row cannot be hidden as one piece, so a caller that hides the row needs the title
    // label as well as the returned value label.
    if (titleLabel) {
        *titleLabel = t;
    }
    return value;
}

// Writes only on a difference, because setText() sends the cursor to the end and drops the
// selection and undo history. It emits textChanged but not textEdited, so a refresh does not feed
// its own text back into the state.
void setTextKeepingTyping(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        const int cursor = field->cursorPosition();
        field->setText(text);
        // The new text may be shorter: with the cursor at 5 and a text of 3 characters, it lands
        // at 3.
        field->setCursorPosition(std::min<int>(cursor, int(text.size())));
    }
}

}  // namespace

// Creates every widget before the closing refresh(), which uses them without null checks. User
// input is taken from textEdited and clicked, signals that setText() and setChecked() do not emit,
// so showing the state never counts as an edit.
InvoicePanel::InvoicePanel(DB& db, SearchedBarcodeState& state, QWidget* parent)
    : QScrollArea(parent), _db(db), _state(state) {
    setObjectName(QStringLiteral("invoicePanel"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const ThemeColors& c = AppTheme::current().colors;

    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("invoicePanelContent"));
    // Set once here for every line card below. Selecting by object name keeps the border off the
    // labels and fields inside a card.
    content->setStyleSheet(
        QStringLiteral("#invoiceLineCard { background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(cssColor(c.surface), cssColor(c.divider)));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(12);

    // 1. The entry row: the product search over the whole catalogue.
    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("productSearchField"));
    _search->setPlaceholderText(QStringLiteral("جستجوی کالا (F6 / Ctrl+F)..."));
    _search->setToolTip(
        QStringLiteral("جستجوی کالا بر اساس نام یا بارکد (کلید میانبر: F6 یا Ctrl+F)"));
    _search->addAction(materialIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _micAction =
        _search->addAction(materialIcon(QStringLiteral("mic"), IconStyle::Round, 24, c.primary),
                           QLineEdit::TrailingPosition);
    _micAction->setObjectName(QStringLiteral("voiceEntry"));
    connect(_micAction, &QAction::triggered, this, &InvoicePanel::voiceRequested);
    // eventFilter() handles the field's Escape, Enter and mouse press.
    _search->installEventFilter(this);
    auto* entryRow = new QHBoxLayout;
    entryRow->addWidget(_search, 1);
    // The catalogue picker: several products at once.
    _pickerButton = new QToolButton(content);
    _pickerButton->setObjectName(QStringLiteral("pickerButton"));
    _pickerButton->setToolTip(QStringLiteral("انتخاب از فهرست کالاها"));
    _pickerButton->setIcon(materialIcon(QStringLiteral("inventory_2"), IconStyle::Outlined, 24));
    _pickerButton->setAutoRaise(true);
    connect(_pickerButton, &QToolButton::clicked, this, &InvoicePanel::openPicker);
    entryRow->addWidget(_pickerButton);
    column->addLayout(entryRow);
    // Each start() begins the 250 ms again, so only a pause triggers the search: keys at 0, 100
    // and 200 ms give one search at about 450 ms.
    _productSearchDebounce.setSingleShot(true);
    _productSearchDebounce.setInterval(250);
    connect(&_productSearchDebounce, &QTimer::timeout, this, &InvoicePanel::runSearchNow);
    connect(&_state, &SearchedBarcodeState::suggestionsClosed, this, [this] {
        // The timer is stopped too; otherwise a search still waiting would open the list again
        // just after it was closed.
        _productSearchDebounce.stop();
        _productSearchResults.clear();
        _removeOverlay();
    });
    // Two characters or fewer drop the old hits at once, and the third starts a search. Text set
    // from code, as in chooseHit(), does not come through here.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (text.size() > 2) {
            _productSearchDebounce.start();
        } else {
            _productSearchDebounce.stop();
            _productSearchResults.clear();
            _removeOverlay();
        }
    });

    // 2. The cart card.
    QVBoxLayout* cartBody = nullptr;
    // An empty title, because this card gets its own header row with the count badge.
    column->addWidget(_card(QString(), &cartBody));
    auto* header = new QHBoxLayout;
    // Created under content, but adding the header row to cartBody moves it to the cart card.
    _countBadge = label(QString(), content, QStringLiteral("cartCountBadge"));
    _countBadge->setWordWrap(false);
    _countBadge->setStyleSheet(
        QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 2px 10px;")
            .arg(cssColor(c.primary), cssColor(c.onPrimary)));
    _cartTitle = label(QString(), content, QStringLiteral("cartTitle"));
    _cartTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    header->addWidget(_cartTitle, 1);
    header->addWidget(_countBadge);
    cartBody->addLayout(header);
    _emptyNote = new QWidget(content);
    _emptyNote->setObjectName(QStringLiteral("emptyCartNote"));
    auto* emptyLayout = new QVBoxLayout(_emptyNote);
    auto* basket = new QLabel(_emptyNote);
    basket->setPixmap(
        materialPixmap(QStringLiteral("shopping_basket"), IconStyle::Outlined, 48, c.bodyMedium));
    basket->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(basket);
    auto* empty1 = label(QStringLiteral("سبد خرید شما در حال حاضر خالی است"), _emptyNote);
    empty1->setAlignment(Qt::AlignCenter);
    auto* empty2 = label(
        QStringLiteral(
            "با اسکن بارکد، جستجو یا انتخاب از کاتالوگ بالا، محصولات را به فاکتور اضافه کنید."),
        _emptyNote);
    empty2->setAlignment(Qt::AlignCenter);
    emptyLayout->addWidget(empty1);
    emptyLayout->addWidget(empty2);
    cartBody->addWidget(_emptyNote);
    // The line cards have a layout of their own, so _rebuildLines() can append at its end and stay
    // below the header and the empty note.
    _linesBox = new QVBoxLayout;
    _linesBox->setSpacing(8);
    cartBody->addLayout(_linesBox);

    // The cards under the cart move down with every line added. Held in one opaque widget, a
    // move is copied on screen instead of painting the three cards again.
    auto* lowerCards = new QWidget(content);
    _lowerCards = lowerCards;
    lowerCards->setObjectName(QStringLiteral("invoicePanelLowerCards"));
    lowerCards->setAutoFillBackground(true);
    auto* lower = new QVBoxLayout(lowerCards);
    lower->setContentsMargins(0, 0, 0, 0);
    // The same gap as in the column, so the cards held in this widget look like direct members of
    // it.
    lower->setSpacing(column->spacing());
    column->addWidget(lowerCards);

    // 3. The customer: search, choice and club discount.
    _customerCard = new CustomerCard(_db, _state, content);
    // Both fields belong to the customer card. They are kept here because _refreshFigures() writes
    // their text and read-only state along with the other fields.
    _phoneField = _customerCard->phoneField();
    _nameField = _customerCard->nameField();
    lower->addWidget(_customerCard);

    // 4. Discount and payment.
    QVBoxLayout* payBody = nullptr;
    lower->addWidget(_card(QStringLiteral("تنظیمات تخفیف و نوع پرداخت"), &payBody));
    auto* offRow = new QHBoxLayout;
    offRow->addWidget(label(QStringLiteral("تخفیف فاکتور (تومان)"), content));
    _offField = new QLineEdit(content);
    _offField->setObjectName(QStringLiteral("offField"));
    // Must come before the NumberEntry::of() call on this field further down, which looks up what
    // is attached here.
    NumberEntry::attach(_offField, numberentry::toman(false));
    offRow->addWidget(_offField, 1);
    payBody->addLayout(offRow);
    _offWords = label(QString(), content, QStringLiteral("offWords"));
    payBody->addWidget(_offWords);
    auto* divider = new QFrame(content);
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.divider)));
    payBody->addWidget(divider);
    auto* creditRow = new QHBoxLayout;
    creditRow->addWidget(label(QStringLiteral("پرداخت نسیه (اعتباری)"), content));
    creditRow->addStretch(1);
    _credit = new QCheckBox(content);
    _credit->setObjectName(QStringLiteral("creditSwitch"));
    creditRow->addWidget(_credit);
    payBody->addLayout(creditRow);
    // Everything that concerns credit sits in one widget, so a single setVisible() shows or hides
    // it with the switch.
    _creditBox = new QWidget(content);
    auto* creditLayout = new QVBoxLayout(_creditBox);
    creditLayout->setContentsMargins(0, 0, 0, 0);
    creditLayout->addWidget(label(
        QStringLiteral(
            "در صورتی که بخشی از فاکتور نقدی پرداخت میشود، مبلغ را وارد کنید. در غیر این صورت فیلد را خالی بگذارید."),
        _creditBox));
    _cashField = new QLineEdit(_creditBox);
    _cashField->setObjectName(QStringLiteral("cashPaidField"));
    _cashField->setPlaceholderText(QStringLiteral("مبلغ پرداخت نقدی (تومان)"));
    NumberEntry::attach(_cashField, numberentry::toman(false));
    creditLayout->addWidget(_cashField);
    _cashWords = label(QString(), _creditBox, QStringLiteral("cashWords"));
    _remainingWords = label(QString(), _creditBox, QStringLiteral("remainingWords"));
    creditLayout->addWidget(_cashWords);
    creditLayout->addWidget(_remainingWords);
    payBody->addWidget(_creditBox);
    connect(_offField, &QLineEdit::textEdited, this,
            [this](const QString& text) { _state.setOffText(text); });
    // Above what is left to pay the cash part shows 0, not what was typed: the state holds it
    // like a refusal. The fields' holds are the invoice's; the fields show them.
    connect(_cashField, &QLineEdit::textEdited, this,
            [this](const QString& text) { _state.setCashPaidText(text); });
    connect(NumberEntry::of(_offField), &NumberEntry::holdChanged, this,
            [this](const std::optional<QString>& message) { _state.setOffHold(message); });
    connect(NumberEntry::of(_cashField), &NumberEntry::holdChanged, this,
            [this](const std::optional<QString>& message) { _state.setCashHold(message); });
    // Uses clicked, not toggled: setChecked() in _refreshFigures() emits toggled, and the shown
    // value would be sent back to the state as a choice.
    connect(_credit, &QCheckBox::clicked, this, [this](bool on) { _state.setHasDept(on); });

    // 5. The summary.
    QVBoxLayout* sumBody = nullptr;
    lower->addWidget(_card(QStringLiteral("خلاصه سفارش و فاکتور نهایی"), &sumBody));
    _totalCount = summaryRow(sumBody, QStringLiteral("تعداد کل اقلام:"),
                             QStringLiteral("summaryCount"), content);
    _total = summaryRow(sumBody, QStringLiteral("جمع کل فاکتور:"), QStringLiteral("summaryTotal"),
                        content);
    _totalWords = label(QString(), content, QStringLiteral("summaryTotalWords"));
    sumBody->addWidget(_totalWords);
    _offSummary = summaryRow(sumBody, QStringLiteral("تخفیف کلی فاکتور:"),
                             QStringLiteral("summaryOff"), content);
    // The title label is kept as well, because this row disappears when there is no club discount.
    _clubSummary = summaryRow(sumBody, QStringLiteral("تخفیف قرعه کشی:"),
                              QStringLiteral("summaryClub"), content, &_clubRowLabel);
    auto* payFrame = new QFrame(content);
    payFrame->setObjectName(QStringLiteral("payableFrame"));
    payFrame->setStyleSheet(QStringLiteral("#payableFrame { border: 2px solid %1; "
                                           "border-radius: 12px; }")
                                .arg(cssColor(c.primary)));
    auto* payLayout = new QVBoxLayout(payFrame);
    _payable = summaryRow(payLayout, QStringLiteral("مبلغ قابل پرداخت:"),
                          QStringLiteral("summaryPayable"), payFrame);
    // Replaces the whole style sheet that summaryRow() set, so bold has to be given again.
    _payable->setStyleSheet(
        QStringLiteral("font-weight: bold; font-size: 16px; color: %1;").arg(cssColor(c.primary)));
    _payableWords = label(QString(), payFrame, QStringLiteral("summaryPayableWords"));
    payLayout->addWidget(_payableWords);
    sumBody->addWidget(payFrame);

    // Takes the spare height when the view is taller than the cards, which would otherwise be
    // stretched apart.
    column->addStretch(1);
    setWidget(content);
    refresh();
}

// Returns a frame without a parent; the caller has to put it in a layout, which gives it an owner.
// The layout returned through body belongs to the frame, and body must not be null.
QWidget* InvoicePanel::_card(const QString& title, QVBoxLayout** body) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("panelCard"));
    card->setStyleSheet(QStringLiteral("#panelCard { background: %1; border: 1px solid %2; "
                                       "border-radius: 16px; }")
                            .arg(cssColor(c.surface), cssColor(c.divider)));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(8);
    if (!title.isEmpty()) {
        auto* t = new QLabel(title, card);
        t->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(cssColor(c.title)));
        layout->addWidget(t);
    }
    *body = layout;
    return card;
}

// Brings everything shown in line with the state. Ids are compared in order: a changed quantity
// leaves them equal and the cards refresh in place, while an added, removed or moved line goes
// through _rebuildLines().
void InvoicePanel::refresh() {
    QList<qint64> ids;
    for (const StoreProducts& line : _state.cartItems()) {
        ids << line.id;
    }
    // The column and the cards under the cart wait until every row and figure is set, and are
    // then laid out once, before the next paint: laid out step by step, a step that comes after
    // the paint paints the moved cards a second time.
    QLayout* column = widget()->layout();
    QLayout* lower = _lowerCards->layout();
    // The column's enabled flag doubles as the mark of a refresh in progress. If a call made below
    // leads back into refresh(), the inner run finds the column disabled, updates the widgets and
    // leaves the layout to the outer run.
    const bool outermost = column->isEnabled();
    column->setEnabled(false);
    lower->setEnabled(false);
    QList<InvoiceLineCard*> made;
    if (ids != _cardIds) {
        made = _rebuildLines();
    } else {
        for (InvoiceLineCard* card : std::as_const(_cards)) {
            card->refresh();
        }
    }
    _refreshFigures();
    // Reused cards were hidden explicitly, and a layout does not show such widgets again by
    // itself. Showing them waits until the figures are set.
    for (InvoiceLineCard* card : std::as_const(made)) {
        card->show();
    }
    if (!outermost) {
        return;
    }
    // The inner layout comes back first, because the column takes the height of the lower cards
    // from it when activated.
    lower->setEnabled(true);
    column->setEnabled(true);
    column->activate();
    layOutNow();
}

// Matches the cards to the cart and returns those that still have to be shown. With cards for ids
// 5, 8, 9 and a cart of 5, 9, only the first card is kept; the other two are taken off from the
// end, and one card is then set to row 1 for id 9.
QList<InvoiceLineCard*> InvoicePanel::_rebuildLines() {
    // Cards whose line is still at its place stay; only the ones after the first change are
    // shown again, so adding a line to a long invoice touches one card.
    const QList<StoreProducts>& cart = _state.cartItems();
    // Length of the common start of both lists. A card after the first difference is not matched
    // by id, even if its product is still in the cart.
    qsizetype kept = 0;
    while (kept < _cardIds.size() && kept < cart.size() && _cardIds.at(kept) == cart.at(kept).id) {
        ++kept;
    }
    // Cards that lose their line wait hidden for the next one: the first scan after a sale then
    // makes no widgets.
    while (_cards.size() > kept) {
        // Both lists lose their last entry together, so an index keeps meaning the same line in
        // each.
        InvoiceLineCard* card = _cards.takeLast();
        _cardIds.removeLast();
        card->hide();
        if (_spareCards.size() < kSpareCards) {
            _spareCards << card;
        } else {
            // Deferred deletion, so that a card whose own signal led to this refresh is not
            // destroyed while its handler is still running.
            card->deleteLater();
        }
    }
    // The kept cards have the right product, but its quantity or price may have changed.
    for (InvoiceLineCard* card : std::as_const(_cards)) {
        card->refresh();
    }
    QList<InvoiceLineCard*> made;
    for (int row = int(kept); row < cart.size(); ++row) {
        InvoiceLineCard* card = nullptr;
        if (!_spareCards.isEmpty()) {
            card = _spareCards.takeLast();
            // A waiting card still holds its old place in the box; it is taken out so that it can
            // go in again at the end, in row order.
            _linesBox->removeWidget(card);
            card->showLine(row);
        } else {
            // Built outside the window and then placed: a widget made inside a large window pays
            // for every widget already there.
            card = new InvoiceLineCard(_state, row);
        }
        // Placing the card in the box also gives it its parent, the cart card, which owns it from
        // then on.
        _linesBox->addWidget(card);
        _cards << card;
        _cardIds << cart.at(row).id;
        made << card;
    }
    return made;
}

// Copies the state into the fields, switches and summary. Texts are set even on labels being
// hidden, so a label is already right when it appears.
void InvoicePanel::_refreshFigures() {
    const int lines = int(_state.cartItems().size());
    _countBadge->setText(QString::number(lines) + QStringLiteral(" کالا"));
    _cartTitle->setText(QStringLiteral("اقلام سبد فروش (") +
                        constants::user().status.value_or(QString()) + QLatin1Char(')'));
    _emptyNote->setVisible(lines == 0);

    const bool frozen = _state.invoiceFrozen();
    setTextKeepingTyping(_phoneField, _state.customerPhoneText());
    setTextKeepingTyping(_nameField, _state.customerNameText());
    setTextKeepingTyping(_offField, _state.offText());
    setTextKeepingTyping(_cashField, _state.cashPaidText());
    NumberEntry::holdAs(_offField, _state.offHold());
    NumberEntry::holdAs(_cashField, _state.cashHold());
    for (QLineEdit* field : {_phoneField, _nameField, _offField, _cashField}) {
        // Read-only rather than disabled: the text of a frozen invoice can still be selected and
        // copied.
        field->setReadOnly(frozen);
    }
    _credit->setChecked(_state.hasDept());
    _credit->setEnabled(!frozen);

    _offWords->setVisible(_state.off() > 0);
    _offWords->setText(QStringLiteral("تخفیف: ") + numberToPersianWords(_state.off()));
    _creditBox->setVisible(_state.hasDept());
    const QString cash = _state.cashPaidText();
    // Compared as text: an empty field and "0" both hide the line in words.
    _cashWords->setVisible(!cash.isEmpty() && cash != QStringLiteral("0"));
    _cashWords->setText(QStringLiteral("پرداخت نقدی: ") + digitsToPersianWords(cash));
    // Uses the same payable() as the summary. The conversion to qint64 cuts off a fraction, so
    // 1500.75 is spelled out as 1500.
    _remainingWords->setText(QStringLiteral("باقی مانده نسیه: ") +
                             numberToPersianWords(qint64(_state.payable())));

    _totalCount->setText(moneytext::quantity(_state.totalCount()));
    _total->setText(moneytext::toman(_state.totalPrice()));
    _totalWords->setVisible(_state.totalPrice() > 0);
    _totalWords->setText(QLatin1Char('(') + numberToPersianWords(qint64(_state.totalPrice())) +
                         QLatin1Char(')'));
    _offSummary->setText(moneytext::toman(double(_state.off())));
    // Value and title are two labels in one row and have to be switched together, or a lone title
    // would remain.
    _clubSummary->setVisible(_state.clubOff() > 0);
    _clubRowLabel->setVisible(_state.clubOff() > 0);
    _clubSummary->setText(moneytext::toman(double(_state.clubOff())));
    _payable->setText(moneytext::toman(_state.payable()));
    _payableWords->setText(numberToPersianWords(qint64(_state.payable())));
}

// Searches for the field's text without waiting; stopping the timer keeps the same text from being
// searched a second time.
void InvoicePanel::runSearchNow() {
    _productSearchDebounce.stop();
    const QString text = _search->text();
    // Checked again because the text can change while the timer runs: chooseHit() may have emptied
    // the field.
    if (text.size() <= 2) {
        return;
    }
    // Replaces the earlier hits even when nothing is found, and _showOverlay() then takes the old
    // list away.
    _productSearchResults = SearchedBarcodeState::searchProducts(text);
    _showOverlay();
}

// Gives the name, then stock and unit in brackets. A count of 12 is formatted as a whole number,
// and 12.5 keeps its fraction.
QString InvoicePanel::searchHitText(const StoreProducts& product) {
    // The stock as stored: a weighed product's fraction is part of it ("12.5 کیلو").
    const double count = product.count;
    const bool whole = count == std::trunc(count);
    QString stock = whole ? moneytext::signedAmount(qint64(count)) : moneytext::quantity(count);
    // Inside right-to-left text the minus sign of a value such as -2.5 could end up on the wrong
    // side of the digits, so the number is marked as left-to-right.
    if (!whole && count < 0) {
        stock = biditext::leftToRight(stock);
    }
    // A blank unit adds nothing, not even the space before it.
    if (!product.unit.trimmed().isEmpty()) {
        stock += QLatin1Char(' ') + product.unit.trimmed();
    }
    return product.name + QStringLiteral("   [") + stock + QLatin1Char(']');
}

// Opens the list for the current hits. The old list goes first, so there is at most one, and an
// empty result only closes it.
void InvoicePanel::_showOverlay() {
    _removeOverlay();
    if (_productSearchResults.isEmpty()) {
        return;
    }
    // Parented to the window, not the panel, so the list can lie over the cards and is not clipped
    // by the scroll area.
    QWidget* host = window();
    auto* list = new QListWidget(host);
    list->setObjectName(QStringLiteral("productSearchHits"));
    list->setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& c = AppTheme::current().colors;
    list->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: 1px solid %2; "
                                       "border-radius: 8px; } QListWidget::item { padding: 6px; "
                                       "border-bottom: 1px solid %2; }")
                            .arg(cssColor(c.surface), cssColor(c.divider)));
    for (const StoreProducts& hit : std::as_const(_productSearchResults)) {
        list->addItem(searchHitText(hit));
    }
    // A field without a width yet falls back to a share of the window: 1400 wide gives 1000.
    const int width = _search->width() > 0 ? _search->width() : int(host->width() / 1.4);
    const QPoint at = _search->mapTo(host, QPoint(0, _search->height() + 4));
    const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 30;
    // Grows with the hits up to 250 and scrolls beyond that: with rows of 30, 3 hits give 94,
    // while 9 would need 274 and get 250.
    list->setGeometry(at.x(), at.y(), width,
                      std::min(250, rowHeight * int(_productSearchResults.size()) + 4));
    // Items were added in the order of _productSearchResults, so the row is also the index that
    // chooseHit() expects.
    connect(list, &QListWidget::itemClicked, this,
            [this, list](QListWidgetItem* item) { chooseHit(list->row(item)); });
    list->show();
    list->raise();
    _hits = list;
}

// Closes the list but keeps the results, so a click in the search field can show them again.
// Deletion is deferred because a click on the list itself leads here through chooseHit(); hiding
// makes it vanish at once.
void InvoicePanel::_removeOverlay() {
    if (_hits) {
        _hits->hide();
        _hits->deleteLater();
    }
    _hits = nullptr;
}

// Adds the hit at this index to the invoice; an index outside the results, such as -1, does
// nothing.
void InvoicePanel::chooseHit(int index) {
    if (index < 0 || index >= _productSearchResults.size()) {
        return;
    }
    // A copy, not a reference: if suggestionsClosed is emitted during addProduct(), the results
    // are cleared and a reference would dangle.
    const StoreProducts hit = _productSearchResults.at(index);
    _search->clearFocus();
    _search->setText(hit.name);
    _removeOverlay();
    // The field is emptied only when the state accepts the product; otherwise the chosen name
    // stays in it.
    if (_state.addProduct(hit)) {
        _search->clear();
    }
}

// Handles keys and clicks of the search field and passes the rest on. The base call is needed:
// setWidget() makes QScrollArea filter its content widget too, and it follows that widget's size
// changes here.
bool InvoicePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _search) {
        // Brings back a closed list from the kept results without a new search.
        if (event->type() == QEvent::MouseButtonPress && !_productSearchResults.isEmpty() &&
            !_hits) {
            _showOverlay();
        } else if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Escape closes the list, but the key still goes on to the field.
            if (key->key() == Qt::Key_Escape) {
                _removeOverlay();
            } else if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && _hits &&
                       _hits->count() > 0) {
                chooseHit(0);
                // Swallows the key once it has chosen the first hit, so the field does not also
                // act on Enter. Without an open list, Enter passes through.
                return true;
            }
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

// Opens the catalogue sheet at 88% of the window height, so 704 for a window of 800. The selection
// arrives later through the callback.
CustomModalBottomSheet* InvoicePanel::openPicker() {
    BottomSheetOptions options;
    options.height = window()->height() * 0.88;
    // The callback may run after the panel has been destroyed; the guarded pointer is then null
    // and the result is dropped.
    QPointer<InvoicePanel> panel(this);
    return customModalBottomSheet(
        this, new AllProductForOrder(_db),
        [panel](const QVariant& result) {
            if (!panel || !result.isValid()) {
                return;
            }
            QList<StoreProducts> picked;
            // The result is a map whose "data" entry lists the products. A missing entry reads as
            // an empty list, so nothing is picked.
            for (const QVariant& item : result.toMap().value(QStringLiteral("data")).toList()) {
                picked.append(item.value<StoreProducts>());
            }
            // All picked products are handed over in one call, in the order of the list.
            panel->_state.addPickedProducts(picked);
        },
        options);
}
