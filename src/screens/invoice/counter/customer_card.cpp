/*
 * Keeps the phone and name fields in step with a shared SearchedBarcodeState and offers matching
 * customers under the phone field. Typing writes to the state at once and restarts a timer; when
 * it runs out, runSearchNow() fills _results and shows or drops the hit list. A click on a hit
 * passes its row to chooseHit(), which hands that entry of _results to the state, so the list and
 * _results must stay in the same order. In the other direction, the state's changed signal runs
 * refresh(), which redraws fields, buttons and strip from the state. The hit list is a child of
 * the window, not of the card, so the card has to remove it itself.
 */
#include "screens/invoice/counter/customer_card.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/custom_modal_bottom_sheet.h"
#include "components/lottery_confetti_dialog.h"
#include "db/db.h"
#include "services/searched_barcode_state.h"
#include "screens/components/customer_profile_sheet.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

namespace {

// QLineEdit::setText() moves the cursor to the end, which would disturb someone typing in the
// middle of a number. Equal text is therefore left alone, and differing text gets the old cursor
// position back.
void setTextKeepingCursor(QLineEdit* field, const QString& text) {
    if (field->text() != text) {
        const int cursor = field->cursorPosition();
        field->setText(text);
        // The new text may be shorter than the old position: with the cursor at 7 and a new text
        // of 4 characters, the cursor lands at 4.
        field->setCursorPosition(std::min<int>(cursor, int(text.size())));
    }
}

}  // namespace

CustomerCard::CustomerCard(DB& db, SearchedBarcodeState& state, QWidget* parent)
    : QFrame(parent), _db(db), _state(state) {
    setObjectName(QStringLiteral("customerCard"));
    const ThemeColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("#customerCard { background: %1; border: 1px solid %2; "
                                 "border-radius: 16px; }")
                      .arg(cssColor(c.surface), cssColor(c.divider)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(
        materialPixmap(QStringLiteral("person_search"), IconStyle::Round, 20, c.primary));
    auto* title = new QLabel(QStringLiteral("اطلاعات مشتری"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(cssColor(c.title)));
    _clear = new QPushButton(QStringLiteral("پاک کردن"), this);
    _clear->setObjectName(QStringLiteral("customerClear"));
    _clear->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 14, c.danger));
    _clear->setFlat(true);
    _clear->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(c.danger)));
    header->addWidget(icon);
    header->addWidget(title);
    header->addStretch(1);
    header->addWidget(_clear);
    column->addLayout(header);

    _phone = new QLineEdit(this);
    _phone->setObjectName(QStringLiteral("customerPhoneField"));
    _phone->setPlaceholderText(QStringLiteral("شماره مشتری (F4 / Ctrl+U)"));
    _phone->setToolTip(QStringLiteral("جستجو و انتخاب مشتری (کلید میانبر: F4 یا Ctrl+U)"));
    _phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _phone->addAction(materialIcon(QStringLiteral("phone")), QLineEdit::LeadingPosition);
    // Mouse presses on the phone field pass through eventFilter(), which brings back hits that
    // were found earlier.
    _phone->installEventFilter(this);
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("customerNameField"));
    _name->setPlaceholderText(QStringLiteral("نام و نام خانوادگی مشتری"));
    _name->addAction(materialIcon(QStringLiteral("person")), QLineEdit::LeadingPosition);
    _profile = new QToolButton(this);
    _profile->setObjectName(QStringLiteral("customerProfile"));
    _profile->setIcon(materialIcon(QStringLiteral("account_circle"), IconStyle::Outlined, 22));
    _profile->setAutoRaise(true);
    _inputs = new QGridLayout;
    _inputs->setSpacing(8);
    column->addLayout(_inputs);
    // _oneRow already starts as true, but _arranged is still false, so this first call gets past
    // the early return and really places the widgets.
    _arrangeInputs(true);

    _strip = new QLabel(this);
    _strip->setObjectName(QStringLiteral("customerStrip"));
    _strip->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 8px; padding: 6px;")
            .arg(cssColor(QColor(c.success.red(), c.success.green(), c.success.blue(), 30))));
    column->addWidget(_strip);

    // Single shot together with start() on each edit makes a debounce: start() on a running timer
    // begins the 300 ms again, so a quickly typed number leads to one search after the last key.
    _customerSearchDebounce.setSingleShot(true);
    _customerSearchDebounce.setInterval(300);
    connect(&_customerSearchDebounce, &QTimer::timeout, this, &CustomerCard::runSearchNow);
    // textEdited fires for the user's edits and not for setText(), so the writes in refresh()
    // neither come back to the state nor start a search.
    connect(_phone, &QLineEdit::textEdited, this, [this](const QString& text) {
        _state.setCustomerPhoneText(text);
        _pendingText = text;
        _customerSearchDebounce.start();
    });
    connect(_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { _state.setCustomerNameText(text); });
    connect(_clear, &QPushButton::clicked, this, [this] {
        _state.clearCustomer();
        _removeUserOverlay();
    });
    connect(_profile, &QToolButton::clicked, this, &CustomerCard::_openProfile);
    connect(&_state, &SearchedBarcodeState::changed, this, &CustomerCard::refresh);
    // The hits belong to the invoice they were typed for; a click must not put that customer on
    // the next one.
    connect(&_state, &SearchedBarcodeState::suggestionsClosed, this, [this] {
        // The timer stops first, because a search still waiting would otherwise fill _results and
        // open the list again after this cleanup.
        _customerSearchDebounce.stop();
        _pendingText.clear();
        _results.clear();
        _removeUserOverlay();
    });
    // Runs last since it touches all the widgets built above; it gives the buttons and the strip
    // their first visibility.
    refresh();
}

// The overlay belongs to the window, so Qt's parent cleanup of the card would leave it on screen
// with nobody handling its clicks.
CustomerCard::~CustomerCard() {
    _customerSearchDebounce.stop();
    _removeUserOverlay();
}

// Called on each resize, so it returns early unless the layout really changes. The first call is
// let through by _arranged.
void CustomerCard::_arrangeInputs(bool oneRow) {
    if (_arranged && oneRow == _oneRow) {
        return;
    }
    _arranged = true;
    _oneRow = oneRow;
    for (QWidget* w : {static_cast<QWidget*>(_phone), static_cast<QWidget*>(_name),
                       static_cast<QWidget*>(_profile)}) {
        // removeWidget() takes the widget out of the grid only; it stays a child of the card and
        // keeps its text and focus policy while it is placed anew.
        _inputs->removeWidget(w);
    }
    if (oneRow) {
        _inputs->addWidget(_phone, 0, 0);
        _inputs->addWidget(_name, 0, 1);
        _inputs->addWidget(_profile, 0, 2);
        _inputs->setColumnStretch(0, 1);
        _inputs->setColumnStretch(1, 1);
    } else {
        // Narrow layout: the phone spans columns 0 and 1 with the profile button in column 2, and
        // the name takes all three columns of the second row.
        _inputs->addWidget(_phone, 0, 0, 1, 2);
        _inputs->addWidget(_profile, 0, 2);
        _inputs->addWidget(_name, 1, 0, 1, 3);
        _inputs->setColumnStretch(0, 1);
        _inputs->setColumnStretch(1, 1);
    }
}

void CustomerCard::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    // 28 is the left and right layout margin of 14 each. A contents width of 528 leaves 500, which
    // is not above kOneRowWidth and gives two rows; 529 leaves 501 and gives one.
    _arrangeInputs(contentsRect().width() - 28 > kOneRowWidth);
}

// Pulls everything from the state and keeps no copy of its own, so it can run at any time and any
// number of times.
void CustomerCard::refresh() {
    setTextKeepingCursor(_phone, _state.customerPhoneText());
    setTextKeepingCursor(_name, _state.customerNameText());
    const bool frozen = _state.invoiceFrozen();
    _phone->setReadOnly(frozen);
    _name->setReadOnly(frozen);
    const bool chosen = _state.customerChosen();
    // Reads the fields after they were written above, so the button follows the new texts. A
    // chosen customer keeps it visible even when both fields are empty.
    _clear->setVisible(!_phone->text().isEmpty() || !_name->text().isEmpty() || chosen);
    // A nonzero customer id is enough for the profile button, while the strip below needs a chosen
    // customer.
    _profile->setVisible(chosen || _state.customerId() != 0);
    _strip->setVisible(chosen);
    if (chosen) {
        // The chosen customer's own data wins; what stands in the field is the fallback for an
        // empty phone, and likewise for the name, which ends in a fixed "no name" text.
        const QString phone =
            _state.customerPhone().isEmpty() ? _phone->text() : _state.customerPhone();
        QString name = _state.customerName();
        if (name.isEmpty()) {
            name = _name->text().isEmpty() ? QStringLiteral("بدون نام") : _name->text();
        }
        _strip->setText(phone + QStringLiteral("  •  ") + name + QStringLiteral("  ✔"));
    }
}

// Works on _pendingText, not on the field, and stops the timer so that a direct call is not
// followed by a second search for the same text.
void CustomerCard::runSearchNow() {
    _customerSearchDebounce.stop();
    // A local copy keeps the text whole for the exact phone match at the end, even if the
    // suggestionsClosed handler clears _pendingText in between.
    const QString text = _pendingText;
    _results = SearchedBarcodeState::searchStoreUsers(text);
    if (_results.isEmpty()) {
        _removeUserOverlay();
    } else {
        _showUserOverlay();
    }
    _state.takeCustomerByExactPhone(text);
}

void CustomerCard::_showUserOverlay() {
    _removeUserOverlay();
    // The list is placed relative to the phone field, so a hidden field gives it no sensible
    // position. The old overlay is gone by now in either case.
    if (_results.isEmpty() || !_phone->isVisible()) {
        return;
    }
    // As a child of the window the list can reach past the card's lower edge; as a child of the
    // card it would be clipped there.
    QWidget* host = window();
    const ThemeColors& c = AppTheme::current().colors;
    auto* list = new QListWidget(host);
    list->setObjectName(QStringLiteral("customerSearchHits"));
    list->setLayoutDirection(Qt::RightToLeft);
    list->setStyleSheet(QStringLiteral("QListWidget { background: %1; border: 1px solid %2; "
                                       "border-radius: 8px; } QListWidget::item { padding: 6px; "
                                       "border-bottom: 1px solid %2; }")
                            .arg(cssColor(c.surface), cssColor(c.divider)));
    for (const StoreUser& user : std::as_const(_results)) {
        // A customer without a name shows the phone number in both places instead of a gap.
        const QString name = user.name.isEmpty() ? user.phone : user.name;
        list->addItem(user.phone + QStringLiteral("   ") + name + QStringLiteral("   #") +
                      QString::number(user.seqId));
    }
    // A field not yet laid out has no width; the list then takes the window's width divided by
    // 1.2, so 1200 gives 1000.
    const int width = _phone->width() > 0 ? _phone->width() : int(host->width() / 1.2);
    const QPoint at = _phone->mapTo(host, QPoint(0, _phone->height() + 4));
    const int rowHeight = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : 30;
    // The height follows the hits up to 250: three rows of 30 give 96, while nine would need 276
    // and are capped, leaving the rest to scrolling.
    list->setGeometry(at.x(), at.y(), width, std::min(250, rowHeight * int(_results.size()) + 6));
    // The row number is the index into _results, since the loop above added one item per hit in
    // order.
    connect(list, &QListWidget::itemClicked, this,
            [this, list](QListWidgetItem* item) { chooseHit(list->row(item)); });
    list->show();
    list->raise();
    _overlay = list;
}

// Hides at once but deletes later, because chooseHit() calls this from inside the list's own
// itemClicked signal and an immediate delete would destroy the sender. Calling it without an
// overlay is harmless, and the QPointer reads null if the window destroyed the list first.
void CustomerCard::_removeUserOverlay() {
    if (_overlay) {
        _overlay->hide();
        _overlay->deleteLater();
    }
    _overlay = nullptr;
}

// Takes an index into _results; one out of range does nothing. The customer goes to the state
// first, and a positive credit returned from there opens the club dialog.
void CustomerCard::chooseHit(int index) {
    if (index < 0 || index >= _results.size()) {
        return;
    }
    _phone->clearFocus();
    _removeUserOverlay();
    const qint64 credit = _state.chooseCustomer(_results.at(index));
    if (credit > 0) {
        // The answer can arrive after the state is gone, so the callback holds a QPointer and
        // tests it instead of keeping the reference.
        QPointer<SearchedBarcodeState> state = &_state;
        LotteryConfettiDialog::open(this, credit, [state](std::optional<QVariantMap> answer) {
            if (!state) {
                return;
            }
            // Three outcomes reach the state: no answer gives nullopt, otherwise the
            // approvedDiscount value gives true or false. A missing key reads as false.
            state->applyClubAnswer(
                answer ? std::optional<bool>(
                             answer->value(QStringLiteral("approvedDiscount")).toBool())
                       : std::nullopt);
        });
    }
}

// What stands in the fields goes before the state's values, so a name just typed is the one the
// sheet opens with.
void CustomerCard::_openProfile() {
    const QString name = _name->text().isEmpty() ? _state.customerName() : _name->text();
    const QString phone = _phone->text().isEmpty() ? _state.customerPhone() : _phone->text();
    // The counter ignores what the profile hands back.
    openCustomerProfileSheet(_db, this, name, phone, _state.customerAddress(), _state.customerId());
}

// The press is watched, not consumed: the base class gets the event afterwards, so the field still
// takes focus and places its cursor.
bool CustomerCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _phone && event->type() == QEvent::MouseButtonPress && !_results.isEmpty()) {
        _showUserOverlay();
    }
    return QFrame::eventFilter(watched, event);
}
