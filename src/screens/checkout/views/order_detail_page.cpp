/*
 * Shows one supplier order with its progress, lines, totals and the actions its state permits. The
 * constructor builds the widget tree once, and _redraw() fills it according to the load state:
 * loading, failed or loaded. loadData() takes a ticket and sends the request; its handler puts the
 * result partly in members and partly in the program-wide order data, which other detail pages
 * share. The ticket keeps a late answer from overwriting a newer page's data. Deleting a line or
 * approving the order opens a sheet, whose closing leads back to _redraw() or loadData().
 */
#include "screens/checkout/views/order_detail_page.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/network_image_with_loader.h"
#include "constants.h"
#include "db/db.h"
#include "screens/auth/busy_indicator.h"
#include "screens/checkout/order_ui.h"
#include "screens/checkout/supplier_order_ports.h"
#include "screens/checkout/views/approve_address.h"
#include "screens/checkout/views/edit_order.h"
#include "screens/components/page_back_button.h"
#include "services/http_client.h"
#include "services/supplier_orders.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "db/account_store.h"
#include "db/purchase_store.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace checkout {

using supplierorders::OrderState;

namespace {

const QColor kPurple(0x7B61FF);

// What sets the pages of the six states apart in looks: object name, place in the progress bar,
// button text and explanation sheet.
struct DetailLook {
    const char* className;
    // Counted from 0; steps before it are drawn as done. The bar has steps 0 to 4, so 5 marks them
    // all as done.
    int barPosition;
    const char* buttonLabel;
    bool explanationA;  // the store-approved page's sheet; the others past approval show B
};

// Indexed by the enum's number, so the rows must follow the order of OrderState. A new state needs
// a row of its own, or the access picks the wrong one or runs past the table.
const DetailLook& lookOf(OrderState state) {
    static const DetailLook kLooks[] = {
        {"WaitingInvoiceDetail", 1, "تایید سفارش جهت دریافت", false},
        {"StoreApproveInvoiceDetail", 2, "در انتظار تایید تامین کننده", true},
        {"ApprovedInvoiceDetail", 3, "در حال پردازش توسط تامین کننده", false},
        {"SendingInvoiceDetail", 4, "در حال پردازش توسط تامین کننده", false},
        {"ReceivedInvoiceDetail", 5, "در حال پردازش توسط تامین کننده", false},
        {"CancelInvoiceDetail", 4, "در حال پردازش توسط تامین کننده", false},
    };
    return kLooks[int(state)];
}

// Waiting has its own wording here; the other states use the shared text.
QString statusText(OrderState state) {
    return state == OrderState::Waiting ? QStringLiteral("در انتظار تایید فروشگاه")
                                        : supplierorders::stateText(state);
}

const QString kLoadFailed =
    QStringLiteral("دریافت جزئیات سفارش ممکن نشد. اتصال به سرور را بررسی کنید و دوباره تلاش کنید.");
const QString kBadAnswer =
    QStringLiteral("پاسخ سرور برای جزئیات سفارش قابل خواندن نبود. دوباره تلاش کنید.");
const QString kNoAccount =
    QStringLiteral("حساب کاربری روی این دستگاه پیدا نشد؛ دوباره وارد حساب شوید.");

// `ok` alone isn't enough: the status must also lie in 200 to 299, so a 404 fails the check even
// with `ok` set.
bool answeredWell(const HttpAnswer& answer) {
    return answer.ok && answer.status >= 200 && answer.status < 300;
}

// The explanation sheet of the pages past approval.
QWidget* explanationSheet(bool storeApproved) {
    auto* sheet = new QWidget;
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(16, 8, 16, 16);
    auto* bar = new QHBoxLayout;
    auto* close = orderui::iconButton(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"),
                                      QColor(), sheet);
    QObject::connect(close, &QToolButton::clicked, sheet,
                     [sheet] { CustomModalBottomSheet::closeEnclosing(sheet); });
    bar->addWidget(close);
    bar->addStretch();
    column->addLayout(bar);
    column->addStretch();
    auto* picture = orderui::iconLabel(QStringLiteral("inventory"), 200, kPurple, sheet);
    column->addWidget(picture, 0, Qt::AlignCenter);
    auto* title =
        orderui::label(storeApproved ? QStringLiteral("در انتظار تایید تامین کننده")
                                     : QStringLiteral("در حال پردازش توسط تایید تامین کننده"),
                       1.3, true, sheet);
    orderui::setTextColour(title, QColor(0x6B7280));
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    auto* text = new QLabel(
        storeApproved
            ? QStringLiteral(
                  "پس از تایید توسط تامین کننده سبد خرید شما وارد مرحله پردازش سبد خرید می شود.")
            : QStringLiteral("سبد خرید توسط تامین کننده تایید شده و در حال پردازش می باشد"),
        sheet);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch();
    return sheet;
}

}  // namespace

// Maps a state to its page class. No parent is passed, so the caller has to take ownership of the
// page.
OrderDetailPage* OrderDetailPage::create(DB& db, OrderState state, qint64 invoiceId) {
    switch (state) {
        case OrderState::Waiting:
            return new WaitingInvoiceDetail(db, invoiceId);
        case OrderState::StoreApproved:
            return new StoreApproveInvoiceDetail(db, invoiceId);
        case OrderState::Processing:
            return new ApprovedInvoiceDetail(db, invoiceId);
        case OrderState::Sending:
            return new SendingInvoiceDetail(db, invoiceId);
        case OrderState::Received:
            return new ReceivedInvoiceDetail(db, invoiceId);
        // Leaves the switch, so Cancelled and a value outside the enum both end at the cancelled
        // page and the function always returns one.
        case OrderState::Cancelled:
            break;
    }
    return new CancelInvoiceDetail(db, invoiceId);
}

// Only names over 38 characters are cut: one with 38 stays whole, one with 40 becomes its first 38
// plus "...", 41 in all.
QString OrderDetailPage::shortName(const QString& name) {
    return name.size() > 38 ? name.left(38) + QStringLiteral("...") : name;
}

// Uses the same lineTotal() whose result removeLine() hands to EditOrder, so the shown amount and
// the subtracted one start from the same number.
QString OrderDetailPage::lineAmountText(double finalPrice) {
    return moneytext::toman(double(supplierorders::lineTotal(finalPrice)));
}

// The state decides here which optional parts exist: the payment box and the strip for Received,
// the reason box for Cancelled. _redraw() tests `_payment` and `_cancelReason` before use, so both
// must stay null in the other states. `db` is kept by reference and must outlive the page.
OrderDetailPage::OrderDetailPage(DB& db, OrderState state, qint64 invoiceId, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _state(state),
      _invoiceId(invoiceId),
      _days(std::make_shared<QList<DayModels>>()) {
    setObjectName(QString::fromLatin1(lookOf(state).className));
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("detailHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 10, 16, 10);
    headerRow->addWidget(new PageBackButton(this, header));
    headerRow->addWidget(orderui::label(QStringLiteral("جزئیات سبد خرید"), 1.15, true, header));
    headerRow->addStretch();
    layout->addWidget(header);
    AppTheme::whenApplied(header, [header](const ThemeColors& colours) {
        header->setStyleSheet(
            QStringLiteral("#detailHeader { background: %1; border-bottom: 1px "
                           "solid %2; }")
                .arg(colours.appBar.name(), colours.divider.name(QColor::HexArgb)));
    });

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* scrolled = new QStackedWidget;
    // The received page shows one loading animation for the whole body while it loads.
    _wholeLoading = new QWidget(scrolled);
    auto* wholeLayout = new QVBoxLayout(_wholeLoading);
    auto* wholeBusy = new BusyIndicator(36, _wholeLoading);
    wholeBusy->setColor(kPurple);
    wholeLayout->addWidget(wholeBusy, 0, Qt::AlignCenter);
    _bodyContent = new QWidget(scrolled);
    auto* body = new QVBoxLayout(_bodyContent);
    body->setContentsMargins(20, 16, 20, 16);
    body->setSpacing(14);
    body->addWidget(_buildProgress());
    body->addWidget(orderui::label(QStringLiteral("سفارش های موجود"), 1.05, true, _bodyContent));

    _linesArea = new QWidget(_bodyContent);
    auto* linesAreaLayout = new QVBoxLayout(_linesArea);
    linesAreaLayout->setContentsMargins(0, 0, 0, 0);
    linesAreaLayout->setSpacing(0);
    auto* loading = new QWidget(_linesArea);
    auto* loadingLayout = new QVBoxLayout(loading);
    auto* busy = new BusyIndicator(34, loading);
    busy->setColor(kPurple);
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    linesAreaLayout->addWidget(loading);
    auto* failed = new QWidget(_linesArea);
    auto* failedLayout = new QVBoxLayout(failed);
    _errorText = new QLabel(failed);
    _errorText->setObjectName(QStringLiteral("detailError"));
    _errorText->setWordWrap(true);
    _errorText->setAlignment(Qt::AlignCenter);
    orderui::setTextColour(_errorText, c.danger);
    failedLayout->addWidget(_errorText);
    _retry = new QPushButton(QStringLiteral("تلاش دوباره"), failed);
    _retry->setObjectName(QStringLiteral("detailRetry"));
    _retry->setCursor(Qt::PointingHandCursor);
    connect(_retry, &QPushButton::clicked, this, &OrderDetailPage::loadData);
    failedLayout->addWidget(_retry, 0, Qt::AlignCenter);
    linesAreaLayout->addWidget(failed);
    _lines = new QWidget(_linesArea);
    _linesLayout = new QVBoxLayout(_lines);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(10);
    _linesLayout->setAlignment(Qt::AlignTop);
    linesAreaLayout->addWidget(_lines);
    // _redraw() shows exactly one of these by its index: 0 loading, 1 failed, 2 lines. The order
    // here must match.
    _linesPages = {loading, failed, _lines};
    body->addWidget(_linesArea);

    _summary = new QFrame(_bodyContent);
    _summary->setObjectName(QStringLiteral("detailSummary"));
    _summary->setStyleSheet(QStringLiteral("#detailSummary { background: %1; border: 1px solid %2;"
                                           " border-radius: 14px; }")
                                .arg(c.surface.name(), c.divider.name(QColor::HexArgb)));
    auto* summary = new QVBoxLayout(_summary);
    summary->setContentsMargins(16, 12, 16, 12);
    summary->addWidget(orderui::label(QStringLiteral("خلاصه سفارش"), 1.05, true, _summary));
    QStringList labels = {QStringLiteral("تعداد کل سفارش:"), QStringLiteral("وضعیت:"),
                          QStringLiteral("تخفیف فاکتور:"), QStringLiteral("مبلغ نهایی:")};
    // Without the discount row the cancelled page has three values instead of four; _redraw()
    // fills them by a running index and has to skip the same row.
    if (state == OrderState::Cancelled) {
        labels.removeAt(2);
    }
    for (const QString& text : labels) {
        auto* line = new QFrame(_summary);
        line->setFrameShape(QFrame::HLine);
        line->setStyleSheet(QStringLiteral("color: %1;").arg(c.divider.name(QColor::HexArgb)));
        summary->addWidget(line);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(text, _summary));
        row->addStretch();
        auto* value = orderui::label(QString(), 1.0, true, _summary);
        _summaryValues.append(value);
        row->addWidget(value);
        summary->addLayout(row);
    }
    body->addWidget(_summary);

    // The payment box and its four labels are made only for this state. _redraw() fills them by
    // position, in the order of the texts below.
    if (state == OrderState::Received) {
        _payment = new QFrame(_bodyContent);
        _payment->setObjectName(QStringLiteral("detailPayment"));
        _payment->setStyleSheet(
            QStringLiteral("#detailPayment { background: %1; border-radius: 14px; }")
                .arg(cssColor(orderui::pale(QColor(0x22C55E), c.dark))));
        auto* payment = new QVBoxLayout(_payment);
        payment->setContentsMargins(16, 12, 16, 12);
        payment->addWidget(orderui::label(QStringLiteral("وضعیت پرداخت"), 1.05, true, _payment));
        for (const char* text :
             {"مبلغ پرداخت شده", "مبلغ باقی مانده", "شماره پیگیری تراکنش:", "تاریخ درخواست"}) {
            auto* row = new QHBoxLayout;
            row->addWidget(new QLabel(QString::fromUtf8(text), _payment));
            row->addStretch();
            auto* value = new QLabel(_payment);
            _paymentValues.append(value);
            row->addWidget(value);
            payment->addLayout(row);
        }
        body->addWidget(_payment);
    }
    body->addStretch();
    scrolled->addWidget(_wholeLoading);
    scrolled->addWidget(_bodyContent);
    scroll->setWidget(scrolled);
    layout->addWidget(scroll, 1);

    if (state == OrderState::Received) {
        auto* strip = new QLabel(QStringLiteral("شما این سفارش را تحویل گرفته اید"), this);
        strip->setFixedHeight(30);
        strip->setAlignment(Qt::AlignCenter);
        strip->setStyleSheet(QStringLiteral("background: %1;")
                                 .arg(cssColor(orderui::pale(QColor(0x22C55E), c.dark))));
        layout->addWidget(strip);
    }
    if (state == OrderState::Cancelled) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("cancelBox"));
        box->setAttribute(Qt::WA_StyledBackground);
        box->setMinimumHeight(50);
        box->setStyleSheet(QStringLiteral("#cancelBox { background: %1; }")
                               .arg(cssColor(orderui::pale(QColor(0xEF4444), c.dark))));
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(8, 4, 8, 4);
        boxLayout->setSpacing(0);
        auto* heading = new QLabel(QStringLiteral("سفارش شما به دلیل زیر لغو شد"), box);
        heading->setAlignment(Qt::AlignCenter);
        boxLayout->addWidget(heading);
        // Before the reason has loaded the box says only that it was cancelled.
        _cancelReason = new QLabel(box);
        _cancelReason->setAlignment(Qt::AlignCenter);
        _cancelReason->setWordWrap(true);
        boxLayout->addWidget(_cancelReason);
        layout->addWidget(box);
    }

    auto* bottom = new QWidget(this);
    auto* bottomRow = new QHBoxLayout(bottom);
    bottomRow->setContentsMargins(20, 10, 20, 14);
    _action = new QPushButton(QString::fromUtf8(lookOf(state).buttonLabel), bottom);
    _action->setObjectName(QStringLiteral("detailAction"));
    _action->setMinimumHeight(50);
    _action->setCursor(Qt::PointingHandCursor);
    _action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white;"
                                          " border-radius: 12px; font-weight: bold; }")
                               .arg(kPurple.name()));
    connect(_action, &QPushButton::clicked, this, &OrderDetailPage::openAction);
    bottomRow->addWidget(_action);
    layout->addWidget(bottom);

    _redraw();
    loadData();
}

OrderDetailPage::~OrderDetailPage() = default;

// Draws five steps with a joint between neighbours. For barPosition 2, steps 0 and 1 are green,
// step 2 is purple and bold, and steps 3 and 4 are muted; joints 0 and 1 are green and the other
// two have the divider colour. Position 5 turns everything green and leaves no current step. It
// needs `_bodyContent` to exist already.
QWidget* OrderDetailPage::_buildProgress() {
    auto* bar = new QWidget(_bodyContent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    static const char* const kSteps[] = {"در انتظار تایید", "تایید فروشگاه", "در حال پردازش",
                                         "در حالا راسال", "دریافت فاکتور"};
    static const char* const kIcons[] = {"hourglass_top", "storefront", "inventory_2",
                                         "local_shipping", "receipt_long"};
    const int position = lookOf(_state).barPosition;
    const ThemeColors& c = AppTheme::current().colors;
    for (int i = 0; i < 5; ++i) {
        const QColor colour = i < position    ? QColor(0x10B981)
                              : i == position ? kPurple
                                              : c.mutedIcon;
        auto* step = new QWidget(bar);
        auto* column = new QVBoxLayout(step);
        column->setSpacing(4);
        column->addWidget(orderui::iconLabel(QString::fromLatin1(kIcons[i]), 26, colour, step), 0,
                          Qt::AlignCenter);
        auto* label = orderui::label(QString::fromUtf8(kSteps[i]), 0.8, i == position, step);
        label->setAlignment(Qt::AlignCenter);
        orderui::setTextColour(label, colour);
        column->addWidget(label);
        row->addWidget(step, 1);
        if (i < 4) {
            auto* joint = new QFrame(bar);
            joint->setFixedHeight(2);
            joint->setMinimumWidth(16);
            joint->setStyleSheet(QStringLiteral("background: %1;")
                                     .arg(cssColor(i < position ? QColor(0x10B981) : c.divider)));
            row->addWidget(joint, 1, Qt::AlignTop);
            row->setAlignment(joint, Qt::AlignVCenter);
        }
    }
    return bar;
}

// Starts a load and also serves as the slot of the retry button. The ticket is taken first, so a
// request still running, from here or from another detail page, becomes stale and its answer is
// dropped.
void OrderDetailPage::loadData() {
    const quint64 ticket = supplierorders::takeDetailTicket();
    _isLoading = true;
    _loadError.clear();
    _redraw();
    QString code;
    QString phone;
    // The waiting page takes the user held in memory, the others read the stored account. Either
    // source may be empty, which leaves `code` empty and ends the load with the no-account
    // message.
    if (_state == OrderState::Waiting) {
        if (constants::hasUser()) {
            code = constants::user().userCode;
            phone = constants::user().userName;
        }
    } else {
        _accounts = AccountStore(_db).getUser();
        if (!_accounts.isEmpty()) {
            code = _accounts.first().userCode;
            phone = _accounts.first().userName;
        }
    }
    if (code.isEmpty()) {
        _fail(kNoAccount);
        return;
    }
    const supplierorders::Members members = supplierorders::detailMembers(code, phone, _invoiceId);
    // The ticket is captured by value, so each request is compared by its own number: if 8 was
    // handed out after 7, the answer for 7 is dropped even when it arrives last.
    auto done = [this, ticket](const HttpAnswer& answer) {
        if (!supplierorders::isLatestDetailTicket(ticket)) {
            // Another detail page has loaded since: its lines and totals stay.
            qDebug() << "supplier order detail: a late answer for order" << _invoiceId
                     << "was dropped";
            // This path emits answerDropped() instead of loadFinished(), since nothing on the page
            // has changed.
            emit answerDropped();
            return;
        }
        if (!answer.answered) {
            qDebug().noquote() << "supplier order detail failed: " + answer.error;
            _fail(kLoadFailed);
            return;
        }
        if (!answeredWell(answer)) {
            qDebug() << "supplier order detail: HTTP" << answer.status << answer.error;
            // An `ok` answer with a bad status gets the general load message; one that isn't `ok`
            // is reported as unreadable.
            _fail(answer.ok ? kLoadFailed : kBadAnswer);
            return;
        }
        // Payment figures matter only to the received page and the reason only to the cancelled
        // one; the other states ask for neither.
        const supplierorders::DetailExtras extras =
            _state == OrderState::Received    ? supplierorders::DetailExtras::Payment
            : _state == OrderState::Cancelled ? supplierorders::DetailExtras::Cancellation
                                              : supplierorders::DetailExtras::None;
        QString error;
        const std::optional<supplierorders::OrderDetail> detail =
            supplierorders::readOrderDetail(answer.json, extras, &error);
        // publishDetail() comes only after this check, so an unreadable answer doesn't replace the
        // shared lines.
        if (!detail) {
            qDebug().noquote() << "supplier order detail unreadable: " + error;
            _fail(kBadAnswer);
            return;
        }
        // Must precede _redraw(), which reads the lines and totals back from the shared data.
        supplierorders::publishDetail(*detail);
        // The rest is kept by the page itself. The day list is overwritten through the shared
        // pointer instead of being replaced by a new one, so an approval sheet holding that
        // pointer refers to the new days as well.
        _mainOff = detail->mainOff;
        *_days = detail->days;
        _payedPrice = detail->payedPrice;
        _remindPrice = detail->remindedPrice;
        _referenceId = detail->referenceId;
        _date = detail->date;
        _cancelText = detail->cancelText;
        _isLoading = false;
        // Stays true from now on; during a later reload `_isLoading` hides the lines instead.
        _everLoaded = true;
        _redraw();
        emit loadFinished();
    };
    HttpClient& http = supplierOrderPorts().http();
    // The waiting state sends the members as a multipart form, the others as JSON, both to the
    // same path and with the same handler.
    if (_state == OrderState::Waiting) {
        http.sendMultipart(QByteArrayLiteral("POST"), supplierorders::kDetailPath, members, {},
                           this, done);
    } else {
        http.postJson(supplierorders::kDetailPath, members, this, done);
    }
}

// Ends the load with an error. `text` must not be empty, because _redraw() recognises the failed
// state, with its retry button, by the message alone.
void OrderDetailPage::_fail(const QString& text) {
    _isLoading = false;
    _loadError = text;
    _redraw();
    emit loadFinished();
}

// Read from the labels, so it gives what is on display, including the placeholder shown while
// loading.
QStringList OrderDetailPage::summaryValues() const {
    QStringList values;
    for (QLabel* label : _summaryValues) {
        values.append(label->text());
    }
    return values;
}

// Finds the labels by the object name _buildLine() gives them; on the waiting page these are the
// shortened names.
QStringList OrderDetailPage::shownLineNames() const {
    QStringList names;
    for (QLabel* label : _lines->findChildren<QLabel*>(QStringLiteral("lineName"))) {
        names.append(label->text());
    }
    return names;
}

// Brings the changing parts in line with the load state. The constructor calls it before the first
// load, so it has to work without any data.
void OrderDetailPage::_redraw() {
    const bool showLines = !_isLoading && _loadError.isEmpty() && _everLoaded;
    // The lines and totals are the shared ones of the detail loaded last; they are this order's
    // only once this page has loaded.
    const int linesPage = _isLoading ? 0 : !_loadError.isEmpty() ? 1 : 2;
    // Index 0 is loading, 1 the error and 2 the lines. Loading is tested first, so a retry hides
    // the former error.
    for (int i = 0; i < _linesPages.size(); ++i) {
        _linesPages[i]->setVisible(i == linesPage);
    }
    _errorText->setText(_loadError);
    // The stack is found as the parent of `_bodyContent`, so wrapping the body in another widget
    // would end this switch.
    auto* wholeStack = qobject_cast<QStackedWidget*>(_bodyContent->parentWidget());
    if (wholeStack) {
        wholeStack->setCurrentWidget(_state == OrderState::Received && _isLoading ? _wholeLoading
                                                                                  : _bodyContent);
    }
    // The line widgets are deleted at once, so a direct call from a click on one of them would
    // destroy the button still delivering that click. removeLine() therefore leaves the redraw to
    // its sheet's close callback.
    while (QLayoutItem* item = _linesLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (showLines) {
        const QList<OrderCart> lines = constants::allOrders();
        for (int i = 0; i < lines.size(); ++i) {
            _linesLayout->addWidget(_buildLine(lines[i], i));
        }
    }
    // `v` runs along the labels made in the constructor, three for Cancelled and four otherwise. A
    // row added there needs a matching step here, in the same place.
    int v = 0;
    _summaryValues[v++]->setText(showLines ? QString::number(constants::allOrdersCount())
                                           : QStringLiteral("در حال محاسبه"));
    _summaryValues[v++]->setText(statusText(_state));
    if (_state != OrderState::Cancelled) {
        _summaryValues[v++]->setText(amountInGroupedWords(_mainOff));
    }
    // Until this page has loaded, the shared price may belong to another order, so 0 is used.
    const qint64 price = showLines ? constants::allOrdersPrice() : 0;
    _summaryValues[v++]->setText(_state == OrderState::Cancelled ? QString::number(price)
                                                                 : amountInGroupedWords(price));
    // Before the first load these labels stay empty; a reload keeps the former values until it
    // succeeds.
    if (_payment && showLines) {
        _paymentValues[0]->setText(QString::number(_payedPrice));
        _paymentValues[1]->setText(QString::number(_remindPrice));
        _paymentValues[2]->setText(_referenceId);
        _paymentValues[3]->setText(datetext::writeJalaliUnpadded(_date));
    }
    if (_cancelReason) {
        _cancelReason->setText(showLines ? _cancelText : QString());
    }
}

// Builds the row for one line. Its delete button remembers `index`, the position in
// constants::allOrders() at this redraw, so rows must be rebuilt after the list changes. The
// waiting page stacks count and price, while the others put them side by side.
QWidget* OrderDetailPage::_buildLine(const OrderCart& line, int index) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* row = new QFrame(_lines);
    row->setObjectName(QStringLiteral("detailLine"));
    row->setStyleSheet(QStringLiteral("#detailLine { background: %1; border: 1px solid %2;"
                                      " border-radius: 12px; }")
                           .arg(c.surface.name(), c.divider.name(QColor::HexArgb)));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 10, 10, 10);
    QString base = constants::siteAPI();
    // One trailing slash is cut so that an image path starting with a slash joins without doubling
    // it: "host/" and "/a.png" give "host/a.png".
    if (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    auto* image = new NetworkImageWithLoader(ImageFit::Cover, base + line.image, row);
    image->setFixedSize(80, 80);
    image->setCornerRadius(10);
    layout->addWidget(image);
    auto* texts = new QVBoxLayout;
    auto* name = orderui::label(
        _state == OrderState::Waiting ? shortName(line.productName) : line.productName, 1.0, true,
        row);
    name->setObjectName(QStringLiteral("lineName"));
    // Waiting names are already cut to 38 characters, so wrapping is off there; the full names of
    // the other states may need several lines.
    name->setWordWrap(_state != OrderState::Waiting);
    texts->addWidget(name);
    const QString count = QStringLiteral("تعداد: ") + QString::number(line.count);
    const QString price = QStringLiteral("قیمت کل: ") + lineAmountText(line.finalPrice);
    if (_state == OrderState::Waiting) {
        texts->addWidget(new QLabel(count, row));
        texts->addWidget(new QLabel(price, row));
    } else {
        auto* side = new QHBoxLayout;
        side->addWidget(new QLabel(count, row));
        side->addSpacing(16);
        side->addWidget(new QLabel(price, row));
        side->addStretch();
        texts->addLayout(side);
    }
    layout->addLayout(texts, 1);
    // Only these two states offer deletion, and they match the two lists from which EditOrder
    // drops an order after its last line.
    if (_state == OrderState::Waiting || _state == OrderState::StoreApproved) {
        auto* remove = new QToolButton(row);
        remove->setObjectName(QStringLiteral("lineDelete"));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(QStringLiteral("حذف سفارش"));
        remove->setIcon(QIcon(QStringLiteral(":/assets/icons/delete.svg")));
        remove->setIconSize(QSize(22, 22));
        if (_state == OrderState::StoreApproved) {
            remove->setStyleSheet(
                QStringLiteral("QToolButton { background: rgba(239,68,68,28);"
                               " border-radius: 18px; padding: 6px; }"));
        }
        connect(remove, &QToolButton::clicked, this, [this, index] { removeLine(index); });
        layout->addWidget(remove);
    }
    return row;
}

// Opens the removal sheet for one line. The index is checked because the shared list may have
// changed since the row was drawn, for example when another detail page loaded.
void OrderDetailPage::removeLine(int index) {
    const QList<OrderCart>& lines = constants::allOrders();
    if (index < 0 || index >= lines.size()) {
        return;
    }
    const OrderCart& line = lines[index];
    // With a single line left its removal ends the order, and EditOrder then also drops the order
    // and opens a new shell.
    const bool lastLine = lines.size() == 1;
    // The sheet gets plain numbers, since `line` refers into the shared list and may not survive a
    // change there.
    auto* sheet = new EditOrder(_db, line.id, _invoiceId, line.count,
                                supplierorders::lineTotal(line.finalPrice), lastLine);
    if (_state == OrderState::Waiting) {
        // The order is gone from the server: its local row goes before the shell reads again.
        const qint64 invoiceId = _invoiceId;
        // Captures the database and the id instead of `this`, because it runs after the removal
        // sheet has closed and must not depend on this page still existing. Only a negative result
        // is logged as a failure.
        sheet->setBeforeShell([&db = _db, invoiceId] {
            if (PurchaseStore(db).deleteInvoiceModel(invoiceId) < 0) {
                qWarning() << "could not delete the local supplier order" << invoiceId;
            }
        });
    }
    BottomSheetOptions options;
    options.height = window()->height() * 0.33;
    // Guards the close callback against a page already destroyed. The redraw follows on any close,
    // even without a removal, and keeps lines and totals in step with the shared data.
    QPointer<OrderDetailPage> self(this);
    customModalBottomSheet(
        this, sheet,
        [self](const QVariant&) {
            if (self) {
                self->_redraw();
            }
        },
        options);
}

// Handles the one button at the bottom: in the waiting state it opens the approval sheet, in the
// others it only explains what the order is waiting for.
void OrderDetailPage::openAction() {
    BottomSheetOptions options;
    if (_state != OrderState::Waiting) {
        options.height = window()->height() * 0.5;
        customModalBottomSheet(this, explanationSheet(lookOf(_state).explanationA), {}, options);
        return;
    }
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("pageFrame"));
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    // The sheet works on the page's own day list. If it is opened before a load has succeeded,
    // that list is still empty, and approve() can't get past its day check.
    frameLayout->addWidget(new ApproveAddress(_db, _days, _invoiceId));
    options.height = window()->height() * 0.92;
    QPointer<OrderDetailPage> self(this);
    customModalBottomSheet(
        this, frame,
        [self](const QVariant& result) {
            qDebug() << "approval sheet closed with" << result;
            // A result that isn't a map gives an empty one and so false; only {"change": true}
            // from ApproveAddress triggers the reload.
            if (self && result.toMap().value(QStringLiteral("change")).toBool()) {
                self->loadData();
            }
        },
        options);
}

}  // namespace checkout
