/*
 * Turns report totals and stored records into finished widgets and hands them back, keeping
 * nothing between calls. The summary row builds its figures through one shared card builder, while
 * invoice and expense rows start from the same framed card and fill it with an icon, a main column
 * and a narrow side column. Text size is set through the font and colour through a style sheet, so
 * the two can be set apart. A row reads its text colours, and for an invoice the buyer's name,
 * once while it is built, so later changes show only when the row is drawn again.
 */
#include "screens/reports/sale_report_cards.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "db/customer_store.h"
#include "db/db.h"
#include "models/sale_report_pass.h"
#include "theme/amount_colour.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"

namespace {

using salereportcards::reportLabel;

// The ground is written with its alpha (#AARRGGBB), so a translucent colour stays translucent; the
// text colour is written without one and is opaque.
QString badgeStyle(const QColor& text, const QColor& ground) {
    return QStringLiteral("color: %1; background: %2; border-radius: 6px; padding: 1px 6px;")
        .arg(text.name(), ground.name(QColor::HexArgb));
}

// The buyer's name as the store holds it now, read when the row is drawn: a phone → name table
// kept across rows would outlive a rename and the store that filled it (the phone is indexed).
QString customerName(DB& db, const QString& phone) {
    // An empty phone cannot name a buyer, so it gets the fixed "no name" text without a query.
    if (phone.isEmpty()) {
        return QStringLiteral("بدون نام");
    }
    // This is one lookup for each invoice row drawn. An unknown phone, or a customer stored
    // without a name, falls back to the phone itself, so the row still tells buyers apart.
    const std::optional<StoreUser> user = CustomerStore(db).getStoreUserByPhone(phone);
    return user && !user->name.isEmpty() ? user->name : phone;
}

// A row's white icon on a round badge shaded from `from` to `to`.
QLabel* roundIcon(const QString& icon, const QString& from, const QString& to, QWidget* parent) {
    auto* badge = new QLabel(parent);
    badge->setFixedSize(44, 44);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(materialPixmap(icon, IconStyle::Round, 24, Qt::white));
    // The radius of 22 is half the fixed 44 pixel side, which makes the square label a circle;
    // change both together.
    badge->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
                                        "stop:0 %1, stop:1 %2); border-radius: 22px;")
                             .arg(from, to));
    return badge;
}

// The limit counts the kept characters, not the dots: with a limit of 25, a name of 25 stays whole
// and one of 26 becomes 25 characters plus "...", 28 in all.
QString cut(const QString& text, int length) {
    return text.size() > length ? text.left(length) + QStringLiteral("...") : text;
}

// The small shaded box of a row: "شماره: " with the device code and number, "شناسه: " and the id.
QLabel* numbersBox(const QString& deviceCode, qint64 number, qint64 id, QWidget* parent) {
    // Code "A", number 12 and id 340 give "A-12" on the first line and 340 on the second. An empty
    // device code drops the dash as well, leaving just 12.
    auto* box = reportLabel(QStringLiteral("شماره: ") +
                                (deviceCode.isEmpty() ? QString() : deviceCode + QLatin1Char('-')) +
                                QString::number(number) + QLatin1Char('\n') +
                                QStringLiteral("شناسه: ") + QString::number(id),
                            parent, 11);
    // Alpha 90 of 255 lets about 35 % of the divider colour through, so the box tints the card
    // behind it. The colour must be written as HexArgb below or the alpha would be lost.
    QColor shade = AppTheme::current().colors.divider;
    shade.setAlpha(90);
    box->setStyleSheet(
        QStringLiteral("border: none; background: %1; border-radius: 6px; padding: 3px 6px;")
            .arg(shade.name(QColor::HexArgb)));
    return box;
}

// Runs an action when the watched row is clicked.
class RowClick : public QObject {
public:
    // The parent owns the filter, so it is deleted with the row, and whatever the action has
    // captured goes with it.
    RowClick(QObject* parent, std::function<void()> action)
        : QObject(parent), _action(std::move(action)) {}

protected:
    // The action runs on the release of the left button, not on the press. Returning true ends the
    // handling of that release; every other event returns false and reaches the frame as usual.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            _action();
            return true;
        }
        return false;
    }

private:
    std::function<void()> _action;
};

}  // namespace

namespace salereportcards {

// The size is in pixels and goes into the font, so callers can set a style sheet with just a
// colour and border and still keep the size and weight.
QLabel* reportLabel(const QString& text, QWidget* parent, int pixelSize, bool bold) {
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    l->setFont(f);
    return l;
}

QFrame* reportCard(QWidget* parent) {
    auto* frame = new QFrame(parent);
    // QLabel is itself a QFrame, so a plain "QFrame" rule would draw the border and rounding
    // around each label inside the card too. The object name limits the rule to this frame.
    frame->setObjectName(QStringLiteral("reportCard"));
    AppTheme::whenApplied(frame, [frame](const ThemeColors& c) {
        frame->setStyleSheet(QStringLiteral("QFrame#reportCard { background: %1; border: 1px solid "
                                            "%2; border-radius: 20px; }")
                                 .arg(c.surface.name(), c.divider.name()));
    });
    return frame;
}

// The frame is created without a parent, so the caller owns it until it is put into a layout or
// given a parent.
QFrame* summaryCard(const QString& heading, qint64 amount, const QColor& colour,
                    const QString& iconName, bool count, bool primary) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* frame = new QFrame();
    frame->setObjectName(QStringLiteral("summaryCard"));
    frame->setFixedSize(145, 118);
    const QColor text = primary ? QColor(Qt::white) : c.bodyLarge;
    // The primary card is shaded from its colour at alpha 204 of 255, which is 80 %, to the full
    // colour. The others use the theme's surface and divider and show their colour in the icon
    // alone.
    frame->setStyleSheet(
        primary ? QStringLiteral("QFrame#summaryCard { border-radius: 16px; background: "
                                 "qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 %1, stop:1 %2); }")
                      .arg(QColor(colour.red(), colour.green(), colour.blue(), 204)
                               .name(QColor::HexArgb),
                           colour.name())
                : QStringLiteral("QFrame#summaryCard { border-radius: 16px; background: %1; "
                                 "border: 1px solid %2; }")
                      .arg(c.surface.name(), c.divider.name()));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    auto* icon = new QLabel(frame);
    icon->setFixedSize(34, 34);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(
        materialPixmap(iconName, IconStyle::Round, 20, primary ? QColor(Qt::white) : colour));
    // On the filled card the icon sits on a faint white patch; on a plain card it sits on its own
    // colour at alpha 30 of 255, about 12 %, so the icon stays readable against it.
    QColor ground = primary ? QColor(255, 255, 255, 60) : colour;
    if (!primary) {
        ground.setAlpha(30);
    }
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; border: none;")
                            .arg(ground.name(QColor::HexArgb)));
    layout->addWidget(icon);
    auto* title = reportLabel(heading, frame, 12);
    title->setStyleSheet(
        QStringLiteral("color: %1; border: none; background: transparent;").arg(text.name()));
    layout->addWidget(title);
    // A loss keeps its minus before the digits ("-1,485,000 تومان", not "1,485,000- تومان").
    const QString valueText = count ? moneytext::groupDigits(amount)
                                    : moneytext::signedAmount(amount) + QStringLiteral(" تومان");
    // The label starts empty because the text is shortened with the label's own font metrics,
    // which are right only once size and weight are set.
    auto* value = reportLabel(QString(), frame, 14, true);
    value->setStyleSheet(
        QStringLiteral("color: %1; border: none; background: transparent;").arg(text.name()));
    // 121 is the card's width less its side margins: 145 - 12 - 12. A change to either needs a
    // change here, or long sums are cut too early or clipped.
    value->setText(value->fontMetrics().elidedText(valueText, Qt::ElideRight, 121));
    // The tooltip holds the whole figure, since the label may show a shortened one.
    value->setToolTip(valueText);
    layout->addWidget(value);
    return frame;
}

// The order of the list is the order of the cards. Only net profit is primary, and only the
// invoice count is written without the currency.
QList<QFrame*> summaryCards(const salereport::Totals& totals) {
    const ThemeColors& c = AppTheme::current().colors;
    const salereport::Totals& t = totals;
    struct Card {
        QString title;
        qint64 value;
        QColor colour;
        QString icon;
        bool count;
        bool primary;
    };
    // The profit colour comes from signedAmountColour, which is given the amount, and it fills the
    // whole primary card; the other three colours are fixed.
    const QList<Card> cards = {
        {QStringLiteral("سود خالص"), t.recentNetProfit(),
         signedAmountColour(double(t.recentNetProfit()), QColor(0x00, 0x96, 0x88), c),
         QStringLiteral("account_balance_wallet"), false, true},
        {QStringLiteral("فروش کل"), t.recentSales, QColor(0x21, 0x96, 0xF3),
         QStringLiteral("shopping_cart"), false, false},
        {QStringLiteral("هزینه جاری"), t.recentExpenses, QColor(0xFF, 0x52, 0x52),
         QStringLiteral("trending_down"), false, false},
        {QStringLiteral("تعداد فاکتور"), t.recentInvoiceCount, QColor(0xFF, 0x98, 0x00),
         QStringLiteral("receipt_long"), true, false},
    };
    QList<QFrame*> frames;
    // The frames still have no parent here, so the caller has to take each one over.
    for (const Card& item : cards) {
        frames.append(
            summaryCard(item.title, item.value, item.colour, item.icon, item.count, item.primary));
    }
    return frames;
}

// The main column takes all spare width (stretch 1), which keeps the side column with date and
// numbers at its natural size.
QWidget* invoiceRow(DB& db, const StoreMainInvoice& invoice, const QDate& today,
                    std::function<void()> open, QWidget* parent) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* frame = reportCard(parent);
    // The record's id is kept on the widget as a dynamic property, so a row can be matched to its
    // invoice without a separate table.
    frame->setProperty("invoiceId", invoice.id);
    frame->setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(roundIcon(QStringLiteral("shopping_bag"), QStringLiteral("#F48FB1"),
                                QStringLiteral("#E91E63"), frame));
    auto* main = new QVBoxLayout();
    auto* nameRow = new QHBoxLayout();
    auto* name = reportLabel(cut(customerName(db, invoice.phone), 25), frame, 15, true);
    name->setStyleSheet(QStringLiteral("border: none; color: %1;").arg(c.title.name()));
    nameRow->addWidget(name);
    auto* debt = reportLabel(
        invoice.hasDebt ? QStringLiteral("بدهکار") : QStringLiteral("پرداخت شده"), frame, 11, true);
    debt->setStyleSheet(invoice.hasDebt
                            ? badgeStyle(QColor(0xD3, 0x2F, 0x2F), QColor(0xFF, 0xEB, 0xEE))
                            : badgeStyle(QColor(0x2E, 0x7D, 0x32), QColor(0xE8, 0xF5, 0xE9)));
    nameRow->addWidget(debt);
    nameRow->addStretch(1);
    main->addLayout(nameRow);
    auto* amount =
        reportLabel(moneytext::toman(salereport::invoiceNetPrice(invoice)), frame, 15, true);
    amount->setStyleSheet(QStringLiteral("border: none; color: #1E88E5;"));
    main->addWidget(amount);
    layout->addLayout(main, 1);
    auto* side = new QVBoxLayout();
    // This badge is added for unregistered invoices only, so a registered row's side column starts
    // with the date.
    if (!invoice.isRegistered) {
        auto* unsent = reportLabel(QStringLiteral("ثبت نشده"), frame, 11, true);
        unsent->setStyleSheet(badgeStyle(QColor(0xE6, 0x4A, 0x19), QColor(0xFB, 0xE9, 0xE7)));
        side->addWidget(unsent, 0, Qt::AlignLeft);
    }
    auto* date = reportLabel(
        salereport::jalaliDashText(invoice.date, today) + QStringLiteral("  ") + invoice.time,
        frame, 12);
    date->setStyleSheet(QStringLiteral("border: none; color: %1;").arg(c.bodyMedium.name()));
    side->addWidget(date, 0, Qt::AlignLeft);
    // An unregistered invoice shows 0 as its id, whatever its record holds; its sequence number is
    // shown either way.
    auto* numbers =
        numbersBox(invoice.deviceCode, invoice.seqId, invoice.isRegistered ? invoice.id : 0, frame);
    side->addWidget(numbers, 0, Qt::AlignLeft);
    layout->addLayout(side);
    // The click filter belongs to the frame and takes over the action, so `open` must not be used
    // after this line.
    frame->installEventFilter(new RowClick(frame, std::move(open)));
    return frame;
}

// Built like an invoice row but with no click action and no hand cursor, and it needs no database
// because all of its text is in the record.
QWidget* expenseRow(const Expense& expense, const QDate& today, QWidget* parent) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* frame = reportCard(parent);
    frame->setProperty("expenseId", expense.id);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->addWidget(roundIcon(QStringLiteral("arrow_downward"), QStringLiteral("#FF8A80"),
                                QStringLiteral("#FF5252"), frame));
    auto* main = new QVBoxLayout();
    auto* name = reportLabel(cut(expense.name, 30), frame, 14, true);
    name->setStyleSheet(QStringLiteral("border: none; color: %1;").arg(c.title.name()));
    main->addWidget(name);
    bool whole = false;
    // The price is stored as text. " 12000 " parses once trimmed and is shown grouped; "12.5" or
    // an empty text does not parse as a whole number and is shown as it was written, followed by
    // the currency.
    const qint64 price = expense.price.trimmed().toLongLong(&whole);
    auto* amount = reportLabel(whole ? moneytext::groupDigits(price) + QStringLiteral(" تومان")
                                     : expense.price + QStringLiteral(" تومان"),
                               frame, 14, true);
    amount->setStyleSheet(QStringLiteral("border: none; color: #FF5252;"));
    main->addWidget(amount);
    layout->addLayout(main, 1);
    auto* side = new QVBoxLayout();
    auto* date = reportLabel(salereport::jalaliDashText(expense.date, today), frame, 12);
    date->setStyleSheet(QStringLiteral("border: none; color: %1;").arg(c.bodyMedium.name()));
    side->addWidget(date, 0, Qt::AlignLeft);
    // An expense has no separate sequence number here, so its id fills both lines: expense 7 shows
    // 7 twice, the first with the device code in front when there is one.
    auto* numbers = numbersBox(expense.deviceCode, expense.id, expense.id, frame);
    side->addWidget(numbers, 0, Qt::AlignLeft);
    layout->addLayout(side);
    return frame;
}

}  // namespace salereportcards
