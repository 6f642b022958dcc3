/*
 * Floats a list of products over a host widget and emits the index of the row that was tapped. The
 * constructor builds the rows, measures them once and then watches the widgets between the field
 * and the host, so that place() runs again when one of them moves or changes size. place() works
 * in the host's coordinates and also shortens the names to the new width. The product list is not
 * kept, so a receiver has to look the index up in the same list, in the same order, that was
 * passed in.
 */
#include "screens/store_products/catalogue_overlay.h"

#include "screens/store_products/add_new_store_product_rules.h"
#include "screens/store_products/tap_frame.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

CatalogueOverlay::CatalogueOverlay(QLineEdit* anchor, const QList<QJsonObject>& products,
                                   QWidget* host)
    : QFrame(host), _anchor(anchor), _rows(int(products.size())) {
    setObjectName(QStringLiteral("catalogueOverlay"));
    setLayoutDirection(Qt::RightToLeft);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Created without a parent, because setWidget() below hands it to the scroll area, which then
    // owns it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("catalogueRows"));
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (int i = 0; i < _rows; ++i) {
        const addproduct::CatalogueProduct product =
            addproduct::readCatalogueProduct(products.at(i));
        // Dividers go only between rows: three products get two.
        if (i > 0) {
            auto* divider = new QFrame(content);
            divider->setObjectName(QStringLiteral("catalogueDivider"));
            divider->setFixedHeight(1);
            rows->addWidget(divider);
        }
        // The index is captured by value; the loop variable is gone when the tap comes.
        auto* row = new TapFrame([this, i] { emit picked(i); }, content);
        row->setObjectName(QStringLiteral("catalogueRow"));
        auto* line = new QVBoxLayout(row);
        line->setContentsMargins(10, 8, 10, 8);
        line->setSpacing(4);
        auto* name = new QLabel(row);
        name->setObjectName(QStringLiteral("catalogueName"));
        name->setText(product.name);
        name->setMinimumWidth(10);
        // With the Ignored policy a long name does not widen the row. Otherwise it could push the
        // content past the view, where no horizontal scroll bar would reach it.
        name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // A name that happens to contain markup is shown letter by letter instead of being
        // rendered.
        name->setTextFormat(Qt::PlainText);
        line->addWidget(name);
        auto* prices = new QHBoxLayout;
        auto* sale = new QLabel(
            QStringLiteral("قیمت فروش: ") + product.salePriceText + QStringLiteral(" تومان"), row);
        auto* cost = new QLabel(
            QStringLiteral("قیمت خرید: ") + product.productionPriceText + QStringLiteral(" تومان"),
            row);
        sale->setObjectName(QStringLiteral("catalogueMuted"));
        cost->setObjectName(QStringLiteral("catalogueMuted"));
        prices->addWidget(sale);
        prices->addSpacing(16);
        prices->addWidget(cost);
        prices->addStretch(1);
        line->addLayout(prices);
        rows->addWidget(row);
    }
    rows->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    // The 14 covers the outer margins, 6 above and 6 below, and 2 px more. The rows do not change
    // after this, so one measurement is enough.
    _contentHeight = content->sizeHint().height() + 14;
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(
            QStringLiteral("QScrollArea, QWidget#catalogueRows { background: transparent; }"
                           "QFrame#catalogueDivider { background: %1; border: none; }"
                           "QFrame#catalogueRow { background: transparent; border: none; }"
                           "QFrame#catalogueRow:hover { background: %2; border-radius: 8px; }"
                           "QLabel#catalogueName { color: %3; font-weight: bold; }"
                           "QLabel#catalogueMuted { color: %4; }")
                .arg(cssColor(colours.divider), cssColor(colours.inputFill),
                     cssColor(colours.bodyLarge), cssColor(colours.bodyMedium)));
        update();
    });
    // A child gets no Move event when one of its ancestors moves, so the widgets on the way up are
    // watched. The loop stops at the host, which gets its filter separately below.
    for (QWidget* w = anchor ? anchor->parentWidget() : nullptr; w && w != host;
         w = w->parentWidget()) {
        w->installEventFilter(this);
    }
    if (host) {
        host->installEventFilter(this);
    }
    // Placed before it is shown, so it does not appear first at a default position; raise() then
    // puts it above its siblings.
    place();
    show();
    raise();
}

void CatalogueOverlay::place() {
    QWidget* host = parentWidget();
    // The QPointer turns null once the field is destroyed, and from then on the list keeps its
    // last position.
    if (!_anchor || !host) {
        return;
    }
    // mapTo() requires the host to be an ancestor of the field.
    const QPoint origin = _anchor->mapTo(host, QPoint(0, 0));
    const int windowWidth = _anchor->window() ? _anchor->window()->width() : host->width();
    // As wide as the window less the margin, from the field's left edge, but moved left as far
    // as needed to stay whole inside the sheet that holds it.
    constexpr int kEdge = 8;
    // With a window and a host both 400 px wide the width is min(352, 384) = 352. The lower limit
    // of 120 wins in a very narrow host.
    const int width =
        std::max(120, std::min(windowWidth - kWidthMargin, host->width() - 2 * kEdge));
    // In the same example a field at x = 60 gives min(60, 400 - 352 - 8) = 40, so the list moves
    // 20 px left. The left edge of 8 wins when both limits clash.
    const int x = std::max(kEdge, std::min(origin.x(), host->width() - width - kEdge));
    const int height = std::min(_contentHeight, kMaxHeight);
    setGeometry(x, origin.y() + kTopOffset, width, height);
    // The name is cut with an ellipsis at the row's width.
    for (QLabel* name : findChildren<QLabel*>(QStringLiteral("catalogueName"))) {
        // The label's text is already cut after the first pass, so the whole name is kept in a
        // property. Without it a name could not grow back when the window widens.
        const QString full = name->property("fullText").isValid()
                                 ? name->property("fullText").toString()
                                 : name->text();
        name->setProperty("fullText", full);
        // The 40 covers the outer margins of 6 + 6, the row's 10 + 10 and 8 px to spare.
        name->setText(name->fontMetrics().elidedText(full, Qt::ElideRight, width - 40));
    }
}

bool CatalogueOverlay::eventFilter(QObject* watched, QEvent* event) {
    Q_UNUSED(watched);
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        // Moving the list sends no Move or Resize to the watched widgets, so this does not call
        // itself again.
        place();
    }
    // The event is only observed; returning true would keep the watched widgets from handling it.
    return false;
}

void CatalogueOverlay::mousePressEvent(QMouseEvent* event) {
    event->accept();  // a press on the list is not a press on the dimmed page behind the sheet
}

void CatalogueOverlay::paintEvent(QPaintEvent*) {
    const ThemeColors& colours = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colours.divider, 1));
    painter.setBrush(colours.surface);
    // The half-pixel inset puts the 1 px border on whole pixels; drawn on the edge itself it would
    // blur and be cut in half.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
