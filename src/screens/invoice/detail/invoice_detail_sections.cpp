/*
 * Builds the cards of the invoice detail sheet: general information with the buyer, the money
 * summary, and the product lines with the payment forms. The figures come ready in
 * `InvoiceDetailShown`; the cards lay them out and do not work out totals again, so that structure
 * has to be consistent before a card is built. The lines table is the one part that reads the
 * database, for the product pictures. The cards are made without a parent, so the caller has to
 * place them in a layout or otherwise own them.
 */
#include "screens/invoice/detail/invoice_detail_sections.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "db/db.h"
#include "db/product_store.h"
#include "screens/invoice/detail/invoice_cards.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"
#include "util/number_to_words.h"

namespace {

// On a narrower sheet the table keeps this width and scrolls sideways, so the columns are not
// squeezed.
constexpr int kTableMinWidth = 900;

QString amountText(qint64 amount) {
    return moneytext::groupDigits(amount) + QStringLiteral(" تومان");
}

// Keeps a table's first column fixed and shares the rest of its width among the others.
class ColumnShares : public QObject {
public:
    // `shares` needs one weight for each column after the first, with a sum above 0, since `apply`
    // divides by it. The table is the parent, so the helper lives exactly as long as the table it
    // adjusts.
    ColumnShares(QTableWidget* table, int firstWidth, QList<int> shares)
        : QObject(table), _table(table), _first(firstWidth), _shares(std::move(shares)) {
        // The viewport is watched because its width is the room the columns really have. The call
        // after it sets the widths once, without waiting for a resize.
        table->viewport()->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            apply();
        }
        // The event is only observed; returning true would keep the table from handling its own
        // resize.
        return false;
    }

private:
    void apply() {
        int total = 0;
        for (int share : _shares) {
            total += share;
        }
        const int rest = std::max(0, _table->viewport()->width() - _first);
        _table->setColumnWidth(0, _first);
        int used = _first;
        for (int i = 0; i < _shares.size(); ++i) {
            const bool last = i + 1 == _shares.size();
            // Integer division drops fractions, so the last column takes what is left and no gap
            // remains. At width 900 with a first column of 56 and weights 3, 1, 2, 1, 2, 2, the
            // rest is 844: the columns get 230, 76, 153, 76 and 153, and the last gets 156.
            const int width = last ? _table->viewport()->width() - used : rest * _shares[i] / total;
            _table->setColumnWidth(i + 1, width);
            used += width;
        }
    }
    QTableWidget* _table;
    int _first;
    QList<int> _shares;
};

// With `maxLines` above 1 the text wraps, and what goes beyond that many lines is cut off by the
// height limit. The row has no parent until the caller adds it to a layout.
QWidget* infoRow(const QString& icon, const QString& labelText, const QString& value,
                 int maxLines = 1) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* iconLabel = new QLabel(row);
    iconLabel->setPixmap(materialPixmap(icon, IconStyle::Outlined, 18));
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* text = new QLabel(labelText + QStringLiteral(": ") + value, row);
    text->setObjectName(QStringLiteral("infoRow"));
    text->setWordWrap(maxLines > 1);
    if (maxLines > 1) {
        // The limit follows the font: with a line spacing of 20 and 3 lines it is 62 pixels.
        text->setMaximumHeight(text->fontMetrics().lineSpacing() * maxLines + 2);
    }
    layout->addWidget(text, 1);
    return row;
}

QWidget* priceRow(const QString& labelText, qint64 amount, const QString& color = QString(),
                  bool isDeduction = false, bool isTotal = false) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->addWidget(invoiceLabel(labelText, row, isTotal ? 2 : 0, isTotal));
    layout->addStretch(1);
    auto* value = invoiceLabel(
        isDeduction ? moneytext::deduction(amount) + QStringLiteral(" تومان") : amountText(amount),
        row, isTotal ? 3 : 0, true);
    value->setObjectName(QStringLiteral("priceValue"));
    // The amounts share one object name, so the label is stored as a property to tell which row a
    // value belongs to.
    value->setProperty("rowLabel", labelText);
    // A deduction is shown in the danger tone whatever `color` says. An empty or unknown tone
    // keeps the normal text colour set in the callback below.
    const QString tone = isDeduction ? QStringLiteral("danger") : color;
    AppTheme::whenApplied(value, [value, tone](const ThemeColors& c) {
        QColor colour = c.bodyLarge;
        if (tone == QLatin1String("danger")) {
            colour = c.danger;
        } else if (tone == QLatin1String("success")) {
            colour = c.success;
        } else if (tone == QLatin1String("accent")) {
            colour = c.primary;
        }
        value->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(colour)));
    });
    layout->addWidget(value);
    return row;
}

// Shows the lines in a table tall enough for all its rows, inside a scroll area that moves
// sideways only. Cell colours are taken from the current theme while the table is built.
QWidget* linesTable(DB& db, const QList<StoreOrder>& orders) {
    auto* table = new QTableWidget(int(orders.size()), 7);
    table->setObjectName(QStringLiteral("linesTable"));
    table->setLayoutDirection(Qt::RightToLeft);
    table->setHorizontalHeaderLabels({QStringLiteral("ردیف"), QStringLiteral("نام محصول"),
                                      QStringLiteral("تعداد"), QStringLiteral("فی (تومان)"),
                                      QStringLiteral("تخفیف"), QStringLiteral("قیمت تمام شده"),
                                      QStringLiteral("جمع (تومان)")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    // The table's own bars stay off: its height is fixed to fit the rows, and the scroll area
    // around it does the sideways scrolling.
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setMinimumWidth(kTableMinWidth);
    constexpr int kRowHeight = 44;
    table->verticalHeader()->setDefaultSectionSize(kRowHeight);
    table->setFrameShape(QFrame::NoFrame);
    // Not kept in a variable because the table owns it. The row number gets 56 pixels, and the six
    // weights match the other six columns.
    new ColumnShares(table, 56, {3, 1, 2, 1, 2, 2});
    for (int r = 0; r < orders.size(); ++r) {
        const StoreOrder& order = orders[r];
        // Creates a centred cell, hands it to the table, which then owns it, and returns it for
        // further styling.
        const auto item = [&](int column, const QString& text) {
            auto* cell = new QTableWidgetItem(text);
            cell->setTextAlignment(Qt::AlignCenter);
            table->setItem(r, column, cell);
            return cell;
        };
        item(0, QString::number(r + 1));
        // The name is drawn by the label placed over this cell. The cell keeps the text but paints
        // it transparent, so it does not show through twice.
        item(1, order.name)->setForeground(Qt::transparent);
        auto* nameCell = new QWidget;
        auto* nameRow = new QHBoxLayout(nameCell);
        nameRow->setContentsMargins(6, 2, 6, 2);
        // Looked up once per line. A product that is not found gives an empty picture path, and
        // the name still comes from the sale itself.
        const std::optional<StoreProducts> product = ProductStore(db).getProductById(order.id);
        nameRow->addWidget(new ProductBadge(product ? product->image : QString(), 32, nameCell));
        auto* name = new QLabel(nameCell);
        name->setWordWrap(true);
        // Long names wrap to two lines at most, which keeps them within the fixed row height.
        name->setMaximumHeight(name->fontMetrics().lineSpacing() * 2 + 2);
        name->setText(order.name);
        nameRow->addWidget(name, 1);
        table->setCellWidget(r, 1, nameCell);
        item(2, invoicedetail::countText(order.count));
        item(3, moneytext::groupDigits(order.price));
        // Percentages below 1 show a dash and keep the normal colour; from 1 up the number is
        // shown in the danger colour.
        auto* off = item(4, order.off < 1 ? QStringLiteral("-")
                                          : QString::number(order.off) + QStringLiteral(" %"));
        if (order.off >= 1) {
            off->setForeground(AppTheme::current().colors.danger);
        }
        // This column is the production price stored with the line, not the price after discount.
        item(5, moneytext::groupDigits(order.productionPrice));
        // The same function feeds the total in `readLines`, so this column adds up to the invoice
        // total.
        item(6, moneytext::groupDigits(invoicedetail::rowAmount(order)))
            ->setForeground(AppTheme::current().colors.success);
    }
    // Three rows take 132 pixels plus the header and 4 spare. It relies on the rows having the
    // default height set above.
    table->setFixedHeight(table->horizontalHeader()->sizeHint().height() +
                          kRowHeight * int(orders.size()) + 4);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("linesScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the table grow with a wide sheet; the minimum width set on it still holds on a narrow
    // one.
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(table);
    // Room for the sideways bar is reserved even while it is hidden, so it does not cover the last
    // row when it appears.
    scroll->setFixedHeight(table->height() + scroll->horizontalScrollBar()->sizeHint().height() +
                           2);
    return scroll;
}

QWidget* paymentFormsBox(const QList<QPair<QString, QString>>& form) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("paymentForms"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 8, 0, 0);
    column->addWidget(invoiceLabel(QStringLiteral("فرم‌های پرداخت"), box, 1, true));
    auto* grid = new QGridLayout;
    int i = 0;
    for (const auto& [key, value] : form) {
        QFrame* entry = invoiceCard(box);
        entry->setFixedWidth(250);
        auto* inner = new QVBoxLayout(entry);
        inner->addWidget(invoiceLabel(key, entry, 0, true));
        auto* v = invoiceLabel(value, entry);
        v->setObjectName(QStringLiteral("paymentFormValue"));
        inner->addWidget(v);
        // Fills three entries to a row in their stored order: the fifth has index 4 and lands in
        // row 1, column 1.
        grid->addWidget(entry, i / 3, i % 3);
        ++i;
    }
    column->addLayout(grid);
    return box;
}
}  // namespace

namespace invoicedetail {

// The button carries an icon and no text, so the tooltip is what names the action. The caller
// connects the click.
QToolButton* frostedAction(const QString& icon, const QString& tooltip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    button->setIcon(materialIcon(icon, IconStyle::Round, 22));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(38, 38);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* detailInfoCard(const InvoiceDetailShown& shown) {
    QFrame* card = invoiceCard(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto* title = new QHBoxLayout;
    title->addWidget(invoiceLabel(QStringLiteral("اطلاعات فاکتور"), card, 1, true));
    title->addStretch(1);
    // A turn of 0 means there is none, which leaves out both this chip and the turn row further
    // down.
    if (shown.turn > 0) {
        title->addWidget(invoiceChip(QStringLiteral("نوبت: ") + QString::number(shown.turn),
                                     QStringLiteral("accent"), card));
    }
    // Stays a dash when no stored invoice was found. Otherwise device code "A3" and sequence
    // number 57 give "A3-57", and without a device code just "57".
    QString number = QStringLiteral("-");
    if (shown.invoice) {
        number =
            (shown.invoice->deviceCode.isEmpty() ? QString() : shown.invoice->deviceCode + "-") +
            QString::number(shown.invoice->seqId);
    }
    auto* numberChip =
        invoiceChip(QStringLiteral("شماره فاکتور: ") + number, QStringLiteral("muted"), card);
    numberChip->setObjectName(QStringLiteral("invoiceNumberChip"));
    title->addWidget(numberChip);
    column->addLayout(title);
    column->addWidget(
        infoRow(QStringLiteral("calendar_today"), QStringLiteral("تاریخ"), shown.date));
    column->addWidget(
        infoRow(QStringLiteral("schedule"), QStringLiteral("ساعت"), shown.input.time));
    if (shown.turn > 0) {
        column->addWidget(infoRow(QStringLiteral("confirmation_number"),
                                  QStringLiteral("نوبت فاکتور"), QString::number(shown.turn)));
    }
    // An unregistered sale shows 0. A registered one shows the id of its stored invoice, or a dash
    // if that was not found.
    QString dbId = QStringLiteral("0");
    if (shown.input.isRegistered) {
        dbId = shown.invoice ? QString::number(shown.invoice->id) : QStringLiteral("-");
    }
    column->addWidget(infoRow(QStringLiteral("storage"), QStringLiteral("شناسه دیتابیس"), dbId));
    // The divider and heading appear when at least one buyer detail exists. Each row then tests
    // its own value, so no label is left without text.
    if (!shown.name.isEmpty() || !shown.userPhone.isEmpty() || !shown.address.isEmpty()) {
        auto* line = invoiceDivider(card);
        column->addWidget(line);
        auto* buyer = invoiceLabel(QStringLiteral("مشخصات خریدار"), card, 0, true);
        buyer->setObjectName(QStringLiteral("buyerHeading"));
        column->addWidget(buyer);
        if (!shown.name.isEmpty()) {
            column->addWidget(infoRow(QStringLiteral("person"), QStringLiteral("نام"), shown.name));
        }
        if (!shown.userPhone.isEmpty()) {
            column->addWidget(
                infoRow(QStringLiteral("phone"), QStringLiteral("تلفن"), shown.userPhone));
        }
        if (!shown.address.isEmpty()) {
            column->addWidget(
                infoRow(QStringLiteral("location_on"), QStringLiteral("آدرس"), shown.address, 3));
        }
    }
    return card;
}

// Rows run from the total through the discounts and the paid part to the amount due. Discounts of
// 0 are left out, and `off` is an amount of money here, unlike the percent of a line.
QWidget* detailSummaryCard(const InvoiceDetailShown& shown) {
    QFrame* card = invoiceCard(nullptr);
    card->setObjectName(QStringLiteral("invoiceCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->addWidget(invoiceLabel(QStringLiteral("خلاصه وضعیت مالی"), card, 1, true));
    column->addWidget(priceRow(QStringLiteral("جمع کل فاکتور"), shown.total));
    if (shown.input.off > 0) {
        column->addWidget(
            priceRow(QStringLiteral("تخفیف فروشگاه"), shown.input.off, QString(), true));
    }
    if (shown.clubOff > 0) {
        column->addWidget(
            priceRow(QStringLiteral("تخفیف قرعه کشی"), shown.clubOff, QString(), true));
    }
    // Tied to the credit flag and not to the amount, so a credit sale with nothing paid yet still
    // shows the row with 0.
    if (shown.input.debtPricing) {
        column->addWidget(priceRow(QStringLiteral("مبلغ پرداخت شده"), shown.input.debt,
                                   QStringLiteral("success")));
    }
    auto* line = invoiceDivider(card);
    column->addWidget(line);
    column->addWidget(priceRow(QStringLiteral("مبلغ قابل پرداخت"), shown.payable,
                               QStringLiteral("accent"), false, true));
    // Spelled out from the same value as the row above, so the words and the digits agree.
    auto* words =
        invoiceLabel(numberToPersianWords(shown.payable) + QStringLiteral(" تومان"), card, -1);
    words->setObjectName(QStringLiteral("payableWords"));
    words->setWordWrap(true);
    // In a right-to-left layout Qt mirrors a plain left alignment; `AlignAbsolute` keeps the text
    // on the real left.
    words->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    column->addWidget(words);
    return card;
}

QWidget* detailLinesCard(DB& db, const InvoiceDetailShown& shown) {
    QFrame* card = invoiceCard(nullptr);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    auto* title = new QHBoxLayout;
    title->addWidget(invoiceLabel(QStringLiteral("لیست محصولات فاکتور"), card, 1, true));
    title->addStretch(1);
    // The digit groups of `countText` are taken out again here, so 1250 reads "1250" and not
    // "1,250".
    auto* count =
        invoiceChip(QStringLiteral("تعداد کل کالا: ") +
                        invoicedetail::countText(shown.totalCount).remove(QLatin1Char(',')),
                    QStringLiteral("accent"), card);
    count->setObjectName(QStringLiteral("totalCountChip"));
    title->addWidget(count);
    column->addLayout(title);
    // Without lines a notice takes the place of the table, and the database is not asked.
    if (shown.orders.isEmpty()) {
        auto* none = invoiceLabel(QStringLiteral("محصولی در فاکتور ثبت نشده است"), card);
        none->setObjectName(QStringLiteral("noLines"));
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none);
    } else {
        column->addWidget(linesTable(db, shown.orders));
    }
    if (!shown.form.isEmpty()) {
        column->addWidget(paymentFormsBox(shown.form));
    }
    // Takes up spare height, so the content stays at the top when the card is stretched.
    column->addStretch(1);
    return card;
}

}  // namespace invoicedetail
