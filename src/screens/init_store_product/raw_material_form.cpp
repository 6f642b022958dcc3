/*
 * Collects a raw material's name, price, stock and unit, sends them to the server as a message and
 * closes the enclosing sheet once the approval arrives. submit checks the input and the link,
 * keeps what it sends in _sent and starts a timed wait; _onApproval compares incoming events with
 * _sent and passes the approved values on as the sheet's result. listenFor has to name the
 * approval event, or the sheet does not learn of its answer. _chosenUnit, not the combo box, is
 * the unit that gets checked and sent.
 */
#include "screens/init_store_product/raw_material_form.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/decimal_field.h"
#include "components/show_message.h"
#include "components/number_entry.h"
#include "constants.h"
#include "bus/bus_events.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/app_fonts.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QLineEdit* labelledField(QVBoxLayout* card, QLineEdit* field, const QString& label,
                         const QString& hint, const QString& icon) {
    // The caption takes the field's parent, so the field must be created with one. The field is
    // returned as it came, which lets the constructor create, place and store it in one
    // expression.
    auto* caption = new QLabel(label, field->parentWidget());
    caption->setObjectName(QStringLiteral("materialCaption"));
    field->setPlaceholderText(hint);
    field->setMinimumHeight(44);
    auto* action = new QAction(field);
    AppTheme::whenApplied(action, [action, icon](const ThemeColors& colours) {
        action->setIcon(materialIcon(icon, IconStyle::Outlined, 20, colours.icon));
    });
    field->addAction(action, QLineEdit::LeadingPosition);
    card->addWidget(caption);
    card->addWidget(field);
    return field;
}

}  // namespace

// Looks for the link state in a fixed order: the one given, the one the root lookup finds for the
// window, then one in the window's own object tree. If none is found the link counts as offline.
bool rawMaterialLinkOnline(QWidget* sheet, ConnectingState* given) {
    if (given) {
        return given->online();
    }
    // The lookup's function may be unset, so it is tested before it is called.
    const RootHolderLookup& lookup = rootHolderLookup();
    const ConnectingState* state =
        lookup.connectingState ? lookup.connectingState(sheet->window()) : nullptr;
    // A bare window (no root view) holds its link state in its own tree.
    if (!state)
        state = sheet->window()->findChild<ConnectingState*>();
    return state && state->online();
}

RawMaterialForm::RawMaterialForm(const QString& title, const QString& action, bool closable,
                                 std::optional<qint64> materialId, ConnectingState* connection,
                                 QWidget* parent)
    : QWidget(parent),
      _materialId(materialId),
      _connection(connection),
      _wait(new ServerAnswerWait(this)) {
    setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(QStringLiteral("QLabel#materialTitle { color: %1; font-weight: bold; }"
                                     "QLabel#materialCaption { color: %2; }"
                                     "QFrame#materialCard { background: %3; border: 1px solid %4;"
                                     " border-radius: 14px; }")
                          .arg(colours.title.name(), colours.bodyMedium.name(),
                               colours.surface.name(QColor::HexArgb),
                               colours.divider.name(QColor::HexArgb)));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 10, 18, 14);
    column->setSpacing(12);

    auto* bar = new QHBoxLayout;
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("materialTitle"));
    QFont font = heading->font();
    font = AppFonts::scaled(font, 1.2);
    heading->setFont(font);
    if (closable) {
        auto* close = new QToolButton(this);
        close->setObjectName(QStringLiteral("materialClose"));
        close->setAutoRaise(true);
        close->setToolTip(QStringLiteral("بستن"));
        AppTheme::whenApplied(close, [close](const ThemeColors& colours) {
            close->setIcon(
                materialIcon(QStringLiteral("close"), IconStyle::Round, 24, colours.appBarIcon));
        });
        // Closes without a result, unlike the close after an approval, which passes a map.
        connect(close, &QToolButton::clicked, this,
                [this] { CustomModalBottomSheet::closeEnclosing(this); });
        bar->addWidget(close);
        bar->addWidget(heading, 1);
    } else {
        heading->setAlignment(Qt::AlignCenter);
        bar->addWidget(heading, 1);
    }
    column->addLayout(bar);

    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("materialCard"));
    auto* fields = new QVBoxLayout(card);
    fields->setContentsMargins(16, 14, 16, 16);
    fields->setSpacing(6);
    _name = labelledField(fields, new QLineEdit(card), QStringLiteral("نام ماده اولیه"),
                          QStringLiteral("مثال: آرد گندم"), QStringLiteral("inventory_2"));
    _price = labelledField(fields, new QLineEdit(card), QStringLiteral("قیمت (تومان)"),
                           QStringLiteral("0"), QStringLiteral("payments"));
    // The text in this field may carry thousands separators, which submit takes out again.
    NumberEntry::attach(_price, numberentry::toman());
    _count = new DecimalField(card);
    labelledField(fields, _count, QStringLiteral("تعداد موجودی فعلی"), QStringLiteral("0.0"),
                  QStringLiteral("numbers"));
    // Enter leads from the name to the price and on to the stock. setFocus is overloaded, and
    // qOverload<> picks the version without arguments.
    connect(_name, &QLineEdit::returnPressed, _price, qOverload<>(&QWidget::setFocus));
    connect(_price, &QLineEdit::returnPressed, _count, qOverload<>(&QWidget::setFocus));

    auto* unitCaption = new QLabel(QStringLiteral("واحد اندازه‌گیری"), card);
    unitCaption->setObjectName(QStringLiteral("materialCaption"));
    fields->addSpacing(6);
    fields->addWidget(unitCaption);
    _unit = new QComboBox(card);
    _unit->setMinimumHeight(44);
    _unit->setPlaceholderText(QStringLiteral("انتخاب کنید..."));
    _unit->addItems(constants::allUnit());
    // Adding items to an empty combo box selects the first one. Going back to -1 shows the
    // placeholder and matches the empty _chosenUnit, so the user has to choose.
    _unit->setCurrentIndex(-1);
    // `activated` is sent for a choice by the user, not for setCurrentIndex; chooseUnit therefore
    // sets _chosenUnit itself.
    connect(_unit, &QComboBox::activated, this,
            [this](int index) { _chosenUnit = _unit->itemText(index); });
    fields->addWidget(_unit);
    column->addWidget(card);
    column->addStretch(1);

    // Kept because the button's text is emptied while sending and has to be put back afterwards.
    _label = action;
    _submit = new QPushButton(action, this);
    _submit->setObjectName(QStringLiteral("materialSubmit"));
    _submit->setFixedHeight(54);
    auto* inside = new QHBoxLayout(_submit);
    _busy = new BusyIndicator(24, _submit);
    _busy->hide();
    inside->addWidget(_busy, 0, Qt::AlignCenter);
    AppTheme::whenApplied(
        _busy, [this](const ThemeColors& colours) { _busy->setColor(colours.onPrimary); });
    connect(_submit, &QPushButton::clicked, this, &RawMaterialForm::submit);
    column->addWidget(_submit);
}

// Selects a unit from code. An empty unit that the list does not contain is not added to it; the
// index stays -1 and nothing is selected.
void RawMaterialForm::chooseUnit(const QString& unit) {
    _chosenUnit = unit;
    int index = _unit->findText(unit);
    if (index < 0 && !unit.isEmpty()) {
        // A unit outside the fixed list still shows as chosen.
        _unit->addItem(unit);
        index = _unit->count() - 1;
    }
    _unit->setCurrentIndex(index);
}

void RawMaterialForm::listenFor(const QString& event) {
    _approval = constants::newService().on(
        event, [this](const QVariantMap& data) { _onApproval(data); }, this);
}

void RawMaterialForm::submit() {
    // A call made while an answer is awaited does nothing, so one change is not sent twice by
    // repeated clicks.
    if (_sending || NumberEntry::anyRefused(this)) {
        return;
    }
    const std::pair<bool, const char*> checks[] = {
        {_name->text().isEmpty(), "نام ماده را وارد کنید"},
        {_price->text().isEmpty(), "قیمت ماده را وارد کنید"},
        {_count->text().isEmpty(), "تعداد موجودی ماده را وارد کنید"},
        {_chosenUnit.isEmpty(), "واحد ماده را انتخاب کنید"},
    };
    // The checks run in the order of the fields, and the first that fails is the one reported. The
    // link is tested after them, so an incomplete form is reported even when offline.
    for (const auto& [fails, message] : checks) {
        if (fails) {
            showError(this, QString::fromUtf8(message), 3);
            return;
        }
    }
    if (!rawMaterialLinkOnline(this, _connection)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست."), 4);
        return;
    }
    rawmaterial::MaterialChange change;
    change.id = _materialId;
    change.name = _name->text().trimmed();
    // "1,250,000" is sent as "1250000". Price and stock stay text here and are not converted to
    // numbers.
    change.price = QString(_price->text()).remove(QLatin1Char(',')).trimmed();
    change.count = _count->text().trimmed();
    change.unit = _chosenUnit;
    _setSending(true);
    // What was sent stays: its approval after the time-out is still this sheet's.
    _sent = change;
    // The wait and _sent are in place before the message goes out, so an approval that comes very
    // quickly already finds them. When the time runs out the button is usable again, and another
    // submit replaces _sent.
    _wait->start([this] {
        _setSending(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    try {
        constants::newService().invoke(
            busevent::sendMessage,
            {{QStringLiteral("message"), rawmaterial::materialChangeMessage(change)}});
    } catch (...) {
        // No answer can be expected after a failed send: the wait ends so that its time-out
        // message does not follow this error, and _sent is emptied so that a matching event does
        // not close the sheet.
        _wait->end();
        _sent.reset();
        _setSending(false);
        showError(this, QStringLiteral("خطای نامشخصی رخ داد."), 4);
    }
}

void RawMaterialForm::_setSending(bool sending) {
    _sending = sending;
    _submit->setEnabled(!sending);
    _busy->setVisible(sending);
    // The text gives way to the busy indicator, which sits in the middle of the same button.
    _submit->setText(sending ? QString() : _label);
}

void RawMaterialForm::_onApproval(const QVariantMap& event) {
    // Only the answer to this sheet's own change closes it: another device's approval does not.
    if (!_sent || !rawmaterial::approvalMatches(event, *_sent)) {
        return;
    }
    // The five values come from the event and not from the fields, so the opener gets what was
    // approved. A key the event lacks is still inserted, with an invalid value.
    QVariantMap result;
    for (const char* key : {"productId", "name", "count", "unit", "price"}) {
        result.insert(QLatin1String(key), event.value(QLatin1String(key)));
    }
    // The wait and the subscription end before the sheet closes, so neither a time-out message nor
    // a second matching event reaches a form that is on its way out.
    _wait->end();
    _approval.cancel();
    CustomModalBottomSheet::closeEnclosing(this, result);
}
