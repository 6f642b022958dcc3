/*
 * Shows one stored raw-material purchase and sends its deletion to the server. The constructor
 * builds the fixed frame, subscribes to two bus events and calls fetchData, which fills _record
 * and _lines and lets _show rebuild the scrolling part from them. Pressing delete removes nothing
 * here: a message goes out over the bus, and the sheet stays busy until an event naming this
 * checkId comes back or _deleteWait runs out. Both event handlers share _closing, so whichever
 * event comes first closes the sheet and a later one is ignored.
 */
#include "screens/store_provider/check_init_detail.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "components/splash_screen.h"
#include "db/db.h"
#include "providers/access_gate.h"
#include "services/purchase_invoice.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"
#include "util/number_to_words.h"
#include "db/purchase_store.h"
#include "db/raw_material_store.h"

#include <QDebug>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QString kSoon = QStringLiteral("این گزینه به زودی فعال خواهد شد");
}

// _build has to run before fetchData, because fetchData ends in _show, which fills _body and shows
// or hides _bottomBar. The wait object is a child of this widget and is destroyed with it.
CheckInitDetail::CheckInitDetail(DB& db, qint64 checkId, PurchasePorts ports, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _ports(ports.completed(db)),
      _checkId(checkId),
      _deleteWait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("CheckInitDetail"));
    setLayoutDirection(Qt::RightToLeft);
    purchaseui::styleScreen(this);
    _build();
    SafeBackgroundService& bus = _ports.busRef();
    // The subscriptions are kept in a member, so they last as long as the widget whose this the
    // handlers capture.
    _subscriptions.push_back(bus.on(
        busevent::deleteInitCheckFinalMessage, [this](const QVariantMap& d) { _onDeleted(d); },
        this));
    _subscriptions.push_back(bus.on(
        busevent::finalChangeCheckSituation, [this](const QVariantMap& d) { _onPaid(d); }, this));
    // "approvedDeleteCheck" follows "deleteInitCheckFinalMessage" for the same deletion and adds
    // nothing to it.
    fetchData();
}

// Makes the parts that stay for the life of the widget: title, scroll area and button bar. Only
// the contents of _body are replaced later, by _show, so anything added to _body here lasts until
// the first _show.
void CheckInitDetail::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* title = new QLabel(QStringLiteral("جزییات فاکتور و چک"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px; padding: 12px;"));
    outer->addWidget(title, 0, Qt::AlignHCenter);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(20, 4, 20, 12);
    _body->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);
    // The spinner needs no pointer of its own: the clearing loop in _show takes it out with
    // whatever else is in _body.
    _body->addWidget(new LoadingSpinner(content), 0, Qt::AlignCenter);

    _bottomBar = new QWidget(this);
    auto* buttons = new QHBoxLayout(_bottomBar);
    buttons->setContentsMargins(20, 8, 20, 12);
    _status = new QPushButton(_bottomBar);
    _status->setObjectName(QStringLiteral("statusButton"));
    _edit = new QPushButton(QStringLiteral("ویرایش"), _bottomBar);
    _edit->setObjectName(QStringLiteral("editButton"));
    _delete = new QPushButton(QStringLiteral("حذف"), _bottomBar);
    _delete->setObjectName(QStringLiteral("deleteButton"));
    buttons->addWidget(_status, 2);
    buttons->addWidget(_edit, 1);
    buttons->addWidget(_delete, 1);
    for (QPushButton* b : {_status, _edit, _delete}) b->setMinimumHeight(46);
    // Kept as a member because two things change the colours: a new theme and a new record. The
    // status button is danger-coloured for an open debt, success-coloured for a paid one and muted
    // otherwise; before a record is loaded the state counts as 0.
    _styleButtons = [this] {
        const ThemeColors& c = AppTheme::current().colors;
        const qint64 state = _record ? _record->isPassed : 0;
        const QColor statusColour = state == StoreCheck::kOpen   ? c.danger
                                    : state == StoreCheck::kPaid ? c.success
                                                                 : c.mutedIcon;
        auto paint = [&](QPushButton* b, const QColor& colour, const QString& icon) {
            b->setIcon(materialIcon(icon, IconStyle::Round, 20, c.onPrimary));
            b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                 .arg(colour.name(), c.onPrimary.name()));
        };
        paint(_status, statusColour, QStringLiteral("credit_score"));
        paint(_edit, c.warning, QStringLiteral("edit"));
        paint(_delete, c.danger, QStringLiteral("delete"));
    };
    // _styleButtons is assigned before this hook is registered, since calling an empty
    // std::function throws.
    AppTheme::whenApplied(_bottomBar, [this](const ThemeColors&) { _styleButtons(); });
    connect(_status, &QPushButton::clicked, this, &CheckInitDetail::pressStatus);
    connect(_edit, &QPushButton::clicked, this, &CheckInitDetail::pressEdit);
    connect(_delete, &QPushButton::clicked, this, &CheckInitDetail::pressDelete);
    outer->addWidget(_bottomBar);
    // Hidden until _show has a record, so that there is nothing to press for a purchase that was
    // not found.
    _bottomBar->setVisible(false);
}

// Reads the purchase in one blocking pass and replaces _record and _lines together, so that the
// summary and the material list describe the same row. When the id is not in the database both are
// emptied and _show puts up the notice instead.
void CheckInitDetail::fetchData() {
    _loading = true;
    const std::optional<StoreCheck> stored = PurchaseStore(_db).getStoreCheckById(_checkId);
    if (stored) {
        _record = suppliers::initDisplayCopy(*stored);
        // The lines are worked out from the logs of the stored row, not from the display copy in
        // _record. The look-up captures the database reference alone and opens a store for each id
        // it is asked for.
        _lines = suppliers::initLines(stored->allLogs, [&db = _db](qint64 id) {
            return RawMaterialStore(db).getStoreInitProductById(id);
        });
        // A failure here is reported but does not stop the display: _show still runs with whatever
        // _lines holds.
        if (!_lines.ok) {
            qDebug().noquote() << "Error: " + _lines.error;
            showError(this, QStringLiteral("خطایی در بارگزاری اطلاعات رخ داد"), 3);
        }
    } else {
        _record.reset();
        _lines = {};
    }
    _loading = false;
    _show();
}

// Follows the order in which _show added the labels: a caption, its value on the next line, then
// the next caption. The amount in words and the note stand alone, without a caption.
QString CheckInitDetail::summaryText() const {
    QStringList parts;
    for (const QLabel* l : _summaryLabels) parts.append(l->text());
    return parts.join(QLatin1Char('\n'));
}

void CheckInitDetail::_show() {
    // Taking an item out of a layout hands it to the caller, so both the widget and the item are
    // deleted here. For a stretch item widget() is null, and deleting null does nothing.
    while (QLayoutItem* item = _body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The labels listed here were children of the summary card just deleted, so the list is
    // emptied before anything can read it.
    _summaryLabels.clear();
    QWidget* content = _body->parentWidget();
    if (!_record) {
        // A purchase deleted meanwhile says so instead of loading for ever.
        auto* missing = new QLabel(QStringLiteral("این فاکتور خرید یافت نشد"), content);
        missing->setObjectName(QStringLiteral("missingRecord"));
        _body->addWidget(missing, 0, Qt::AlignHCenter);
        _body->addStretch(1);
        _bottomBar->setVisible(false);
        return;
    }
    const StoreCheck& r = *_record;
    QFrame* summary = purchaseui::card(content);
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(purchaseui::sectionTitle(QStringLiteral("خلاصه فاکتور خرید"), summary), 0, 0, 1,
                    2);
    // Row 0 holds the section title. The counter is shared by addRow and the direct addWidget
    // calls below. A purchase with an open debt fills rows 1 to 6, then the rule at 7, the total
    // at 8, the words at 9 and a note at 10; one of state kNone has two rows, the rule at 3, the
    // total at 4 and the words at 5.
    int row = 1;
    auto addRow = [&](const QString& caption, const QString& value) {
        auto* c = new QLabel(caption, summary);
        auto* v = purchaseui::boldLabel(value, summary);
        // In a right-to-left layout Qt mirrors AlignLeft to the right; AlignAbsolute keeps the
        // value on the real left edge, opposite its caption.
        v->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        grid->addWidget(c, row, 0);
        grid->addWidget(v, row, 1);
        ++row;
        _summaryLabels << c << v;
    };
    addRow(QStringLiteral("شماره فاکتور"), r.factorCode);
    addRow(QStringLiteral("تعداد کل سفارش"), suppliers::countText(_lines.totalCount));
    if (r.isPassed != StoreCheck::kNone)
        addRow(QStringLiteral("شماره سریال چک"), r.code);
    // Narrower than the test above: the serial row appears for every state but kNone, while amount
    // and dates need an open or paid one.
    if (r.isPassed == StoreCheck::kOpen || r.isPassed == StoreCheck::kPaid) {
        addRow(QStringLiteral("مبلغ چک"),
               moneytext::groupDigits(r.price) + QStringLiteral(" تومان"));
        addRow(QStringLiteral("تاریخ موعود چک"), r.date);
        addRow(QStringLiteral("تاریخ ثبت"), r.addedDate);
    }
    auto* rule = new QFrame(summary);
    rule->setFixedHeight(1);
    rule->setProperty("rule", true);
    grid->addWidget(rule, row++, 0, 1, 2);
    addRow(QStringLiteral("جمع کل فاکتور"),
           moneytext::groupDigits(_lines.totalAmount) + QStringLiteral(" تومان"));
    // Spelled from the same _lines.totalAmount as the digits above, so the two forms cannot
    // differ.
    auto* words = purchaseui::mutedLabel(numberToPersianWords(_lines.totalAmount), summary);
    words->setObjectName(QStringLiteral("totalInWords"));
    words->setWordWrap(true);
    grid->addWidget(words, row++, 0, 1, 2);
    _summaryLabels << words;
    if (r.isPassed != StoreCheck::kNone && !r.description.isEmpty()) {
        auto* note = new QLabel(QStringLiteral("توضیحات: ") + r.description, summary);
        note->setWordWrap(true);
        grid->addWidget(note, row++, 0, 1, 2);
        _summaryLabels << note;
    }
    _body->addWidget(summary);

    _body->addWidget(purchaseui::sectionTitle(QStringLiteral("لیست محصولات"), content));
    if (_lines.lines.isEmpty())
        _body->addWidget(
            purchaseui::mutedLabel(QStringLiteral("محصولی در فاکتور ثبت نشده است"), content), 0,
            Qt::AlignHCenter);
    // as_const keeps the loop from detaching the Qt list, which would copy it.
    for (const ProductCheckModel& line : std::as_const(_lines.lines)) {
        QFrame* card = purchaseui::card(content);
        auto* cardRow = new QHBoxLayout(card);
        cardRow->setContentsMargins(14, 10, 14, 10);
        auto* icon = new QLabel(card);
        // The icon is drawn inside the theme hook, so its colour comes from the theme being
        // applied and not from the one in force when the card was made.
        AppTheme::whenApplied(icon, [icon](const ThemeColors& c) {
            icon->setPixmap(
                materialIcon(QStringLiteral("shopping_bag"), IconStyle::Round, 24, c.primary)
                    .pixmap(24, 24));
        });
        cardRow->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* name = purchaseui::boldLabel(line.productName, card);
        name->setObjectName(QStringLiteral("lineName"));
        texts->addWidget(name);
        texts->addWidget(purchaseui::mutedLabel(
            QStringLiteral("فی: ") + moneytext::groupDigits(line.productionPrice) +
                QStringLiteral("    کل: ") + moneytext::groupDigits(line.finalPrice),
            card));
        cardRow->addLayout(texts, 1);
        auto* countBox = new QVBoxLayout;
        countBox->addWidget(purchaseui::mutedLabel(QStringLiteral("تعداد"), card), 0,
                            Qt::AlignHCenter);
        countBox->addWidget(purchaseui::boldLabel(suppliers::countText(line.count), card), 0,
                            Qt::AlignHCenter);
        cardRow->addLayout(countBox);
        _body->addWidget(card);
    }
    // Takes up the spare height, so a short list stays at the top instead of being spread out.
    _body->addStretch(1);
    _status->setText(r.isPassed == StoreCheck::kOpen   ? QStringLiteral("پرداخت بدهی")
                     : r.isPassed == StoreCheck::kPaid ? QStringLiteral("پرداخت شده")
                                                       : QStringLiteral("فاقد چک یا بدهی"));
    // The status colour depends on isPassed, which may have changed with this record; the theme
    // hook alone would not notice.
    _styleButtons();
    _bottomBar->setVisible(true);
}

void CheckInitDetail::pressStatus() {
    if (!_record || _record->isPassed != StoreCheck::kOpen ||
        !accessgate::allow(this, GatedAction::MaterialPurchasePayment))
        return;
    QPointer<CheckInitDetail> self(this);
    _ports.confirm(this, QStringLiteral("credit_score"), QStringLiteral("تغییر وضعیت بدهی"),
                   QStringLiteral("آیا از تغییر وضعیت چک یا بدهی به پرداخت شده مطمئن هستید؟"),
                   QStringLiteral("بله، تغییر وضعیت"), [self](bool yes) {
                       if (self && yes)
                           showError(self, kSoon, 2);
                   });
}

void CheckInitDetail::pressEdit() {
    showError(this, kSoon, 2);
}

// Nothing is sent without a record, while an earlier deletion is still waiting, or without the
// right to delete. The question comes next, and the connection is tested only after a yes, so it
// is judged at the moment of sending. Up to that point no state has changed, and each early return
// can simply leave.
void CheckInitDetail::pressDelete() {
    if (!_record || _deleting || !accessgate::allow(this, GatedAction::MaterialPurchaseDelete))
        return;
    // The answer may come after the sheet has gone; the guarded pointer is then null and the
    // callback stops.
    QPointer<CheckInitDetail> self(this);
    _ports.confirm(
        this, QStringLiteral("delete"), QStringLiteral("حذف فاکتور"),
        QStringLiteral("آیا از حذف این فاکتور خرید اطمینان دارید؟ این عمل غیرقابل بازگشت است."),
        QStringLiteral("حذف فاکتور"), [self](bool yes) {
            if (!self || !yes)
                return;
            if (!self->_ports.isOnline(self)) {
                showError(self,
                          QStringLiteral("ارتباط با سرور قطع میباشد. لطفاً اینترنت را بررسی کنید"),
                          3);
                return;
            }
            self->_deleting = true;
            self->_delete->setEnabled(false);
            self->_delete->setText(QStringLiteral("..."));
            // Started before the message is sent, so an answer handled during invoke finds a
            // running wait to end. On timeout it undoes the three changes made just above: flag,
            // enabled state and caption.
            self->_deleteWait->start([self] {
                self->_deleting = false;
                self->_delete->setEnabled(true);
                self->_delete->setText(QStringLiteral("حذف"));
                showError(self, ServerAnswerWait::timedOutText(),
                          ServerAnswerWait::kTimedOutSeconds);
            });
            self->_ports.busRef().invoke(
                busevent::sendMessage,
                {{"message", suppliers::deleteInitCheckMessage(self->_checkId)}});
        });
}

// _deleting is not consulted, so an answer that arrives after the timeout still closes the sheet.
void CheckInitDetail::_onDeleted(const QVariantMap& data) {
    // Only the deletion of this purchase closes it.
    if (_closing || !purchase::namesCheck(data, _checkId))
        return;
    _closing = true;
    // Ended before closing, otherwise the timeout could still report an error for a deletion that
    // succeeded.
    _deleteWait->end();
    _deleting = false;
    showSuccess(this, QStringLiteral("حذف فاکتور با موفقیت انجام شد"), 3);
    _ports.close(this, QVariantMap{{"checkId", _checkId}, {"type", QStringLiteral("delete")}});
}

// Takes the same path as _onDeleted but reports type "pay", by which the opener can tell the two
// apart. A deletion wait in progress is ended too, since the sheet is going away.
void CheckInitDetail::_onPaid(const QVariantMap& data) {
    if (_closing || !purchase::namesCheck(data, _checkId))
        return;
    _closing = true;
    _deleteWait->end();
    showSuccess(this, QStringLiteral("وضعیت چک یا بدهی شما به روز شد"), 3);
    _ports.close(this, QVariantMap{{"checkId", _checkId}, {"type", QStringLiteral("pay")}});
}

void openCheckInitDetail(DB& db, QWidget* context, qint64 checkId,
                         std::function<void(const QVariant&)> closed) {
    purchaseui::openSheet(context, new CheckInitDetail(db, checkId), 0.92, std::move(closed));
}
