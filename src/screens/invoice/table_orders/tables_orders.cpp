/*
 * Shows the received table orders as cards under a row of counts, and lets the user add, approve,
 * delete or check out an order. The invoice state is the source: its change signal, or the
 * products', schedules a rebuild, which takes a snapshot of the orders and throws the old cards
 * away. Cards are then built in batches as the page scrolls, each batch reading its products in
 * one go. Card buttons carry only an order id, and each action looks the order up again, since the
 * list may have changed by then. Approvals and deletions are sent as messages over the bus.
 */
#include "screens/invoice/table_orders/tables_orders.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "bus/bus_events.h"
#include "components/help_icon_widget.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "models/order_lines.h"
#include "providers/invoice_state.h"
#include "providers/notifier_store_products.h"
#include "services/server_answer_wait.h"
#include "services/table_cart.h"
#include "screens/components/page_back_button.h"
#include "screens/invoice/table_orders/add_table_order.h"
#include "screens/invoice/table_orders/waiting_invoice_payment.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/digits.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/ordered_json.h"
#include "db/product_store.h"
#include "db/table_order_store.h"

namespace {

// The name is the hook for the page's style sheet and may be shared by many labels; without one
// the label keeps the default look.
QLabel* label(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* made = new QLabel(text, parent);
    if (name) {
        made->setObjectName(QLatin1String(name));
    }
    return made;
}

// The colour is painted into the pixmap, so the picture is made again in the theme callback
// instead of being styled.
QLabel* iconLabel(const QString& icon, QWidget* parent, int size = 20) {
    auto* made = new QLabel(parent);
    AppTheme::whenApplied(made, [made, icon, size](const ThemeColors& c) {
        made->setPixmap(materialPixmap(icon, IconStyle::Round, size, c.primary));
    });
    return made;
}

// The add-order button: a box with a dashed border.
class DashedButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Paints the whole button itself, text included. The outline is inset by 1 pixel on each side
    // so that the 1.5 wide pen, which lies half outside its path, is not cut off at the widget's
    // edge.
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(c.primary, 1.5, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(underMouse() ? c.inputFill : Qt::transparent);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.setPen(c.primary);
        QFont bold = font();
        bold.setBold(true);
        painter.setFont(bold);
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

// The services are resolved once here, so the sheets opened later get the same filled-in set.
// invoices and products may still be null, hence the checks before connecting and in _order().
TablesOrder::TablesOrder(DB& db, const TableOrderServices& services, QWidget* parent)
    : QWidget(parent), _db(db), _services(services.resolved(db)) {
    setObjectName(QStringLiteral("TablesOrder"));
    setLayoutDirection(Qt::RightToLeft);
    // Decides whether cards are headed by table or by customer phone, and is passed on to the
    // checkout.
    _isTableService =
        AddStoreNewInvoice::isTableServiceKind(constants::user().status.value_or(QString()));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);

    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("ordersHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->addWidget(new PageBackButton(this, header));
    auto* titles = new QVBoxLayout;
    titles->addWidget(label(QStringLiteral("سفارشات دریافتی"), header, "pageTitle"));
    auto* activeRow = new QHBoxLayout;
    activeRow->addWidget(label(QStringLiteral("●"), header, "activeDot"));
    _activeCount = label(QString(), header, "activeCount");
    activeRow->addWidget(_activeCount, 1);
    titles->addLayout(activeRow);
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(label(QStringLiteral("آموزش سفارش گیری"), header));
    headerRow->addWidget(
        new HelpIconWidget(constants::siteAPI() + QStringLiteral("media/help/allTableOrders.mp4"),
                           QStringLiteral("آموزش سفارش گیری"), header));
    outer->addWidget(header);

    // Only an empty layout here; rebuild() fills it with the three counts.
    _stats = new QWidget(this);
    new QHBoxLayout(_stats);
    _stats->layout()->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stats);

    auto* add = new DashedButton(QStringLiteral("ثبت و افزودن سفارش جدید"), this);
    add->setObjectName(QStringLiteral("addOrderButton"));
    add->setMinimumHeight(48);
    add->setCursor(Qt::PointingHandCursor);
    connect(add, &QPushButton::clicked, this, &TablesOrder::openNewOrder);
    outer->addWidget(add);

    auto* scroll = new QScrollArea(this);
    _scroll = scroll;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The next batch is built before the end is reached: with a maximum of 1000, from 800 on.
    connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _scroll->verticalScrollBar()->maximum() - 200) {
            showMoreCards();
        }
    });
    connect(scroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        // A list that does not fill the page yet gets its next cards at once.
        if (max == 0) {
            showMoreCards();
        }
    });
    _list = new QWidget(scroll);
    _listLayout = new QVBoxLayout(_list);
    _listLayout->setContentsMargins(0, 0, 0, 0);
    _listLayout->setSpacing(10);
    scroll->setWidget(_list);
    outer->addWidget(scroll, 1);

    // Both sources matter: orders give the cards, products their names and prices. Either one
    // leads to the same deferred rebuild.
    if (_services.invoices) {
        connect(_services.invoices, &InvoiceState::changed, this, &TablesOrder::_scheduleRebuild);
    }
    if (_services.products) {
        connect(_services.products, &NotifierStoreProducts::changed, this,
                &TablesOrder::_scheduleRebuild);
    }
    // The approved selectors read a dynamic property that _buildOrderCard() sets on the stripe and
    // the badge, so one object name serves both states.
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        setStyleSheet(
            QStringLiteral(
                "#ordersHeader, #statItem, #orderCard { background: %1; border: 1px solid %2;"
                " border-radius: 12px; }"
                "#pageTitle { font-weight: bold; font-size: 17px; color: %3; }"
                "#activeCount, #statLabel, #itemUnit { color: %4; }"
                "#activeDot { color: %5; font-size: 10px; }"
                "#statValue, #orderTotal, #orderHeading { font-weight: bold; color: %3; }"
                "#stripe[approved=\"true\"] { background: %5; }"
                "#stripe[approved=\"false\"] { background: %6; }"
                "#stateBadge[approved=\"true\"] { background: %5; color: %7; border-radius: 8px;"
                " padding: 2px 8px; }"
                "#stateBadge[approved=\"false\"] { background: %6; color: %7; border-radius: 8px;"
                " padding: 2px 8px; }"
                "#moreBadge, #quantityBadge { background: %8; color: %3; border-radius: 8px;"
                " padding: 2px 8px; }"
                "#mainButton { background: %6; color: %7; border-radius: 8px; padding: 6px 14px; }"
                "#deleteButton { color: %9; }"
                "#emptyTitle { font-weight: bold; font-size: 16px; color: %3; }")
                .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.title),
                     cssColor(c.bodyMedium), cssColor(c.success), cssColor(c.primary),
                     cssColor(c.onPrimary), cssColor(c.inputFill), cssColor(c.danger)));
    });
    // Needs the count label, the stats row and the list layout made above, so it closes the
    // constructor.
    rebuild();
}

QString TablesOrder::_toPersianDigits(const QString& text) {
    return persianDigits(text);
}

// Grouping comes first, on the plain number; only the finished text has its digits swapped.
QString TablesOrder::_formatPrice(qint64 amount) {
    return persianDigits(moneytext::groupDigits(amount));
}

// Prices an order's lines in a temporary checkout cart and reads the card's items and totals from
// it. A line without a product id, or whose product is not in `products`, is left out of the
// items, the total and the quantity alike.
OrderDetails TablesOrder::_calculateOrderDetails(const QVariantMap& lines,
                                                 const QHash<qint64, StoreProducts>& products) {
    OrderDetails details;
    // The lines priced as the checkout prices them (today's price less the line's discount,
    // rounded once), so the card's total is the one the order is settled for.
    TableCart cart(CartRules::Checkout);
    for (const QVariantMap& line : orderlines::orderedLines(lines)) {
        const std::optional<qint64> productId = orderlines::productIdOf(line);
        const auto product = productId ? products.constFind(*productId) : products.cend();
        if (product == products.cend()) {
            continue;
        }
        StoreProducts priced = *product;
        priced.activePastPrice = 0;  // the checkout sells an order at today's prices
        // An unreadable or missing count becomes 0, so the line is still listed.
        priced.pSaleCount = orderlines::countOf(line).value_or(0.0);
        cart.lines().append(priced);
    }
    // Has to run before the figures are read: the items below take finalPrice from the cart's
    // lines, not from the products passed in.
    cart.calculateInvoice();
    for (const StoreProducts& line : cart.lines()) {
        details.productItems.append(QVariantMap{{"name", line.name},
                                                {"count", line.pSaleCount},
                                                {"unit", line.unit},
                                                {"finalPrice", qint64(line.finalPrice)}});
    }
    details.totalPrice = cart.sumPrice();
    details.totalQuantity = cart.totalCount();
    return details;
}

// The weight text brings its own unit, so the unit is appended only in the other branch. Digits
// are swapped over the whole result.
QString TablesOrder::_quantityText(double count, const QString& unit) {
    // A weighed line as the counter shows it ("500 گرم", "1.5 کیلو"), any other to the gram.
    return persianDigits(unit == Cart::kWeightUnit
                             ? moneytext::weight(count)
                             : moneytext::quantity(count) + QLatin1Char(' ') + unit);
}

// The layout also holds a stretch, which has no widget, and for an empty list the placeholder;
// both are passed over. Orders whose batch is not built yet have no card here.
QList<QWidget*> TablesOrder::cards() const {
    QList<QWidget*> shown;
    for (int i = 0; i < _listLayout->count(); ++i) {
        QWidget* widget = _listLayout->itemAt(i)->widget();
        if (widget && widget->objectName() == QLatin1String("orderCard")) {
            shown.append(widget);
        }
    }
    return shown;
}

// Null for an unknown order and also for a listed one whose card has not been built yet.
QWidget* TablesOrder::cardOf(qint64 orderId) const {
    return _cards.value(orderId, nullptr);
}

// Null when there is no invoice state or the order has left the list. Use the pointer briefly: a
// change to the list can make it invalid, which is why approveNow() copies the order first.
const WaitingInvoice* TablesOrder::_order(qint64 orderId) const {
    if (!_services.invoices) {
        return nullptr;
    }
    for (const WaitingInvoice& order : _services.invoices->invoices()) {
        if (order.id == orderId) {
            return &order;
        }
    }
    return nullptr;
}

void TablesOrder::_scheduleRebuild() {
    // Several changes in one turn of the event loop give one rebuild.
    if (_rebuildPending) {
        return;
    }
    // The rebuild waits for the event loop because it deletes the cards at once, and the change
    // may come from a handler still running for one of their buttons.
    _rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before rebuilding, so a change signalled during the rebuild schedules another
        // one instead of being lost.
        _rebuildPending = false;
        rebuild();
    });
}

// All three items share the object name "statValue" for styling; the "stat" property tells them
// apart.
QWidget* TablesOrder::_buildStatItem(const QString& caption, const QString& value,
                                     const QString& icon, const char* name) {
    auto* item = new QFrame(_stats);
    item->setObjectName(QStringLiteral("statItem"));
    auto* column = new QVBoxLayout(item);
    column->setAlignment(Qt::AlignCenter);
    auto* iconView = iconLabel(icon, item, 22);
    iconView->setAlignment(Qt::AlignCenter);
    column->addWidget(iconView);
    auto* valueLabel = label(value, item, "statValue");
    valueLabel->setProperty("stat", QLatin1String(name));
    valueLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(valueLabel);
    auto* captionLabel = label(caption, item, "statLabel");
    captionLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(captionLabel);
    return item;
}

// Settles finished deletions, then replaces the counts and the whole card list. Nothing is updated
// in place, so widget pointers taken from the page earlier are invalid afterwards.
void TablesOrder::rebuild() {
    const QList<WaitingInvoice> orders =
        _services.invoices ? _services.invoices->invoices() : QList<WaitingInvoice>{};
    int approved = 0;
    for (const WaitingInvoice& order : orders) {
        approved += order.approved ? 1 : 0;
    }
    // A deletion whose order has left the list has its answer.
    for (auto wait = _deleteWaits.begin(); wait != _deleteWaits.end();) {
        const qint64 id = wait.key();
        if (std::none_of(orders.cbegin(), orders.cend(),
                         [id](const WaitingInvoice& order) { return order.id == id; })) {
            // The wait is ended before its deferred deletion, as the object lives on until the
            // event loop frees it. erase() returns the following entry, so only the other branch
            // advances. No null check is needed: deleteNow() fills an entry as soon as it creates
            // it.
            wait.value()->end();
            wait.value()->deleteLater();
            wait = _deleteWaits.erase(wait);
        } else {
            ++wait;
        }
    }
    const QString all = persianDigits(QString::number(orders.size()));
    _activeCount->setText(all + QStringLiteral(" سفارش فعال"));

    // takeAt() hands over the layout item but does not delete its widget, so both are freed here.
    while (QLayoutItem* item = _stats->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _stats->layout()->addWidget(
        _buildStatItem(QStringLiteral("کل سفارشات"), all, QStringLiteral("receipt_long"), "all"));
    // Waiting is whatever is not approved: of 5 orders with 2 approved, 3 wait and 2 are ready.
    _stats->layout()->addWidget(_buildStatItem(
        QStringLiteral("در انتظار تایید"), persianDigits(QString::number(orders.size() - approved)),
        QStringLiteral("hourglass_top"), "waiting"));
    _stats->layout()->addWidget(_buildStatItem(QStringLiteral("آماده ثبت فاکتور"),
                                               persianDigits(QString::number(approved)),
                                               QStringLiteral("task_alt"), "ready"));

    while (QLayoutItem* item = _listLayout->takeAt(0)) {
        // The closing stretch has no widget; deleting the null pointer does nothing.
        delete item->widget();
        delete item;
    }
    // The card pointers were freed just above, so the index is emptied before anyone can look one
    // up, and the batch progress starts again.
    _cards.clear();
    _shownOrders.clear();
    _builtCards = 0;
    // The snapshot stays empty on this path, so the scroll bar handlers find nothing to build and
    // the placeholder stands alone.
    if (orders.isEmpty()) {
        auto* empty = new QWidget(_list);
        empty->setObjectName(QStringLiteral("emptyOrders"));
        auto* column = new QVBoxLayout(empty);
        column->setAlignment(Qt::AlignCenter);
        auto* icon = iconLabel(QStringLiteral("receipt_long"), empty, 72);
        icon->setAlignment(Qt::AlignCenter);
        column->addWidget(icon);
        auto* title = label(QStringLiteral("هیچ سفارش فعالی ثبت نشده است"), empty, "emptyTitle");
        title->setAlignment(Qt::AlignCenter);
        column->addWidget(title);
        auto* hint = label(
            QStringLiteral(
                "برای ثبت اولین سفارش خود و مدیریت میزها، دکمه «ثبت و افزودن سفارش جدید» را بزنید."),
            empty, "emptyHint");
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        column->addWidget(hint);
        _listLayout->addWidget(empty);
        _listLayout->addStretch(1);
        return;
    }

    // A copy, so batches built later while scrolling continue the same list at the same positions,
    // even if the state's list has changed and its rebuild is still pending.
    _shownOrders = orders;
    _builtCards = 0;
    // Added before any card because showMoreCards() inserts in front of the last layout item and
    // counts on it being this stretch.
    _listLayout->addStretch(1);
    showMoreCards();
}

// Builds the cards from _builtCards up to one batch further, and is called by rebuild() and both
// scroll bar handlers. If the batch were 10, 23 orders would come as 0 to 9, 10 to 19 and 20 to
// 22; further calls return at once.
void TablesOrder::showMoreCards() {
    if (_builtCards >= _shownOrders.size()) {
        return;
    }
    const int end = std::min<int>(_builtCards + kCardBatch, int(_shownOrders.size()));
    // One read for the products of these cards, not one per line.
    QSet<qint64> wanted;
    for (int i = _builtCards; i < end; ++i) {
        const QVariantMap lines = orderlines::parseAllOrders(_shownOrders.at(i).allOrders);
        for (const QVariantMap& line : orderlines::orderedLines(lines)) {
            if (const auto id = orderlines::productIdOf(line)) {
                wanted.insert(*id);
            }
        }
    }
    QHash<qint64, StoreProducts> products;
    // The set has dropped repeats, so a product ordered on several cards is asked for once. One
    // the database does not return is missing from the hash, and its lines are then skipped in
    // _calculateOrderDetails().
    for (const StoreProducts& product :
         ProductStore(_db).getProductsByIds(QList<qint64>(wanted.cbegin(), wanted.cend()))) {
        products.insert(product.id, product);
    }
    for (int i = _builtCards; i < end; ++i) {
        const WaitingInvoice& order = _shownOrders.at(i);
        QWidget* orderCard = _buildOrderCard(order, products);
        // Before the closing stretch.
        _listLayout->insertWidget(_listLayout->count() - 1, orderCard);
        // Lets cardOf() find the card by order id without walking the layout.
        _cards.insert(order.id, orderCard);
    }
    // Moved on only after the whole batch is in the layout, so the next call starts at the first
    // order without a card.
    _builtCards = end;
}

// Builds one card from the snapshot's order and the products read for its batch. The card does not
// follow later changes: a new state is shown by building it again.
QWidget* TablesOrder::_buildOrderCard(const WaitingInvoice& order,
                                      const QHash<qint64, StoreProducts>& products) {
    const QVariantMap lines = orderlines::parseAllOrders(order.allOrders);
    const OrderDetails details = _calculateOrderDetails(lines, products);
    const bool approved = order.approved;

    auto* frame = new QFrame(_list);
    frame->setObjectName(QStringLiteral("orderCard"));
    frame->setProperty("orderId", order.id);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(0, 0, 10, 0);
    auto* stripe = new QFrame(frame);
    stripe->setObjectName(QStringLiteral("stripe"));
    // A dynamic property, read by the style sheet's [approved] selectors. It is set while the card
    // is being built, before it is first shown and styled.
    stripe->setProperty("approved", approved);
    stripe->setFixedWidth(6);
    row->addWidget(stripe);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(8, 10, 4, 10);
    row->addLayout(body, 1);

    auto* headingRow = new QHBoxLayout;
    headingRow->addWidget(iconLabel(
        _isTableService ? QStringLiteral("table_restaurant") : QStringLiteral("phone"), frame));
    auto* headings = new QVBoxLayout;
    // Table service is headed by the table with the order number below; other stores show a
    // general customer heading with the phone.
    if (_isTableService) {
        headings->addWidget(label(QStringLiteral("میز شماره: ") + persianDigits(order.tableNumber),
                                  frame, "orderHeading"));
        headings->addWidget(
            label(QStringLiteral("سفارش شماره #") + persianDigits(QString::number(order.id)), frame,
                  "orderSubheading"));
    } else {
        headings->addWidget(label(QStringLiteral("سفارش مشتری"), frame, "orderHeading"));
        headings->addWidget(label(QStringLiteral("تلفن: ") + persianDigits(order.number), frame,
                                  "orderSubheading"));
    }
    headingRow->addLayout(headings, 1);
    // A turn of 0 or less means none to show.
    if (order.turn > 0) {
        headingRow->addWidget(
            label(QStringLiteral("نوبت ") + persianDigits(QString::number(order.turn)), frame,
                  "quantityBadge"));
    }
    auto* state =
        label(approved ? QStringLiteral("آماده ثبت فاکتور") : QStringLiteral("در انتظار تایید"),
              frame, "stateBadge");
    state->setProperty("approved", approved);
    headingRow->addWidget(state);
    body->addLayout(headingRow);

    if (!details.productItems.isEmpty()) {
        auto* items = new QVBoxLayout;
        // At most three items are listed and the rest are counted: 5 items give three rows and a
        // badge with "+ 2".
        for (int i = 0; i < std::min<int>(3, int(details.productItems.size())); ++i) {
            const QVariantMap& item = details.productItems.at(i);
            auto* itemRow = new QHBoxLayout;
            auto* name = label(item.value(QStringLiteral("name")).toString(), frame, "itemName");
            // A label guesses the format of its text by default, so a product name that looks like
            // markup would be rendered instead of shown as written.
            name->setTextFormat(Qt::PlainText);
            // Ignoring the name's own width keeps a long one from widening the card; it gets the
            // room the quantity leaves.
            name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            itemRow->addWidget(name, 1);
            itemRow->addWidget(label(_quantityText(item.value(QStringLiteral("count")).toDouble(),
                                                   item.value(QStringLiteral("unit")).toString()),
                                     frame, "itemUnit"));
            items->addLayout(itemRow);
        }
        if (details.productItems.size() > 3) {
            items->addWidget(
                label(QStringLiteral("+ ") +
                          persianDigits(QString::number(details.productItems.size() - 3)) +
                          QStringLiteral(" مورد دیگر"),
                      frame, "moreBadge"),
                0, Qt::AlignLeading);
        }
        body->addLayout(items);
    }

    auto* totals = new QHBoxLayout;
    // Adds up counts of all the order's priced lines, not only the three listed.
    totals->addWidget(label(
        persianDigits(moneytext::quantity(details.totalQuantity)) + QStringLiteral(" عدد کالا"),
        frame, "quantityBadge"));
    totals->addStretch(1);
    totals->addWidget(label(
        QStringLiteral("مجموع: ") + _formatPrice(details.totalPrice) + QStringLiteral(" تومان"),
        frame, "orderTotal"));
    body->addLayout(totals);

    auto* buttons = new QHBoxLayout;
    auto* main = new QPushButton(
        approved ? QStringLiteral("ثبت فاکتور") : QStringLiteral("مشاهده / تایید"), frame);
    main->setObjectName(QStringLiteral("mainButton"));
    // The handlers keep the id by value. The order reference points into the snapshot, which the
    // next rebuild replaces.
    const qint64 id = order.id;
    connect(main, &QPushButton::clicked, this, [this, id] { registerOrder(id); });
    buttons->addWidget(main, 1);
    // An approved order has no approve button; its main button reads as registering the invoice,
    // though both states open the same checkout.
    if (!approved) {
        auto* approve = new QPushButton(QStringLiteral("تایید"), frame);
        approve->setObjectName(QStringLiteral("approveButton"));
        approve->setProperty("variant", QStringLiteral("outlined"));
        approve->setIcon(materialIcon(QStringLiteral("check"), IconStyle::Round, 18));
        connect(approve, &QPushButton::clicked, this, [this, id] { askApprove(id); });
        buttons->addWidget(approve);
    }
    auto* remove = new QPushButton(frame);
    remove->setObjectName(QStringLiteral("deleteButton"));
    remove->setProperty("variant", QStringLiteral("text"));
    // Follows the order's deleting flag, which deleteNow() sets through the invoice state and
    // _deleteTimedOut() clears.
    remove->setProperty("deleteSent", order.deleting);
    if (order.deleting) {
        remove->setText(QStringLiteral("◌"));  // the delete is on its way
    } else {
        AppTheme::whenApplied(remove, [remove](const ThemeColors& c) {
            remove->setIcon(materialIcon(QStringLiteral("delete"), IconStyle::Round, 20, c.danger));
        });
    }
    connect(remove, &QPushButton::clicked, this, [this, id] { askDelete(id); });
    buttons->addWidget(remove);
    body->addLayout(buttons);
    return frame;
}

// ---- Actions ----

void TablesOrder::openNewOrder() {
    // Passes the resolved services on, so the new sheet works with the same state objects and bus.
    // Its closing value is not used; a new order shows up through the invoice state's change
    // signal.
    _services.openSheet(this, new AddStoreNewInvoice(_db, _services), 0.95, [](const QVariant&) {});
}

// A confirmation sheet of the given height: icon, title, text, a confirming and a cancelling
// button; `confirmed` runs when the first is pressed.
void TablesOrder::_confirm(const QString& icon, const QString& title, const QString& text,
                           const QString& yesText, int height, std::function<void()> confirmed) {
    auto* sheet = new QWidget;
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(iconLabel(icon, sheet, 40), 0, Qt::AlignCenter);
    column->addWidget(label(title, sheet, "pageTitle"), 0, Qt::AlignCenter);
    auto* body = label(text, sheet);
    body->setWordWrap(true);
    column->addWidget(body);
    auto* row = new QHBoxLayout;
    auto* yes = new QPushButton(yesText, sheet);
    yes->setObjectName(QStringLiteral("confirmButton"));
    auto* no = new QPushButton(QStringLiteral("انصراف"), sheet);
    no->setProperty("variant", QStringLiteral("outlined"));
    row->addWidget(yes, 1);
    row->addWidget(no, 1);
    column->addLayout(row);
    // Only this button closes the sheet with true. Cancelling gives an empty value, which reads as
    // false below, so it confirms nothing.
    connect(yes, &QPushButton::clicked, sheet, [sheet] { closeTableSheet(sheet, true); });
    connect(no, &QPushButton::clicked, sheet, [sheet] { closeTableSheet(sheet); });
    // The page may be gone when the sheet closes. `confirmed` holds a plain pointer to it, so it
    // runs only while this guarded pointer is still set.
    QPointer<TablesOrder> self(this);
    // Turns a height in pixels into the share openSheet expects: 290 in a window 800 high is
    // 0.3625, which the default opener multiplies back to 290. The lower bound of 1 prevents a
    // division by zero.
    _services.openSheet(this, sheet, double(height) / std::max(1, window()->height()),
                        [self, confirmed = std::move(confirmed)](const QVariant& result) {
                            if (self && result.toBool()) {
                                confirmed();
                            }
                        });
}

void TablesOrder::askApprove(qint64 orderId) {
    _confirm(
        QStringLiteral("check_circle"), QStringLiteral("تایید نهایی سفارش"),
        QStringLiteral(
            "بعد از تایید این سفارش، پیام آن برای مشتری مربوطه ارسال میشود. سپس آیکون ثبت فاکتور فعال خواهد شد."),
        QStringLiteral("تایید سفارش ها"), 290, [this, orderId] { approveNow(orderId); });
}

// Stores the approved lines first and stops there if they cannot be read or written, so no message
// goes out for an order whose lines were not saved. Then the list gets the lines, the message is
// sent and the order is marked approved, in the list and in the database. False means nothing was
// sent.
bool TablesOrder::approveNow(qint64 orderId) {
    const WaitingInvoice* order = _order(orderId);
    if (!order) {
        return false;
    }
    // The calls below change the list the pointer came from, while _send() still needs the order's
    // table number and id.
    const WaitingInvoice copy = *order;
    const std::optional<QString> lines = orderlines::approvedLinesText(copy.allOrders);
    if (!lines) {
        qDebug() << "Error approving order: the lines of order" << orderId << "are not readable";
        return false;
    }
    if (!TableOrderStore(_db).updateInvoiceAllOrders(orderId, *lines)) {
        qDebug().noquote() << "Error approving order: " << _db.lastError();
        return false;
    }
    // Used without a null check because _order() finds an order only when the invoice state
    // exists.
    _services.invoices->setAllOrders(orderId, *lines);
    _send(QStringLiteral("approveOrder"), copy);
    _services.invoices->setApproved(orderId);
    if (!TableOrderStore(_db).updateInvoiceApproved(orderId)) {
        // The message is already out and the lines are saved, so a failure here is only logged and
        // the result stays true.
        qDebug().noquote() << "Error approving order: " << _db.lastError();
    }
    return true;
}

void TablesOrder::askDelete(qint64 orderId) {
    _confirm(
        QStringLiteral("delete"), QStringLiteral("حذف سفارش"),
        QStringLiteral(
            "آیا از حذف این سفارش مطمئن هستید؟ این سفارش کلاً پاک شده و قابل بازگردانی نخواهد بود."),
        QStringLiteral("بله، حذف شود"), 270, [this, orderId] { deleteNow(orderId); });
}

// Asks the server to delete the order and removes nothing itself. The order stays listed, marked
// as being deleted, until it leaves the list or the wait times out.
void TablesOrder::deleteNow(qint64 orderId) {
    const WaitingInvoice* order = _order(orderId);
    if (!order) {
        return;
    }
    // A message sent with the link down is lost: refused at once, as a new order is.
    if (!_services.online()) {
        showError(this, ServerAnswerWait::linkDownText(), ServerAnswerWait::kLinkDownSeconds);
        return;
    }
    // The row and its stock go when the server's echo is applied; the card waits for it, until
    // the time-out.
    ServerAnswerWait*& wait = _deleteWaits[orderId];
    // One wait per order, kept in the hash: a second attempt starts the same object again instead
    // of running two time-outs side by side.
    if (!wait) {
        wait = new ServerAnswerWait(this);
    }
    // Started before the message is sent, so the wait is already in place when an answer comes.
    wait->start([this, orderId] { _deleteTimedOut(orderId); });
    // Sent before the order is marked, since setDeleteSent() may change the list that `order`
    // points into.
    _send(QStringLiteral("deleteOrder"), *order);
    _services.invoices->setDeleteSent(orderId);
}

// Makes the card usable again when no answer came in time. The wait stays in _deleteWaits for the
// next attempt; rebuild() removes it once the order has left the list.
void TablesOrder::_deleteTimedOut(qint64 orderId) {
    const WaitingInvoice* order = _order(orderId);
    if (!order || !_services.invoices) {
        return;  // it left the list: the deletion was made
    }
    // The card is ready to be deleted again; a deletion that comes later still removes it.
    QList<WaitingInvoice> orders = _services.invoices->invoices();
    // Works on a copy of the list, which goes back as a whole through setInvoices(); only the one
    // order's flag differs.
    for (WaitingInvoice& listed : orders) {
        if (listed.id == orderId) {
            listed.deleting = false;
        }
    }
    _services.invoices->setInvoices(orders);
    showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
}

// Opens the checkout for approved and waiting orders alike; an order that has left the list opens
// nothing.
void TablesOrder::registerOrder(qint64 orderId) {
    const WaitingInvoice* order = _order(orderId);
    if (!order) {
        return;
    }
    // What the order reserved travels with its lines into the checkout; no product is changed.
    const QVariantMap lines = orderlines::parseAllOrders(order->allOrders);
    // The phone comes from a different field once the order is approved: sender then, number
    // before.
    const QString phone = order->approved ? order->sender : order->number;
    auto* checkout = new WaitingInvoicePayment(_db, lines, phone, order->address, _isTableService,
                                               order->id, _services);
    // The sheet may close after the page has been destroyed, so the callback checks before it
    // rebuilds.
    QPointer<TablesOrder> self(this);
    _services.openSheet(this, checkout, 0.95, [self](const QVariant&) {
        // An edit's new lines reach the list from the broadcast that stored them.
        if (self) {
            self->rebuild();
        }
    });
}

// Carries only the type, table number and order id, not the lines. The JSON text travels as a
// single string under "message" in the bus event.
void TablesOrder::_send(const QString& type, const WaitingInvoice& order) {
    const QString message = orderedJsonObject({{QStringLiteral("type"), type},
                                               {QStringLiteral("tableNumber"), order.tableNumber},
                                               {QStringLiteral("invoiceId"), order.id}});
    _services.theBus().invoke(busevent::sendMessage, {{"message", message}});
}
