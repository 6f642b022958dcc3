/*
 * Builds the sheet that raises one product's stock and gives it new purchase and sale prices, and
 * sends that change over the bus. Typing in the amount field recomputes the resulting stock, which
 * is both the preview line and the value submit() checks. A sent change stays open until
 * _onApplied() sees the approval event for this product or the wait runs out. The _waiting flag
 * and the wait's timed-out state together decide whether an approval belongs to this sheet.
 */
#include "screens/store_products/add_product_count.h"

#include "bus/bus_events.h"
#include "components/number_entry.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "screens/store_products/product_form_kit.h"
#include "services/product_edit.h"
#include "services/server_answer_wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFrame>
#include <QHBoxLayout>

// _resulting starts equal to _current, so submit() refuses the sheet until an amount has really
// raised the stock.
AddProductCount::AddProductCount(DB& db, qint64 productId, const QString& name, const QString& unit,
                                 double count, qint64 salePrice, qint64 productionPrice,
                                 ProductSheetPorts ports, QWidget* parent)
    : QWidget(parent),
      _productId(productId),
      _unit(unit),
      _current(count),
      _resulting(count),
      _ports(ports.filled(db)),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("AddProductCount"));
    const productform::StockSheetFrame frame = productform::stockSheetFrame(
        this, QStringLiteral("افزایش موجودی کالا"), name, [this] { closeWithoutValue(); },
        QStringLiteral("مثال: ۱۰"), QStringLiteral("add_box"),
        QStringLiteral("تعداد افزایش موجودی"));
    _amount = frame.amount;
    QFrame* box = frame.box;
    // The handler writes to _result, which is created just below, so nothing may change the
    // amount's text between these lines.
    connect(_amount, &QLineEdit::textChanged, this, [this] { _onAmountEdited(); });
    _result = new QLabel(box);
    _result->setObjectName(QStringLiteral("resultLine"));
    frame.fields->addWidget(_result);

    _productionPrice = new QLineEdit(box);
    _productionPrice->setObjectName(QStringLiteral("productionPriceField"));
    // The old price is a placeholder, so text() stays empty and submit() asks for a price even
    // when it has not changed.
    _productionPrice->setPlaceholderText(QStringLiteral("قیمت قبلی: ") +
                                         QString::number(productionPrice) +
                                         QStringLiteral(" تومان"));
    productform::keepMoneyInput(_productionPrice);
    frame.fields->addWidget(productform::cleanField(_productionPrice,
                                                    QStringLiteral("shopping_cart"),
                                                    QStringLiteral("قیمت خرید جدید (تومان)")));
    _salePrice = new QLineEdit(box);
    _salePrice->setObjectName(QStringLiteral("salePriceField"));
    _salePrice->setPlaceholderText(QStringLiteral("قیمت قبلی: ") + QString::number(salePrice) +
                                   QStringLiteral(" تومان"));
    productform::keepMoneyInput(_salePrice);
    frame.fields->addWidget(productform::cleanField(_salePrice, QStringLiteral("sell"),
                                                    QStringLiteral("قیمت فروش جدید (تومان)")));
    // The action key moves on and never submits.
    connect(_amount, &QLineEdit::returnPressed, _productionPrice,
            [this] { _productionPrice->setFocus(); });
    connect(_productionPrice, &QLineEdit::returnPressed, _salePrice,
            [this] { _salePrice->setFocus(); });
    connect(_salePrice, &QLineEdit::returnPressed, _salePrice,
            [this] { _salePrice->clearFocus(); });

    auto* notice = productform::card(this);
    auto* noticeLine = new QHBoxLayout(notice);
    noticeLine->setContentsMargins(12, 10, 12, 10);
    noticeLine->addWidget(productform::iconLabel(QStringLiteral("info"), 22, notice, true), 0,
                          Qt::AlignTop);
    auto* noticeText = new QLabel(
        QStringLiteral(
            "قیمت‌هایی که در این بخش وارد می‌کنید به عنوان قیمت‌های جدید خرید و فروش محصول اعمال خواهد شد."),
        notice);
    noticeText->setWordWrap(true);
    noticeLine->addWidget(noticeText, 1);
    frame.column->addWidget(notice);

    _button = productform::finishStockSheet(this, frame, QStringLiteral("ثبت افزایش موجودی"));
    connect(_button->button(), &QPushButton::clicked, this, &AddProductCount::submit);
    // No textChanged has fired yet, so this call writes the result line for the first time. It
    // needs _result and must come after it is built.
    _onAmountEdited();
    // Held in a member so that _onApplied() can cancel it once this sheet's change has come back.
    _subscription = busOf(_ports).on(
        busevent::approvedEditProductCount,
        [this](const QVariantMap& payload) { _onApplied(payload); }, this);
}

void AddProductCount::_onAmountEdited() {
    _resulting = productedit::increasedStock(_current, _amount->text());
    _result->setText(QStringLiteral("موجودی نهایی پس از افزایش: ") +
                     productedit::countText(_resulting) + QLatin1Char(' ') + _unit);
}

void AddProductCount::submit() {
    // A refused key left a count or price nobody meant: nothing is sent until the next edit.
    if (_waiting || NumberEntry::anyRefused(this)) {
        return;
    }
    if (_productionPrice->text().isEmpty()) {
        showError(this, QStringLiteral("قیمت خرید محصول را وارد کنید"), 4);
        return;
    }
    if (_salePrice->text().isEmpty()) {
        showError(this, QStringLiteral("قیمت فروش محصول را وارد کنید"), 3);
        return;
    }
    // Written as a negated comparison so that an equal value and a NaN are both refused: with 12
    // in stock, a result of 12 stops here and 12.5 goes on.
    if (!(_resulting > _current)) {
        showError(this, QStringLiteral("افزایش موجودی اشتباه وارد شده است"), 3);
        return;
    }
    // Checked after the fields, so an offline user with an empty price sees the price message
    // first.
    if (!_ports.isOnline(this)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 3);
        return;
    }
    // The flag and the wait are set before the message goes out. An approval that arrives at once
    // would otherwise find _waiting false and be dropped by _onApplied().
    _waiting = true;
    _button->setBusy(true);
    _wait->start([this] {
        // Clearing the flag makes the button usable again. A late approval is still accepted,
        // because _onApplied() also looks at timedOut().
        _waiting = false;
        _button->setBusy(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    // The message carries the typed increase, not _resulting, which serves only as preview and
    // check here.
    busOf(_ports).invoke(
        busevent::sendMessage,
        {{QStringLiteral("message"),
          productedit::increaseMessageText(_productId, _salePrice->text(), _productionPrice->text(),
                                           _amount->text())}});
}

void AddProductCount::closeWithoutValue() {
    CustomModalBottomSheet::closeEnclosing(this);
}

void AddProductCount::_onApplied(const QVariantMap& payload) {
    // Another product's change, or a change this sheet did not send, does not end its wait. A
    // change that comes back after the time-out is still this sheet's: it was applied.
    if ((!_waiting && !_wait->timedOut()) ||
        !productedit::isAboutProduct(payload, QStringLiteral("storeProductId"), _productId)) {
        return;
    }
    _wait->end();
    _waiting = false;
    // Cancelled before the sheet closes, so a second approval for the same product cannot show the
    // message and close again.
    _subscription.cancel();
    showSuccess(this, QStringLiteral("ویرایش موجودی با موفقیت اعمال شد"), 3);
    CustomModalBottomSheet::closeEnclosing(this);
}
