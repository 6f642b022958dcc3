/*
 * Shows a list of parked invoices taken from HeldInvoicesService and lets the user restore or
 * delete one. The constructor builds the fixed frame and copies the list; if the service is not
 * loaded yet, a placeholder stands until _loadInvoices() has run. Each change of the list ends in
 * _rebuild(), which empties the body and fills it with the placeholder, the empty state or one
 * card per invoice. The card buttons hold their own copy of the record and lead to restore(),
 * which closes the sheet and calls the callback, or to _confirmDelete(), which asks, removes,
 * reads the list again and rebuilds.
 */
#include "screens/invoice/counter/held_invoices_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "components/choice_dialog.h"
#include "components/custom_modal_bottom_sheet.h"
#include "platform/clock.h"
#include "services/held_invoices_service.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/money_text.h"

namespace {

// Whole numbers print without a fraction and in full, so 3.0 gives "3" and 5.5 gives "5.5".
// Fractions use Qt's default of six significant digits.
QString countNumber(double value) {
    return value == std::floor(value) ? QString::number(qint64(value)) : QString::number(value);
}

// takeAt() hands over the layout item, which is deleted here at once. The widget waits for
// deleteLater(), because a rebuild can start from the click of a button inside one of these cards.
// Stretch items carry no widget, hence the check.
void clear(QVBoxLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace

HeldInvoicesSheet::HeldInvoicesSheet(std::function<void(const HeldInvoiceData&)> onRestore,
                                     QWidget* parent)
    : QWidget(parent), _onRestore(std::move(onRestore)) {
    setObjectName(QStringLiteral("heldInvoicesSheet"));
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& c = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(materialIcon(QStringLiteral("pause_circle"), IconStyle::Round, 28, c.warning)
                        .pixmap(28, 28));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("فاکتورهای معلق (پارک شده)"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    titleRow->addWidget(title);
    _countBadge = new QLabel(this);
    _countBadge->setObjectName(QStringLiteral("heldCountBadge"));
    titleRow->addWidget(_countBadge);
    titleRow->addStretch(1);
    titles->addLayout(titleRow);
    titles->addWidget(new QLabel(
        QStringLiteral(
            "سفارش‌های پارک‌شده مشتریان را با یک کلیک بازیابی کنید"),
        this));
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 22, c.icon));
    close->setAutoRaise(true);
    // The sheet does not close itself but asks for the bottom sheet around it to close.
    connect(close, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    header->addWidget(close);
    column->addLayout(header);

    auto* scroll = new QScrollArea(this);
    // Lets the content widget take the width of the scroll area instead of staying at its own size
    // hint.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    _body = new QVBoxLayout(content);
    scroll->setWidget(content);
    column->addWidget(scroll, 1);

    // The default asks with the dialog and adds no extra words to the question. As a public member
    // it can be replaced after construction, and _confirmDelete() looks at it on each use.
    confirmDelete = [this](const HeldInvoiceData& record) {
        return askDelete(this, record, QString());
    };

    HeldInvoicesService& service = HeldInvoicesService::instance();
    // The list is a copy, so later changes in the service do not show until it is read again.
    _invoices = service.heldInvoices();
    _loading = !service.isLoaded();
    if (_loading) {
        // A zero timer runs init() from the event loop, after the constructor has returned with
        // the placeholder in place. With the sheet as context object, the call is dropped if the
        // sheet is destroyed before that.
        QTimer::singleShot(0, this, &HeldInvoicesSheet::_loadInvoices);
    }
    // Needs _countBadge and _body, so it comes after the whole frame is built.
    _rebuild();
}

// _loading must be cleared before _rebuild(), which would otherwise show the placeholder again.
void HeldInvoicesSheet::_loadInvoices() {
    HeldInvoicesService::instance().init();
    _invoices = HeldInvoicesService::instance().heldInvoices();
    _loading = false;
    _rebuild();
}

// Dividing whole numbers drops the rest: 59 seconds is still "just now", 3599 gives 59 minutes,
// 86399 gives 23 hours and 90000 gives 1 day. A creation time later than `now` gives negative
// seconds and also reads as "just now". The clock part is in local time and carries no date, even
// for invoices days old.
QString HeldInvoicesSheet::_formatTimeAgo(const QDateTime& createdAt, const QDateTime& now) {
    const QString clock = createdAt.toLocalTime().toString(QStringLiteral("HH:mm"));
    const qint64 seconds = createdAt.secsTo(now);
    QString ago;
    if (seconds < 60) {
        ago = QStringLiteral(" (همین الان)");
    } else if (seconds < 3600) {
        ago = QStringLiteral(" (") + QString::number(seconds / 60) + QStringLiteral(" دقیقه پیش)");
    } else if (seconds < 86400) {
        ago = QStringLiteral(" (") + QString::number(seconds / 3600) + QStringLiteral(" ساعت پیش)");
    } else {
        ago = QStringLiteral(" (") + QString::number(seconds / 86400) + QStringLiteral(" روز پیش)");
    }
    return clock + ago;
}

QString HeldInvoicesSheet::customerText(const HeldInvoiceData& record) {
    // Trimming before the test makes a name of blanks count as missing, so the phone number gets
    // its turn.
    if (!record.customerName.trimmed().isEmpty()) {
        return record.customerName.trimmed();
    }
    if (!record.customerPhone.trimmed().isEmpty()) {
        return record.customerPhone.trimmed();
    }
    return QStringLiteral("مشتری حضوری / عادی");
}

QStringList HeldInvoicesSheet::lineChips(const HeldInvoiceData& record) {
    QStringList chips;
    // With exactly four items there is no extra chip; with six, four are named and the fifth chip
    // counts the other 2. No items give an empty list, and the card then leaves out the row.
    for (int i = 0; i < record.items.size() && i < 4; ++i) {
        chips << record.items[i].name + QStringLiteral(" (") + heldQuantityText(record.items[i]) +
                     QLatin1Char(')');
    }
    if (record.items.size() > 4) {
        chips << QStringLiteral("+ ") + QString::number(record.items.size() - 4) +
                     QStringLiteral(" قلم دیگر");
    }
    return chips;
}

// Two different counts stand here: the number of lines on the invoice, and the summed quantity,
// which can have a fraction because weighed goods are part of it.
QString HeldInvoicesSheet::countText(const HeldInvoiceData& record) {
    return QString::number(record.items.size()) + QStringLiteral(" قلم کالا (") +
           countNumber(record.allOrdersCount) + QStringLiteral(" عدد/کیلو)");
}

// Builds the body anew from _invoices and _loading rather than patching single cards.
void HeldInvoicesSheet::_rebuild() {
    clear(_body);
    _countBadge->setText(QString::number(_invoices.size()));
    // Tested before the empty list, since a list that is not loaded yet is usually empty too and
    // would be announced as "no parked invoices".
    if (_loading) {
        auto* spinner = new QLabel(QStringLiteral("…"), this);
        spinner->setObjectName(QStringLiteral("heldLoading"));
        spinner->setAlignment(Qt::AlignCenter);
        _body->addWidget(spinner, 1);
        return;
    }
    if (_invoices.isEmpty()) {
        _body->addWidget(_buildEmptyState(), 1);
        return;
    }
    for (const HeldInvoiceData& record : _invoices) {
        _body->addWidget(_buildInvoiceCard(record));
    }
    // Takes up the spare height so that a few cards stay at the top instead of being spread out.
    _body->addStretch(1);
}

QWidget* HeldInvoicesSheet::_buildEmptyState() {
    const ThemeColors& c = AppTheme::current().colors;
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("heldEmpty"));
    auto* column = new QVBoxLayout(box);
    // This stretch and the one at the end share the free height, which centres the icon and texts
    // vertically.
    column->addStretch(1);
    auto* icon = new QLabel(box);
    icon->setPixmap(materialIcon(QStringLiteral("receipt_long"), IconStyle::Round, 56, c.mutedIcon)
                        .pixmap(56, 56));
    icon->setAlignment(Qt::AlignCenter);
    column->addWidget(icon);
    auto* text = new QLabel(QStringLiteral("هیچ فاکتور معلقی وجود ندارد"), box);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    auto* hint = new QLabel(
        QStringLiteral(
            "هنگام ثبت فاکتور، با فشردن کلید F8 یا دکمه تعلیق، فاکتور جاری پارک می‌شود و می‌توانید مشتری بعدی را پذیرش کنید."),
        box);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    column->addStretch(1);
    return box;
}

QWidget* HeldInvoicesSheet::_buildInvoiceCard(const HeldInvoiceData& record) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("heldCard"));
    // The selector names the card itself. QLabel derives from QFrame, so a plain QFrame rule would
    // put a border around each label as well.
    card->setStyleSheet(QStringLiteral("QFrame#heldCard { border: 1px solid %1; border-radius: "
                                       "12px; }")
                            .arg(cssColor(c.divider)));
    auto* column = new QVBoxLayout(card);
    auto* top = new QHBoxLayout;
    top->addWidget(
        new QLabel(record.title.isEmpty() ? QStringLiteral("فاکتور معلق") : record.title, card));
    top->addStretch(1);
    // The age is worked out when the card is built and does not tick; the next rebuild brings it
    // up to date.
    auto* age = new QLabel(_formatTimeAgo(record.createdAt, Clock::system().now()), card);
    age->setObjectName(QStringLiteral("heldAge"));
    top->addWidget(age);
    column->addLayout(top);

    auto* middle = new QHBoxLayout;
    auto* who = new QVBoxLayout;
    // The same test as in customerText(): it is false exactly when that function falls back to the
    // walk-in text, which then appears in the muted colour.
    const bool known =
        !record.customerName.trimmed().isEmpty() || !record.customerPhone.trimmed().isEmpty();
    auto* customer = new QLabel(customerText(record), card);
    customer->setObjectName(QStringLiteral("heldCustomer"));
    customer->setStyleSheet(
        QStringLiteral("color: %1;").arg(cssColor(known ? c.primary : c.mutedIcon)));
    who->addWidget(customer);
    if (!record.note.isEmpty()) {
        auto* note = new QLabel(QStringLiteral("یادداشت: ") + record.note, card);
        note->setStyleSheet(QStringLiteral("font-style: italic;"));
        who->addWidget(note);
    }
    middle->addLayout(who, 1);
    auto* amounts = new QVBoxLayout;
    amounts->addWidget(new QLabel(
        moneytext::groupDigits(record.allOrdersFinalPrice) + QStringLiteral(" تومان"), card));
    amounts->addWidget(new QLabel(countText(record), card));
    middle->addLayout(amounts);
    column->addLayout(middle);

    const QStringList chips = lineChips(record);
    if (!chips.isEmpty()) {
        auto* row = new QHBoxLayout;
        for (const QString& chip : chips) {
            auto* label = new QLabel(chip, card);
            label->setObjectName(QStringLiteral("heldLineChip"));
            label->setStyleSheet(QStringLiteral("border: 1px solid %1; border-radius: 8px; "
                                                "padding: 2px 6px;")
                                     .arg(cssColor(c.divider)));
            row->addWidget(label);
        }
        // Keeps the chips at their own width at the start of the row.
        row->addStretch(1);
        column->addLayout(row);
    }

    auto* buttons = new QHBoxLayout;
    auto* remove =
        new QPushButton(materialIcon(QStringLiteral("delete"), IconStyle::Round, 18, c.danger),
                        QStringLiteral("حذف"), card);
    remove->setObjectName(QStringLiteral("heldDelete"));
    remove->setStyleSheet(
        QStringLiteral("QPushButton { border: 1px solid %1; color: %1; background: transparent; "
                       "border-radius: 8px; padding: 6px 12px; }")
            .arg(cssColor(c.danger)));
    // The record is captured by value. _rebuild() works from a list that _confirmDelete()
    // replaces, so a reference into it would dangle by the time of a click.
    connect(remove, &QPushButton::clicked, this, [this, record] { _confirmDelete(record); });
    auto* restoreButton =
        new QPushButton(materialIcon(QStringLiteral("play_arrow"), IconStyle::Round, 18, Qt::white),
                        QStringLiteral("بازیابی و ادامه فروش"), card);
    restoreButton->setObjectName(QStringLiteral("heldRestore"));
    restoreButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                                "border-radius: 8px; padding: 6px 12px; }")
                                     .arg(cssColor(c.success)));
    connect(restoreButton, &QPushButton::clicked, this, [this, record] { restore(record); });
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(restoreButton);
    column->addLayout(buttons);
    return card;
}

void HeldInvoicesSheet::restore(const HeldInvoiceData& record) {
    // The sheet closes first; the counter's message follows.
    const auto onRestore = _onRestore;
    // From here on the callback is used through the local copy and no member is read, so handing
    // the invoice over does not depend on the sheet outliving the close.
    CustomModalBottomSheet::closeEnclosing(this);
    // A sheet made without a callback just closes.
    if (onRestore) {
        onRestore(record);
    }
}

// Nothing is removed without a yes; an unset confirmDelete counts as no.
void HeldInvoicesSheet::_confirmDelete(const HeldInvoiceData& record) {
    if (!confirmDelete || !confirmDelete(record)) {
        return;
    }
    HeldInvoicesService::instance().removeHeldInvoice(record.id);
    // The list is read back from the service rather than edited here, so the cards and the count
    // show what the service really holds after the removal.
    _invoices = HeldInvoicesService::instance().heldInvoices();
    // This discards the card whose delete button is still handling its click, which works because
    // clear() defers the deletion of widgets.
    _rebuild();
}

// Static and independent of any open sheet, so other screens can ask the same question with their
// own parent widget.
bool HeldInvoicesSheet::askDelete(QWidget* parent, const HeldInvoiceData& record,
                                  const QString& what) {
    ChoiceQuestion question;
    question.tone = ChoiceQuestion::Tone::warning;
    question.title = QStringLiteral("حذف فاکتور معلق");
    // An empty `what` adds nothing, not even its trailing space, so the quoted title follows the
    // opening words directly.
    question.text = QStringLiteral("آیا از حذف ") + (what.isEmpty() ? QString() : what + u' ') +
                    u'"' + record.title + QStringLiteral("\" به مبلغ ") +
                    moneytext::groupDigits(record.allOrdersFinalPrice) +
                    QStringLiteral(" تومان اطمینان دارید؟");
    // The order matters: the result is compared with 1, the position of the delete button counted
    // from 0. Swapping the two would make "cancel" delete the invoice.
    question.buttons = {{QStringLiteral("انصراف"), ChoiceQuestion::Role::cancel},
                        {QStringLiteral("حذف فاکتور"), ChoiceQuestion::Role::destructive}};
    return askChoice(parent, question) == 1;
}
