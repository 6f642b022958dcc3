/*
 * Shows three staff figures side by side, fetched through a loader that the caller supplies. The
 * constructor builds a spinner page and a content page, fills the labels with zeros and ends by
 * calling reload(). Each reload() switches to the spinner, and the loader's callback writes the
 * labels and switches back. The labels are the only store of the figures, so a failed read leaves
 * the previous ones on show.
 */
#include "screens/home/staff_summary_card.h"

#include "util/money_text.h"
#include "theme/app_fonts.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

StaffSummaryCard::StaffSummaryCard(Loader load, std::function<void()> openStaff, QWidget* parent)
    : QWidget(parent), _load(std::move(load)), _openStaff(std::move(openStaff)) {
    setObjectName(QStringLiteral("staffCard"));
    setLayoutDirection(Qt::RightToLeft);
    // reload() picks the pages by number, so the order of adding matters: the spinner page goes in
    // first as 0, the content page second as 1.
    _stack = new QStackedLayout(this);

    auto* loading = new QWidget;
    loading->setFixedHeight(140);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* spinner = new QProgressBar;
    // An equal minimum and maximum turns the bar into a busy indicator without a percentage.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(160);
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    _stack->addWidget(loading);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("▍ وضعیت پرسنل فروشگاه"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("staffRefresh"));
    refresh->setText(QStringLiteral("⟳"));
    refresh->setToolTip(QStringLiteral("بروزرسانی آمار"));
    connect(refresh, &QToolButton::clicked, this, &StaffSummaryCard::reload);
    header->addWidget(refresh);
    column->addLayout(header);

    auto* row = new QWidget;
    // The row needs its layout before the first _column() call, which adds its cell through
    // row->layout().
    auto* rowLayout = new QHBoxLayout(row);
    QLabel* activeCaption = nullptr;
    QLabel* presentCaption = nullptr;
    _active = _column(row, QStringLiteral("👥"), QColor("#1e88e5"), &activeCaption);
    activeCaption->setText(QStringLiteral("کارمندان فعال"));
    _activeOf = new QLabel;
    _activeOf->setStyleSheet(QStringLiteral("color:grey;"));
    // _column() returns just the value label, so the extra "of total" line reaches its cell
    // through that label's parent. This works because adding the label to the cell's layout has
    // made the cell its parent.
    _active->parentWidget()->layout()->addWidget(_activeOf);
    auto separator = [rowLayout] {
        auto* line = new QFrame;
        line->setFrameShape(QFrame::VLine);
        rowLayout->addWidget(line);
    };
    separator();
    _present = _column(row, QStringLiteral("✔"), QColor("#43a047"), &presentCaption);
    presentCaption->setText(QStringLiteral("حاضرین امروز"));
    separator();
    _paid = _column(row, QStringLiteral("💰"), QColor("#fb8c00"), &_paidCaption);
    column->addWidget(row);

    auto* link = new QPushButton(QStringLiteral("مدیریت پرسنل  ←"));
    link->setObjectName(QStringLiteral("staffLink"));
    link->setFlat(true);
    link->setStyleSheet(QStringLiteral("color:#1e88e5;"));
    connect(link, &QPushButton::clicked, this, [this] {
        if (_openStaff) {
            _openStaff();
        }
    });
    column->addWidget(link);
    _stack->addWidget(content);

    // Starting texts, which stay visible if the first read fails or no loader was given.
    _active->setText(QStringLiteral("0"));
    _activeOf->setText(QStringLiteral("از 0"));
    _present->setText(QStringLiteral("0 نفر"));
    _paid->setText(paidText(0));
    _paidCaption->setText(QStringLiteral("پرداختی "));
    // Comes last because it uses the stack, and its callback writes to the labels created above.
    reload();
}

// Adds one cell to `row`: a round icon, a caption and a bold value. The value label is the return
// value and the caption comes back through `caption`, which must not be null; the caller sets both
// texts.
QLabel* StaffSummaryCard::_column(QWidget* row, const QString& icon, const QColor& colour,
                                  QLabel** caption) {
    auto* cell = new QWidget;
    auto* layout = new QVBoxLayout(cell);
    layout->setAlignment(Qt::AlignHCenter);
    auto* tile = new QLabel(icon);
    tile->setFixedSize(34, 34);
    tile->setAlignment(Qt::AlignCenter);
    QColor tint = colour;
    // The icon's ground is its own colour at 15% opacity. HexArgb keeps the alpha in the style
    // text, where the plain colour name would drop it.
    tint.setAlphaF(0.15);
    tile->setStyleSheet(
        QStringLiteral("background:%1;border-radius:17px;").arg(tint.name(QColor::HexArgb)));
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    *caption = new QLabel;
    layout->addWidget(*caption, 0, Qt::AlignHCenter);
    auto* value = new QLabel;
    QFont big = value->font();
    big.setBold(true);
    big = AppFonts::scaled(big, 1.2);
    value->setFont(big);
    layout->addWidget(value, 0, Qt::AlignHCenter);
    row->layout()->addWidget(cell);
    return value;
}

// Whole thousands, with the remainder cut off: 2,345,678 / 1000 gives 2345, and 1,999 gives "1 K".
// Zero and negative sums take the plain zero text.
QString StaffSummaryCard::paidText(qint64 rial) {
    if (rial <= 0) {
        return moneytext::rial(0);
    }
    return moneytext::groupDigits(rial / 1000) + QStringLiteral(" K");
}

void StaffSummaryCard::reload() {
    _loading = true;
    _stack->setCurrentIndex(0);
    // Without a loader there is nothing to wait for, so the content page returns at once with the
    // texts it has.
    if (!_load) {
        _loading = false;
        _stack->setCurrentIndex(1);
        return;
    }
    // The callback uses `this`, so the card also goes along as the guard object. Both outcomes
    // must reach the two last lines, or the spinner would stay and isLoading() would remain true.
    _load(this, [this](std::optional<staff::Summary> summary) {
        if (summary) {
            _active->setText(QString::number(summary->active));
            _activeOf->setText(QStringLiteral("از ") + QString::number(summary->total));
            _present->setText(QString::number(summary->presentToday) + QStringLiteral(" نفر"));
            _paidCaption->setText(QStringLiteral("پرداختی ") + summary->lastMonthName);
            _paid->setText(paidText(summary->paidLastMonth));
        } else {
            qDebug() << "Error loading employee KPIs: the staff tables could not be read";
        }
        _loading = false;
        _stack->setCurrentIndex(1);
    });
}
