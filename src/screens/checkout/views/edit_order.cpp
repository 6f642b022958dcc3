/*
 * Asks for confirmation and then removes one order line on the server. Local order data changes
 * only after the server answers with a true `check`: the line's amounts are taken off, and if it
 * was the last line the whole order leaves the cached lists and a new shell opens. Failures go
 * through _failed(), which ends the loading state, shows the error and emits finished(false), so
 * the user can try again from the open sheet.
 */
#include "screens/checkout/views/edit_order.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "screens/auth/busy_indicator.h"
#include "screens/checkout/order_ui.h"
#include "screens/checkout/supplier_order_ports.h"
#include "services/http_client.h"
#include "services/supplier_orders.h"
#include "db/account_store.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace checkout {

namespace {
const QString kRefused = QStringLiteral("سرور حذف این سفارش را نپذیرفت. دوباره تلاش کنید.");
const QString kFailed =
    QStringLiteral("حذف سفارش انجام نشد. اتصال به سرور را بررسی کنید و دوباره تلاش کنید.");
const QString kNoAccount =
    QStringLiteral("حساب کاربری روی این دستگاه پیدا نشد؛ دوباره وارد حساب شوید.");

// Removes every entry with this id; a list without it stays unchanged.
void dropOrder(QList<InvoiceModels>& list, qint64 invoiceId) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [invoiceId](const InvoiceModels& o) { return o.id == invoiceId; }),
               list.end());
}
}  // namespace

// The count and total are taken when the sheet is made, so remove() doesn't have to look the line
// up in a shared list that may have changed meanwhile.
EditOrder::EditOrder(DB& db, qint64 orderId, qint64 invoiceId, qint64 count, qint64 finalPrice,
                     bool isLastLine, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _orderId(orderId),
      _invoiceId(invoiceId),
      _count(count),
      _finalPrice(finalPrice),
      _isLastLine(isLastLine) {
    setObjectName(QStringLiteral("EditOrder"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 16);
    auto* bar = new QHBoxLayout;
    auto* back = orderui::iconButton(QStringLiteral("arrow_forward"), QStringLiteral("بازگشت"),
                                     QColor(), this);
    connect(back, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    bar->addWidget(back);
    bar->addWidget(orderui::label(QStringLiteral("حذف سفارش"), 1.1, true, this));
    bar->addStretch();
    column->addLayout(bar);
    auto* question = orderui::label(QStringLiteral("از حذف سفارش مطمئن هستید؟"), 1.05, true, this);
    question->setAlignment(Qt::AlignLeading);
    column->addWidget(question);
    auto* note = orderui::label(
        QStringLiteral(
            "پس از حذف این سفارش، می توانید با مراجعه به کالا های این تامین کننده، سفارش جدید را به همین سبد خرید اضافه کنید"),
        0.85, false, this);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignLeading);
    column->addWidget(note);
    column->addStretch();
    _button = orderui::busyButton(QStringLiteral("حذف سفارش"), QColor(0xEF4444), &_busy, this);
    _button->setObjectName(QStringLiteral("editOrderRemove"));
    connect(_button, &QPushButton::clicked, this, &EditOrder::remove);
    column->addWidget(_button);
}

// The button stays enabled; the flag alone makes further clicks return at once from remove().
void EditOrder::_setLoading(bool loading) {
    _isLoading = loading;
    _button->setText(loading ? QString() : QStringLiteral("حذف سفارش"));
    _busy->setVisible(loading);
}

void EditOrder::_failed(const QString& text) {
    _setLoading(false);
    showError(this, text, 4);
    emit finished(false);
}

void EditOrder::remove() {
    if (_isLoading) {
        return;  // one removal at a time
    }
    _setLoading(true);
    _accounts = AccountStore(_db).getUser();
    // Without a stored account there is no user code to send, so the request isn't made.
    if (_accounts.isEmpty()) {
        _failed(kNoAccount);
        return;
    }
    const userModel& account = _accounts.first();
    supplierOrderPorts().http().postJson(
        supplierorders::kDeleteLinePath,
        supplierorders::deleteLineMembers(account.userCode, _orderId, account.userName), this,
        [this](const HttpAnswer& answer) {
            if (!answer.answered) {
                qDebug().noquote() << "line removal failed: " + answer.error;
                _failed(kFailed);
                return;
            }
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            // Only a 2xx answer with a boolean `check` can be judged: false is then a refusal,
            // while anything else here is a failure.
            if (!answer.ok || answer.status < 200 || answer.status >= 300 || !check.isBool()) {
                qDebug() << "line removal: unusable answer, HTTP" << answer.status;
                _failed(kFailed);
                return;
            }
            if (!check.toBool()) {
                _failed(kRefused);
                return;
            }
            _setLoading(false);
            // Done before finished() goes out, so that its listeners find the order data already
            // updated.
            supplierorders::removeLine(_orderId, _count, _finalPrice);
            // Copied out while the sheet still exists, since the steps after closing need them.
            const bool lastLine = _isLastLine;
            const qint64 invoiceId = _invoiceId;
            std::function<void()> beforeShell = _beforeShell;
            emit finished(true);
            // Closing deletes this sheet: nothing of it is used afterwards.
            CustomModalBottomSheet::closeEnclosing(this, true);
            if (lastLine) {
                // The line may belong to a waiting or a store-approved order, so both lists are
                // searched.
                dropOrder(constants::waitingInvoice(), invoiceId);
                dropOrder(constants::storeApproveInvoice(), invoiceId);
                // The cleanup, if set, must come first: the new shell could otherwise read the
                // removed order again.
                if (beforeShell) {
                    beforeShell();
                }
                supplierOrderPorts().openShell();
            }
        });
}

}  // namespace checkout
