/*
 * Runs the sheet that lowers one product's stock and can book the loss as an expense. Each edit
 * goes through productedit::decreaseStep, whose figures are kept in members and drawn by _refresh.
 * submit checks the amount again against the stored stock, sends a message over the bus and sets
 * _waiting; the sheet then closes from _onApplied when the matching event arrives, or becomes
 * usable again when the wait times out. Stock events from the bus update the figures while no
 * change is on its way.
 */
#include "screens/store_products/minus_product_count.h"

#include "bus/bus_events.h"
#include "components/number_entry.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "db/product_store.h"
#include "providers/notifier_store_products.h"
#include "screens/store_products/product_form_kit.h"
#include "services/product_edit.h"
#include "services/server_answer_wait.h"
#include "util/money_text.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QFrame>

MinusProductCount::MinusProductCount(DB& db, qint64 productId, const QString& name, double count,
                                     qint64 productionPrice, ProductSheetPorts ports,
                                     QWidget* parent)
    : QWidget(parent),
      _db(db),
      _productId(productId),
      _current(count),
      _productionPrice(productionPrice),
      _remaining(count),
      _ports(ports.filled(db)),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("MinusProductCount"));
    const productform::StockSheetFrame frame = productform::stockSheetFrame(
        this, QStringLiteral("کاهش موجودی کالا"), name, [this] { closeWithoutValue(); },
        QStringLiteral("مثال: ۵"), QStringLiteral("indeterminate_check_box"),
        QStringLiteral("تعداد کاهش موجودی"));
    _amount = frame.amount;
    QFrame* box = frame.box;
    // textEdited fires for the user's typing and not for setText, so true here does mean that
    // somebody typed.
    connect(_amount, &QLineEdit::textEdited, this, [this] { _onAmountEdited(true); });
    _remainingLine = new QLabel(box);
    _remainingLine->setObjectName(QStringLiteral("remainingLine"));
    frame.fields->addWidget(_remainingLine);
    _expenseBox = new QCheckBox(QStringLiteral("ثبت در هزینه‌های جاری"), box);
    _expenseBox->setObjectName(QStringLiteral("expenseBox"));
    _expenseBox->setCursor(Qt::PointingHandCursor);
    connect(_expenseBox, &QCheckBox::clicked, this, [this] { toggleExpense(); });
    frame.fields->addWidget(_expenseBox);
    _expenseLine = new QLabel(box);
    _expenseLine->setObjectName(QStringLiteral("expenseLine"));
    _expenseLine->setWordWrap(true);
    frame.fields->addWidget(_expenseLine);
    _button = productform::finishStockSheet(this, frame, QStringLiteral("ثبت کاهش موجودی"));
    connect(_button->button(), &QPushButton::clicked, this, &MinusProductCount::submit);
    // Needs both labels and the checkbox, so it can't run before they are created.
    _refresh();
    _subscription = busOf(_ports).on(
        busevent::approvedEditProductCount,
        [this](const QVariantMap& payload) { _onApplied(payload); }, this);
    // Whatever changes a product's stock raises one of these; the sheet shows what is stored.
    for (const QString& event : NotifierStoreProducts::productEvents()) {
        _stockSubscriptions.push_back(busOf(_ports).on(
            event,
            [this](const QVariantMap& data) {
                // While a sent change waits for its answer the figures stay as submitted; if the
                // wait times out, the next submit reads the stock again anyway.
                if (!_waiting && NotifierStoreProducts::idsNamedIn(data).contains(_productId)) {
                    _followStoredStock();
                }
            },
            this));
    }
}

QString MinusProductCount::_aboveStockText() {
    return QStringLiteral("موجودی شما نمی تواند کمتر از صفر باشد");
}

void MinusProductCount::_followStoredStock() {
    bool read = false;
    // A failed read or a missing count keeps the last known stock. The figures are then worked out
    // again as not typed, so a sale elsewhere raises no error and doesn't hold the field.
    const std::optional<double> stored = ProductStore(_db).getProductCount(_productId, &read);
    if (read && stored) {
        _current = *stored;
    }
    _onAmountEdited(false);
}

void MinusProductCount::_onAmountEdited(bool typed) {
    const productedit::DecreaseStep step =
        productedit::decreaseStep(_current, _amount->text(), _productionPrice);
    if (step.aboveStock && typed) {
        // What was typed stays in the field, held: nothing goes until the next entry.
        const QString message =
            QStringLiteral("موجودی نمی‌تواند کمتر از صفر باشد");
        showError(this, message, 2);
        NumberEntry::hold(_amount, message);
    }
    // Set for a refused amount too, so the lines match what is in the field.
    _remaining = step.remaining;
    _expenseAmount = step.expense;
    _refresh();
}

void MinusProductCount::_refresh() {
    _remainingLine->setText(QStringLiteral("موجودی باقیمانده پس از کسر: ") +
                            productedit::countText(_remaining));
    {
        // The checkbox is drawn from _expense, the value that is sent; blocking its signals keeps
        // this write from looking like a change made by the user.
        const QSignalBlocker quiet(_expenseBox);
        _expenseBox->setChecked(_expense);
    }
    _expenseLine->setVisible(_expense);
    _expenseLine->setText(
        QStringLiteral("مبلغ ") + moneytext::groupDigits(_expenseAmount) +
        QStringLiteral(
            " تومان در هزینه‌های جاری شما ثبت می‌شود."));
}

// The message is chosen from the old value of _expense and announces the new state, so the flip
// has to stay below it; moved above, the two texts would swap.
void MinusProductCount::toggleExpense() {
    // What the switch now does is information, not a fault.
    showInfo(
        this,
        _expense
            ? QStringLiteral(
                  "این تغییر موجودی در هزینه‌های جاری شما ثبت نمی‌شود")
            : QStringLiteral(
                  "در این حالت تغییر موجودی در هزینه‌های جاری شما اعمال می‌گردد"),
        3);
    _expense = !_expense;
    _refresh();
}

void MinusProductCount::submit() {
    // A refused key left a count nobody meant: nothing is sent until the next edit.
    if (_waiting || NumberEntry::anyRefused(this)) {
        return;
    }
    const QString amount = _amount->text();
    if (amount.isEmpty()) {
        showError(this, QStringLiteral("تعداد کاهش موجودی را وارد کنید"), 3);
        return;
    }
    // The bound is the stock stored now, not the one read when the sheet opened: another
    // device may have sold meanwhile.
    const std::optional<double> units = NumberEntry::value(_amount);
    // An entry that gives no number is checked as 0 units. read tells a failed lookup from a
    // product that isn't there, which shares the message for too large an amount further down.
    const ProductStore::StockTake take =
        ProductStore(_db).checkStockTake(_productId, units.value_or(0.0));
    if (!take.read) {
        showError(this, QStringLiteral("موجودی کالا خوانده نشد؛ دوباره تلاش کنید"), 3);
        return;
    }
    // Taken over before the refusals below, so that a refused user already sees the fresh stock.
    if (take.found) {
        _current = take.stock;
    }
    const productedit::DecreaseStep step =
        productedit::decreaseStep(_current, amount, _productionPrice);
    _remaining = step.remaining;
    _expenseAmount = step.expense;
    _refresh();
    if (!take.found || !take.fits || step.aboveStock) {
        showError(this, _aboveStockText(), 3);
        return;
    }
    // Stops an amount that takes nothing off, such as one that leaves 12 of 12. Written as a
    // negated less-than, it also refuses a remainder that is not a number.
    if (!(step.remaining < _current)) {
        showError(this, QStringLiteral("کاهش موجودی اشتباه وارد شده است"), 3);
        return;
    }
    if (!_ports.isOnline(this)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 3);
        return;
    }
    // Set, with the wait started, before the message goes out: _onApplied ignores an event that
    // arrives when neither a wait nor a time-out is on record.
    _waiting = true;
    _button->setBusy(true);
    _wait->start([this] {
        _waiting = false;
        _button->setBusy(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    busOf(_ports).invoke(busevent::sendMessage,
                         {{QStringLiteral("message"),
                           productedit::decreaseMessageText(_productId, amount, _expense)}});
}

void MinusProductCount::closeWithoutValue() {
    CustomModalBottomSheet::closeEnclosing(this);
}

void MinusProductCount::_onApplied(const QVariantMap& payload) {
    // Only the change this sheet sent, for its own product, hands back a stock; after the
    // time-out too, since it was applied.
    if ((!_waiting && !_wait->timedOut()) ||
        !productedit::isAboutProduct(payload, QStringLiteral("storeProductId"), _productId)) {
        return;
    }
    bool ok = false;
    // Going through a string accepts a count sent as a number or as text. If it doesn't parse, the
    // sheet still closes, with an invalid QVariant and no count.
    const double count = payload.value(QStringLiteral("count")).toString().toDouble(&ok);
    _wait->end();
    _waiting = false;
    // Cancelled before closing, so a second event can't show the message and close the sheet
    // again.
    _subscription.cancel();
    showSuccess(this, QStringLiteral("کاهش موجودی با موفقیت اعمال شد"), 3);
    CustomModalBottomSheet::closeEnclosing(
        this, ok ? QVariant(QVariantMap{{QStringLiteral("count"), count}}) : QVariant());
}
