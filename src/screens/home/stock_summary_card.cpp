/*
 * Adds up the stock of a product list and shows the totals in a small right-to-left card. A caller
 * turns the products into a StockFigures value with of() and passes it to setFigures(), which
 * keeps a copy and rewrites the texts and the profit colours. The constructor builds the labels
 * first and then calls setFigures() itself, so the card shows zeros until real figures arrive. A
 * mouse release on the profit box comes in through the event filter, which fills a dialog from the
 * kept copy.
 */
#include "screens/home/stock_summary_card.h"

#include "models/store_products.h"
#include "theme/amount_colour.h"
#include "theme/app_theme.h"
#include "util/money.h"
#include "util/money_text.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The amount passes through double, which holds whole numbers exactly up to 2^53.
QString tomanText(qint64 amount) {
    return moneytext::toman(double(amount));
}

}  // namespace

// Each product is cut to a whole amount before it is added, so the total can be below the cut sum:
// 10.6 and 10.6 add up to 20, not 21. An empty list gives zeros.
StockFigures StockFigures::of(const QList<StoreProducts>& products) {
    StockFigures f;
    for (const StoreProducts& p : products) {
        f.totalCount += p.count;
        f.totalCost += money::lineGross(p.productionPrice, p.count, money::Rounding::TowardZero);
        // Stock is valued as the counter would sell it, discount and all.
        f.totalValue += money::lineAmount(p.price, p.count, double(p.off));
    }
    return f;
}

// Wholeness is tested before rounding: 12.0 gives "12" and 2.5 gives "2.5", but 2.96 gives "3.0".
// The value must fit in a qint64 for the cast.
QString StockSummaryCard::countText(double value) {
    if (value == std::trunc(value)) {
        return QString::number(qint64(value));
    }
    return QString::number(value, 'f', 1);
}

StockSummaryCard::StockSummaryCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stockSummaryCard"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("🏬  خلاصه انبار من"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    column->addWidget(line);
    _count = _row(QStringLiteral("تعداد کل کالاها"), QStringLiteral("📦"), QColor("#00897b"));
    _cost = _row(QStringLiteral("سرمایه خرید"), QStringLiteral("🛒"), QColor("#ff8f00"));
    _value = _row(QStringLiteral("ارزش فروش"), QStringLiteral("🏷"), QColor("#43a047"));
    // _row() hands back only the value label; its parent is the row widget that holds icon,
    // caption and value, and that is what goes into the column. The order of this list is the
    // order on the card.
    for (QLabel* value : {_count, _cost, _value}) {
        column->addWidget(value->parentWidget());
    }
    _profitBox = new QFrame;
    // The style sheet set in setFigures() selects the box by this name, so the two must change
    // together.
    _profitBox->setObjectName(QStringLiteral("profitBox"));
    _profitBox->setCursor(Qt::PointingHandCursor);
    // A plain frame has no clicked signal, so its mouse events are routed through eventFilter() of
    // this card.
    _profitBox->installEventFilter(this);
    auto* profitRow = new QHBoxLayout(_profitBox);
    auto* caption = new QLabel(QStringLiteral("سود ناخالص تخمینی:"));
    caption->setMinimumWidth(40);
    profitRow->addWidget(caption, 1);
    _profit = new QLabel;
    _profit->setObjectName(QStringLiteral("profitValue"));
    profitRow->addWidget(_profit);
    column->addWidget(_profitBox);
    // Must come last, since it writes to the labels and the box created above.
    setFigures({});
}

// Adding the labels to the layout makes the row widget their parent, so returning the value label
// is enough to reach the whole row.
QLabel* StockSummaryCard::_row(const QString& caption, const QString& icon, const QColor& colour) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* tile = new QLabel(icon);
    tile->setFixedSize(30, 30);
    tile->setAlignment(Qt::AlignCenter);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    // The HexArgb form is needed to carry the tint's alpha; the default name() would drop it and
    // give a solid tile.
    tile->setStyleSheet(
        QStringLiteral("background:%1;border-radius:8px;").arg(tint.name(QColor::HexArgb)));
    layout->addWidget(tile);
    layout->addWidget(new QLabel(caption), 1);
    auto* value = new QLabel;
    QFont bold = value->font();
    bold.setBold(true);
    value->setFont(bold);
    layout->addWidget(value);
    return value;
}

void StockSummaryCard::setFigures(const StockFigures& figures) {
    // The dialog opened from the profit box reads this copy, not the label text.
    _figures = figures;
    _count->setText(countText(figures.totalCount) + QStringLiteral(" عدد"));
    _cost->setText(tomanText(figures.totalCost));
    _value->setText(tomanText(figures.totalValue));
    // The whole figure: a shortened one would read ten times too small.
    _profit->setText(tomanText(figures.profit()));
    // Stock valued below its cost is a loss in waiting, not good news.
    QColor ground = signedAmountColour(double(figures.profit()), QColor(67, 160, 71));
    ground.setAlphaF(0.12f);
    // The selector keeps the background on the box itself; without it the caption and value labels
    // inside would take it too.
    _profitBox->setStyleSheet(
        QStringLiteral("#profitBox{background:%1;border-radius:8px;}").arg(cssColor(ground)));
    _profit->setStyleSheet(
        QStringLiteral("color:%1;font-weight:bold;")
            .arg(signedAmountColour(double(figures.profit()), QColor(0x2e, 0x7d, 0x32)).name()));
}

// Reacts to the release of any mouse button on the profit box and passes everything else on.
bool StockSummaryCard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _profitBox && event->type() == QEvent::MouseButtonRelease) {
        // open() returns at once, so the dialog lives on the heap and WA_DeleteOnClose frees it.
        // Its text is fixed when it opens; a later setFigures() doesn't change it.
        auto* dialog = new QDialog(window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setLayoutDirection(Qt::RightToLeft);
        dialog->setWindowTitle(QStringLiteral("سود پیش‌بینی شده کامل"));
        auto* column = new QVBoxLayout(dialog);
        auto* title = new QLabel(QStringLiteral("سود پیش‌بینی شده کامل"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        column->addWidget(title);
        auto* whole = new QLabel(tomanText(_figures.profit()));
        whole->setAlignment(Qt::AlignCenter);
        whole->setStyleSheet(
            QStringLiteral("color:%1;font-weight:bold;")
                .arg(signedAmountColour(double(_figures.profit()), QColor(0x2e, 0x7d, 0x32))
                         .name()));
        column->addWidget(whole);
        auto* close = new QPushButton(QStringLiteral("بستن"));
        connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
        column->addWidget(close);
        dialog->open();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
