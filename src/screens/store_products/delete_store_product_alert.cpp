/*
 * Asks for confirmation, sends the deletion and keeps the sheet open until the deletion event
 * comes back. press() checks the link, marks the sheet busy and starts the wait before it passes
 * the message to the bus. Then either _onDeleted closes the sheet with a result, or the time-out
 * frees the button for another try. The subscription exists from construction and does not depend
 * on sending, so a deletion that arrives after the time-out still closes the sheet.
 */
#include "screens/store_products/delete_store_product_alert.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "screens/store_products/product_form_kit.h"
#include "services/product_edit.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

DeleteStoreProductAlert::DeleteStoreProductAlert(DB& db, qint64 productId, ProductSheetPorts ports,
                                                 QWidget* parent)
    : QWidget(parent),
      _productId(productId),
      _ports(ports.filled(db)),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("DeleteStoreProductAlert"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(12);
    column->addWidget(productform::sheetHeader(
        QStringLiteral("حذف کالا از فروشگاه"), QString(), [this] { closeWithoutValue(); }, this));
    auto* warning = productform::card(this);
    warning->setObjectName(QStringLiteral("warningBox"));
    auto* line = new QHBoxLayout(warning);
    line->setContentsMargins(14, 12, 14, 12);
    line->addWidget(productform::iconLabel(QStringLiteral("warning_amber"), 30, warning, true), 0,
                    Qt::AlignTop);
    auto* text = new QLabel(
        QStringLiteral(
            "با حذف این کالا امکان ویرایش فاکتورهای مربوط به آن موقتاً غیرفعال می‌شود. امکان ویرایش فاکتورهای این کالا در نسخه‌های بعدی فعال می‌گردد."),
        warning);
    text->setWordWrap(true);
    line->addWidget(text, 1);
    column->addWidget(warning);
    column->addStretch(1);
    _button = new BusyButton(QStringLiteral("حذف قطعی کالا"), this);
    _button->button()->setObjectName(QStringLiteral("dangerButton"));
    connect(_button->button(), &QPushButton::clicked, this, &DeleteStoreProductAlert::press);
    column->addWidget(_button);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        // arg() applies only to the literal appended here, not to the shared sheet before it, and
        // it fills both %1 places with the danger colour.
        setStyleSheet(productform::styleSheet(colours) +
                      QStringLiteral("QPushButton#dangerButton { background: %1; color: white;"
                                     " border-radius: 10px; font-weight: bold; }"
                                     "QFrame#warningBox { border: 1px solid %1; }")
                          .arg(cssColor(colours.danger)));
    });
    _subscription = busOf(_ports).on(
        busevent::approvedDeleteStoreProduct,
        [this](const QVariantMap& payload) { _onDeleted(payload); }, this);
}

QPushButton* DeleteStoreProductAlert::deleteButton() const {
    return _button->button();
}

void DeleteStoreProductAlert::press() {
    // press() is public, so the busy look of the button is not the only guard against sending
    // twice.
    if (_sending) {
        return;
    }
    // Checked before the busy state is set, so this way out has nothing to undo.
    if (!_ports.isOnline(this)) {
        showError(this, QStringLiteral("ارتباط با سرور بر قرار نیست"), 2);
        return;
    }
    _sending = true;
    _button->setBusy(true);
    // The wait starts before the message leaves, so that an answer finds it running and _onDeleted
    // can end it.
    _wait->start([this] {
        _sending = false;
        _button->setBusy(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    busOf(_ports).invoke(busevent::sendMessage,
                         {{QStringLiteral("message"), productedit::deleteMessageText(_productId)}});
}

void DeleteStoreProductAlert::closeWithoutValue() {
    CustomModalBottomSheet::closeEnclosing(this);
}

void DeleteStoreProductAlert::_onDeleted(const QVariantMap& payload) {
    // Only this product's deletion, from whichever device, ends the wait.
    if (!productedit::isAboutProduct(payload, QStringLiteral("productId"), _productId)) {
        return;
    }
    // Ended first, so the time-out can no longer report a failure on a sheet that is closing.
    _wait->end();
    _sending = false;
    // A repeated event must not show the message or close a sheet a second time.
    _subscription.cancel();
    showSuccess(this, QStringLiteral("محصول حذف شد"), 3);
    // EditeStoreProduct::deleteProduct compares "type" with "delete" to close itself as well, so
    // the two have to change together.
    CustomModalBottomSheet::closeEnclosing(
        this, QVariantMap{{QStringLiteral("type"), QStringLiteral("delete")},
                          {QStringLiteral("productId"), _productId}});
}
