/*
 * Lets the user choose one delivery address and one day for an order and posts the approval to the
 * server. Addresses live in the program-wide constants::allAddress() and days in a list shared
 * with the caller; the choice is the `selected` flag on these entries, so the tiles hold no state
 * and are rebuilt by _redraw() after a tap. approve() reads both flags, blocks a second run while
 * a request is out, and on a positive answer updates the waiting list and the local store before
 * closing the enclosing sheet.
 */
#include "screens/checkout/views/approve_address.h"

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "db/db.h"
#include "screens/auth/busy_indicator.h"
#include "screens/checkout/order_ui.h"
#include "screens/checkout/supplier_order_ports.h"
#include "screens/checkout/tappable_card.h"
#include "services/http_client.h"
#include "services/supplier_orders.h"
#include "theme/app_theme.h"
#include "db/account_store.h"
#include "db/purchase_store.h"

#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace checkout {

namespace {

const QColor kPurple(0x7B61FF);
const QString kFailed =
    QStringLiteral("ارسال تایید ممکن نشد. اتصال به سرور را بررسی کنید و دوباره تلاش کنید.");
const QString kNoAccount =
    QStringLiteral("حساب کاربری روی این دستگاه پیدا نشد؛ دوباره وارد حساب شوید.");

// The dashed box that opens the add-address sheet.
class DashedBox : public QWidget {
public:
    explicit DashedBox(QWidget* parent) : QWidget(parent) {
        setFixedHeight(50);
        setCursor(Qt::PointingHandCursor);
    }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(AppTheme::current().colors.bodyMedium, 1.5, Qt::DashLine);
        painter.setPen(pen);
        // Half of the 1.5 px pen, 0.75 px, falls outside the outline, so the 1 px inset keeps the
        // dashes unclipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 12, 12);
        painter.setPen(AppTheme::current().colors.bodyLarge);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("افزودن آدرس جدید"));
    }
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap) {
            onTap();
        }
    }
};

// The `#name` selector limits the rule to the tile itself; without it the labels inside would take
// the same border. A chosen tile's rule reads 2px in purple, otherwise 1px in the divider colour,
// whose alpha HexArgb keeps.
QString tileStyle(const QString& name, bool chosen) {
    const ThemeColors& c = AppTheme::current().colors;
    return QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }")
        .arg(name, c.surface.name(), chosen ? QStringLiteral("2") : QStringLiteral("1"),
             chosen ? kPurple.name() : c.divider.name(QColor::HexArgb));
}

}  // namespace

// `days` is shared with the caller, so a picked day outlives this sheet and is still picked when a
// new one opens on the same list. `db` is held by reference and must outlive the sheet.
ApproveAddress::ApproveAddress(DB& db, std::shared_ptr<QList<DayModels>> days, qint64 invoiceId,
                               QWidget* parent)
    : QWidget(parent), _db(db), _days(std::move(days)), _invoiceId(invoiceId) {
    setObjectName(QStringLiteral("ApproveAddress"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    auto* bar = new QHBoxLayout;
    auto* back = orderui::iconButton(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"),
                                     QColor(), this);
    connect(back, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    bar->addWidget(back);
    bar->addStretch();
    bar->addWidget(orderui::label(QStringLiteral("تایید نهایی سفارش"), 1.1, true, this));
    column->addLayout(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setSpacing(10);
    bodyLayout->addWidget(orderui::label(QStringLiteral("آدرس ارسال سفارش:"), 1.05, true, body));
    auto* hint = orderui::label(
        QStringLiteral(
            "یکی از آدرس های فروشگاه خود را وارد کنید. در صورت نداشتن آدرس در پروفایل کاربری یک آدرس جدید بسازید"),
        0.85, false, body);
    hint->setWordWrap(true);
    bodyLayout->addWidget(hint);
    auto* add = new DashedBox(body);
    add->setObjectName(QStringLiteral("approveAddAddress"));
    add->onTap = [this] {
        // The add-address sheet may close after this one has been destroyed; the guarded pointer
        // then turns the callback into a no-op.
        const QPointer<ApproveAddress> self(this);
        supplierOrderPorts().openAddAddress(this, [self] {
            if (self) {
                self->_redraw();
            }
        });
    };
    bodyLayout->addWidget(add);
    _addressTiles = new QVBoxLayout;
    _addressTiles->setSpacing(8);
    bodyLayout->addLayout(_addressTiles);
    bodyLayout->addWidget(orderui::label(QStringLiteral("زمان دریافت سفارش"), 1.05, true, body));
    auto* dayScroll = new QScrollArea(body);
    // Two rows of 44 px tiles with 1 px spacing take 89 px, so longer day lists scroll.
    dayScroll->setFixedHeight(100);
    dayScroll->setWidgetResizable(true);
    dayScroll->setFrameShape(QFrame::NoFrame);
    auto* dayGrid = new QWidget;
    _dayTiles = new QGridLayout(dayGrid);
    _dayTiles->setContentsMargins(0, 0, 0, 0);
    _dayTiles->setSpacing(1);
    dayScroll->setWidget(dayGrid);
    bodyLayout->addWidget(dayScroll);
    auto* note = new QLabel(
        QStringLiteral(
            "پس از نایید آدرس و زمان دریافت، سفارش شما درب فروشگاه تحویل داده شده و هزینه آن ئرب فروشگاه دریافت خواهد شد."),
        body);
    note->setWordWrap(true);
    bodyLayout->addWidget(note);
    bodyLayout->addStretch();
    scroll->setWidget(body);
    column->addWidget(scroll, 1);

    // busyButton() also hands back the animation through &_busy, which _setLoading() later shows
    // and hides.
    _confirm = orderui::busyButton(QStringLiteral("تایید نهایی سفارش ها"), kPurple, &_busy, this);
    _confirm->setObjectName(QStringLiteral("approveConfirm"));
    connect(_confirm, &QPushButton::clicked, this, &ApproveAddress::approve);
    column->addWidget(_confirm);
    _redraw();
}

void ApproveAddress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // An address added from here meanwhile shows on the next drawing.
    _redraw();
}

// Counts the tiles as of the last _redraw(), not the current entries of the address list.
int ApproveAddress::addressTileCount() const {
    return _addressTiles->count();
}

// Rebuilds both tile groups from the lists. The `selected` flags there are the only source, so a
// change to them must be followed by a call here.
void ApproveAddress::_redraw() {
    // A tile may be redrawn from its own tap: it goes once that tap has returned.
    auto dropAll = [](QLayout* layout) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                // Hidden at once, since the widget lives on until the event loop deletes it and
                // would otherwise overlap the new tiles.
                widget->hide();
                widget->deleteLater();
            }
            // takeAt() passes ownership of the layout item to the caller; deleting the item leaves
            // its widget alone.
            delete item;
        }
    };
    dropAll(_addressTiles);
    const QList<AddressModels>& addresses = constants::allAddress();
    for (int i = 0; i < addresses.size(); ++i) {
        const AddressModels& address = addresses[i];
        auto* tile = new TappableCard(kPurple);
        tile->setObjectName(QStringLiteral("addressTile"));
        tile->setStyleSheet(tileStyle(tile->objectName(), address.selected));
        auto* layout = new QHBoxLayout(tile);
        auto* lines = new QVBoxLayout;
        const ThemeColors& c = AppTheme::current().colors;
        auto addLine = [&](const char* icon, const QString& text) {
            auto* row = new QHBoxLayout;
            row->addWidget(orderui::iconLabel(QString::fromLatin1(icon), 16, c.bodyMedium, tile));
            auto* label = new QLabel(text, tile);
            label->setWordWrap(true);
            row->addWidget(label, 1);
            lines->addLayout(row);
        };
        addLine("storefront", QStringLiteral("نام فروشگاه: ") + address.name);
        addLine("location_on", QStringLiteral("آدرس: ") + address.address);
        addLine("person", QStringLiteral("دریافت کننده: ") + address.receiver);
        layout->addLayout(lines, 1);
        if (address.selected) {
            layout->addWidget(orderui::iconLabel(QStringLiteral("check_circle"), 22, kPurple, tile),
                              0, Qt::AlignTop);
        }
        // The tile remembers its position, which holds only as long as the list keeps its order.
        // tapAddress() checks the range, and a redraw renews the positions.
        connect(tile, &TappableCard::tapped, this, [this, i] { tapAddress(i); });
        _addressTiles->addWidget(tile);
    }
    dropAll(_dayTiles);
    for (int i = 0; i < _days->size(); ++i) {
        const DayModels& day = _days->at(i);
        auto* tile = new TappableCard(kPurple);
        tile->setObjectName(QStringLiteral("dayTile"));
        tile->setStyleSheet(tileStyle(tile->objectName(), day.selected));
        tile->setFixedHeight(44);
        auto* layout = new QHBoxLayout(tile);
        layout->setContentsMargins(6, 2, 6, 2);
        auto* label = new QLabel(day.name, tile);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label, 1);
        if (day.selected) {
            layout->addWidget(
                orderui::iconLabel(QStringLiteral("check_circle"), 16, kPurple, tile));
        }
        connect(tile, &TappableCard::tapped, this, [this, i] { tapDay(i); });
        // Four days to a row: index 5 goes to row 5 / 4 = 1, column 5 % 4 = 1.
        _dayTiles->addWidget(tile, i / 4, i % 4);
    }
}

// Clears the other addresses first, so at most one stays selected, then flips the tapped one.
// Tapping a chosen address again leaves none chosen, which approve() rejects. An index outside the
// list is ignored.
void ApproveAddress::tapAddress(int index) {
    QList<AddressModels>& addresses = constants::allAddress();
    if (index < 0 || index >= addresses.size()) {
        return;
    }
    for (int i = 0; i < addresses.size(); ++i) {
        if (i != index) {
            addresses[i].selected = false;
        }
    }
    addresses[index].selected = !addresses[index].selected;
    _redraw();
}

// Works like tapAddress(), but saves the old state first because the loop clears the tapped day
// too. With A chosen, tapping B leaves only B chosen, and tapping B again leaves none.
void ApproveAddress::tapDay(int index) {
    if (index < 0 || index >= _days->size()) {
        return;
    }
    const bool was = (*_days)[index].selected;
    for (DayModels& day : *_days) {
        day.selected = false;
    }
    (*_days)[index].selected = !was;
    _redraw();
}

// Disables the button and blanks its text so that the animation shows in its place; approve()
// relies on the flag to keep out a second request.
void ApproveAddress::_setLoading(bool loading) {
    _isLoading = loading;
    _confirm->setEnabled(!loading);
    _confirm->setText(loading ? QString() : QStringLiteral("تایید نهایی سفارش ها"));
    _busy->setVisible(loading);
}

void ApproveAddress::_message(const QString& text) {
    supplierOrderPorts().showBar(this, text);
}

// The choices are checked before the loading state is set, so a missing one only shows a message
// and doesn't emit finished(). From then on, each path through the method or its answer handler
// ends with loading off and finished() emitted.
void ApproveAddress::approve() {
    if (_isLoading) {
        return;
    }
    const QList<AddressModels>& addresses = constants::allAddress();
    const auto address = std::find_if(addresses.cbegin(), addresses.cend(),
                                      [](const AddressModels& a) { return a.selected; });
    if (address == addresses.cend()) {
        _message(QStringLiteral("یک آدرس را انتخاب کنید"));
        return;
    }
    const auto day =
        std::find_if(_days->cbegin(), _days->cend(), [](const DayModels& d) { return d.selected; });
    if (day == _days->cend()) {
        _message(QStringLiteral("یک روز را جهت دریافت کالا انتخاب کنید"));
        return;
    }
    _setLoading(true);
    _accounts = AccountStore(_db).getUser();
    if (_accounts.isEmpty()) {
        _setLoading(false);
        _message(kNoAccount);
        emit finished(false);
        return;
    }
    const userModel& account = _accounts.first();
    // The address goes by its id, the day by its name. Both iterators point into lists that may
    // change later, so they are read here and the answer handler doesn't use them.
    supplierOrderPorts().http().postJson(
        supplierorders::kApprovePath,
        supplierorders::approveMembers(account.userCode, account.userName, _invoiceId, address->id,
                                       day->name),
        this, [this](const HttpAnswer& answer) {
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            // A usable answer needs a 2xx status and a boolean `check`; a body without it, or with
            // the text "true", counts as a failure and not as a refusal.
            if (!answer.ok || answer.status < 200 || answer.status >= 300 || !check.isBool()) {
                qDebug().noquote() << "approval failed: HTTP " + QString::number(answer.status) +
                                          " " + answer.error;
                _setLoading(false);
                _message(kFailed);
                emit finished(false);
                return;
            }
            if (check.toBool()) {
                QList<InvoiceModels>& waiting = constants::waitingInvoice();
                const qint64 id = _invoiceId;
                // Drops every waiting entry with this id; if there is none, the list stays as it
                // is.
                waiting.erase(std::remove_if(waiting.begin(), waiting.end(),
                                             [id](const InvoiceModels& o) { return o.id == id; }),
                              waiting.end());
                _message(
                    QStringLiteral("سفارش های شما تایید شد و در انتظار تایید تامین کننده می باشد"));
                // The server has already accepted, so a failed local update is only logged and the
                // approval still counts as done.
                if (!PurchaseStore(_db).updateInvoiceSituation(id)) {
                    qWarning() << "approval: the local order" << id << "kept its old state";
                }
                _setLoading(false);
                emit finished(true);
                // Comes last, because closing may destroy this sheet. The map tells the page that
                // opened it to reload.
                CustomModalBottomSheet::closeEnclosing(
                    this, QVariantMap{{QStringLiteral("change"), true}});
                return;
            }
            // `check` was false, so the server refused. Its own message is shown if it is text,
            // otherwise the general failure text.
            const QJsonValue message = answer.json.value(QStringLiteral("message"));
            _setLoading(false);
            _message(message.isString() ? message.toString() : kFailed);
            emit finished(false);
        });
}

}  // namespace checkout
