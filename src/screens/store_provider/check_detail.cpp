/*
 * Shows one stored purchase with its lines and cheque data, and lets the user pay, edit or delete
 * it. getData() reads the record and _show() rebuilds the body from it, while the frame and the
 * bottom buttons are built once. Paying and deleting follow the same path: confirm, test the
 * connection, mark the button busy, start a wait, send a message. The sheet then closes when the
 * bus reports the result for this _checkId, or the button comes back after the time-out. Each
 * action has its own flag and its own wait.
 */
#include "screens/store_provider/check_detail.h"

#include "services/balance_messages.h"
#include "services/server_answer_wait.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/store_provider/edit_check.h"
#include "providers/access_gate.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/number_to_words.h"
#include "util/ordered_json.h"
#include "db/purchase_store.h"

#include <QAbstractListModel>
#include <QFrame>
#include <QListView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Every state other than open and paid gets the muted colour, so a new state needs a branch here
// if it is to stand out.
QColor stateColour(qint64 isPassed, const ThemeColors& c) {
    if (isPassed == StoreCheck::kOpen)
        return c.danger;
    if (isPassed == StoreCheck::kPaid)
        return c.success;
    return c.mutedIcon;
}

// The purchase's lines for the painted list.
class PurchaseLinesModel : public QAbstractListModel {
public:
    PurchaseLinesModel(QList<ProductCheckModel> lines, QObject* parent)
        : QAbstractListModel(parent), _lines(std::move(lines)) {}
    // A list model is flat: a valid parent is one of the rows, and rows have no children, so it
    // must answer 0.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(_lines.size());
    }
    // The role interface gives out just the product name; the delegate needs the other fields too
    // and takes the whole line through line().
    QVariant data(const QModelIndex& index, int role) const override {
        if (role == Qt::DisplayRole && index.isValid() && index.row() < _lines.size())
            return _lines.at(index.row()).productName;
        return {};
    }
    // The row is not tested here and must lie between 0 and rowCount() - 1, as it does for an
    // index the view hands to the delegate.
    const ProductCheckModel& line(int row) const { return _lines.at(row); }

private:
    QList<ProductCheckModel> _lines;
};

// One line as a card: parcel icon, name, count / buy / sale, and the line total at the far side.
class PurchaseLineDelegate : public QStyledItemDelegate {
public:
    // _show() multiplies this height by the number of lines to size the list, so sizeHint() and
    // that sum must go on using the same constant.
    static constexpr int kRowHeight = 78;
    using QStyledItemDelegate::QStyledItemDelegate;

    // The width of 200 is nominal: paint() lays the card out from option.rect, whatever width the
    // view gives the row.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, kRowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The cast is unchecked, so this delegate belongs on a view whose model is a
        // PurchaseLinesModel itself. With a proxy model in between, index.model() would be the
        // proxy and the cast would be wrong.
        const auto* model = static_cast<const PurchaseLinesModel*>(index.model());
        const ProductCheckModel& line = model->line(index.row());
        const ThemeColors& c = AppTheme::current().colors;
        // The view hands the painter on from row to row; without the matching restore() the pen,
        // brush and font set here would leak into the next one.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The half pixel centres the 1 pixel border on whole pixels, so antialiasing does not blur
        // it. The extra 10 at the bottom is the gap between cards: of a row's 78 pixels the card
        // takes 67.
        const QRectF card = QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -10.5);
        painter->setPen(QPen(c.divider, 1));
        painter->setBrush(c.surface);
        painter->drawRoundedRect(card, 14, 14);
        const QRect inner = card.toRect().adjusted(14, 8, -14, -8);
        // Right to left: the icon at the right edge, the texts beside it, the total at the left.
        const QPixmap icon =
            materialIcon(QStringLiteral("inventory_2"), IconStyle::Outlined, 26, c.primary)
                .pixmap(26, 26);
        painter->drawPixmap(inner.right() - 26, inner.center().y() - 13, icon);
        QFont bold = option.font;
        bold.setBold(true);
        // The total's column is as wide as the wider of amount and caption, plus 8, so neither is
        // cut. With an amount of 90 and a caption of 60 it is 98 wide.
        const QString total = purchase::money(line.finalPrice);
        const int totalWidth =
            qMax(QFontMetrics(bold).horizontalAdvance(total),
                 QFontMetrics(option.font).horizontalAdvance(QStringLiteral("قیمت کل:"))) +
            8;
        // The texts get what the total and the icon leave: 12 is the gap after the total, 36 is
        // the 26 pixel icon plus 10. With an inner width of 400 and a total of 98 they start 110
        // from the left and are 254 wide.
        const QRect texts(inner.left() + totalWidth + 12, inner.top(),
                          inner.width() - totalWidth - 12 - 36, inner.height());
        const int half = texts.height() / 2;
        painter->setFont(bold);
        painter->setPen(c.title);
        // The name is shortened to the width left for it, so a long one cannot run into the total
        // or the icon.
        painter->drawText(
            QRect(texts.left(), texts.top(), texts.width(), half),
            Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute,
            QFontMetrics(bold).elidedText(line.productName, Qt::ElideLeft, texts.width()));
        painter->setFont(option.font);
        painter->setPen(c.bodyMedium);
        const QString minis = QStringLiteral("تعداد: ") + purchase::countLabel(line.count) +
                              QLatin1Char(' ') + line.productUnit + QStringLiteral("    خرید: ") +
                              purchase::money(line.productionPrice) + QStringLiteral("    فروش: ") +
                              purchase::money(line.salePrice);
        // The direction is set outright instead of being left to the painter's own layout
        // direction, so captions and numbers keep their right-to-left order.
        QTextOption rtl(Qt::AlignRight | Qt::AlignVCenter | Qt::AlignAbsolute);
        rtl.setTextDirection(Qt::RightToLeft);
        painter->drawText(QRectF(texts.left(), texts.top() + half, texts.width(), half), minis,
                          rtl);
        const QRect totals(inner.left(), inner.top(), totalWidth, inner.height());
        painter->drawText(QRectF(totals.left(), totals.top(), totals.width(), half),
                          QStringLiteral("قیمت کل:"), rtl);
        painter->setFont(bold);
        painter->setPen(c.title);
        painter->drawText(QRectF(totals.left(), totals.top() + half, totals.width(), half), total,
                          rtl);
        painter->restore();
    }
};

}  // namespace

CheckDetail::CheckDetail(DB& db, qint64 checkId, PurchasePorts ports, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _ports(ports.completed(db)),
      _checkId(checkId),
      _payWait(new ServerAnswerWait(this)),
      _deleteWait(new ServerAnswerWait(this)) {
    setLayoutDirection(Qt::RightToLeft);
    purchaseui::styleScreen(this);
    // _now and openEdit must be set before getData() runs below, since it calls _now() at once to
    // work out the age. A clock put in later counts from the next getData() on.
    _now = [] { return Clock::system().now(); };
    // Takes the database by reference and not the sheet, so the function does not depend on this
    // object's lifetime.
    openEdit = [&db = _db](QWidget* context, const StoreCheck& record) {
        openEditCheck(db, context, record);
    };
    _build();
    SafeBackgroundService& bus = _ports.busRef();
    _subscriptions.push_back(bus.on(
        busevent::finalChangeCheckSituation, [this](const QVariantMap& d) { _onPaid(d); }, this));
    _subscriptions.push_back(bus.on(
        busevent::approvedDeleteCheck, [this](const QVariantMap& d) { _onDeleted(d); }, this));
    getData();
}

// Builds the parts that stay for the sheet's whole life. The loading label goes into _body like
// any other content, so the first _show() clears it away.
void CheckDetail::_build() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 12, 20, 8);
    auto* title = new QLabel(QStringLiteral("جزئیات فاکتور و چک"), bar);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    barRow->addWidget(title, 1);
    barRow->addWidget(new QLabel(QStringLiteral("چک‌های من"), bar));
    outer->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    _body = new QVBoxLayout(content);
    _body->setContentsMargins(20, 4, 20, 12);
    _body->setSpacing(10);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    _bottomBar = new QWidget(this);
    auto* buttons = new QHBoxLayout(_bottomBar);
    buttons->setContentsMargins(20, 8, 20, 12);
    _status = new QPushButton(_bottomBar);
    _status->setObjectName(QStringLiteral("statusButton"));
    _edit = new QPushButton(QStringLiteral("ویرایش"), _bottomBar);
    _edit->setObjectName(QStringLiteral("editButton"));
    _edit->setProperty("variant", QStringLiteral("outlined"));
    _delete = new QPushButton(QStringLiteral("حذف"), _bottomBar);
    _delete->setObjectName(QStringLiteral("deleteButton"));
    for (QPushButton* b : {_status, _edit, _delete}) {
        b->setMinimumHeight(46);
        buttons->addWidget(b, 1);
    }
    // This can run while no record is loaded, hence the fallback state; _show() sets the status
    // colour again once the record is known.
    AppTheme::whenApplied(_bottomBar, [this](const ThemeColors& c) {
        _edit->setIcon(materialIcon(QStringLiteral("edit"), IconStyle::Round, 20, c.primary));
        _delete->setIcon(materialIcon(QStringLiteral("delete"), IconStyle::Round, 20, c.onPrimary));
        _delete->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                   .arg(c.danger.name(), c.onPrimary.name()));
        const qint64 state = _record ? _record->isPassed : 0;
        _status->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                   .arg(stateColour(state, c).name(), c.onPrimary.name()));
    });
    connect(_status, &QPushButton::clicked, this, &CheckDetail::pressPay);
    connect(_edit, &QPushButton::clicked, this, &CheckDetail::pressEdit);
    connect(_delete, &QPushButton::clicked, this, &CheckDetail::pressDelete);
    outer->addWidget(_bottomBar);
    // The buttons act on a record, so they stay hidden until _show() has one.
    _bottomBar->setVisible(false);
    _body->addWidget(new QLabel(QStringLiteral("در حال بارگذاری..."), content), 0,
                     Qt::AlignHCenter);
}

// Reads the purchase again and redraws the sheet; also used when a payment turns out to be out of
// date. The age comes from the stored row's own date and not from the display copy. When the row
// is gone _age keeps its old value, which has no effect because pressEdit() tests _record first.
void CheckDetail::getData() {
    _loading = true;
    const std::optional<StoreCheck> stored = PurchaseStore(_db).getStoreCheckById(_checkId);
    if (stored) {
        _age = purchase::ageInDays(stored->addedDate, _now());
        _record = purchase::displayCopy(*stored);
        _stored = purchase::detailLines(stored->allLogs);
    } else {
        _record.reset();
        _stored = {};
    }
    _loading = false;
    _show();
}

QString CheckDetail::summaryText() const {
    QStringList parts;
    for (const QLabel* l : _summaryLabels) parts.append(l->text());
    return parts.join(QLatin1Char('\n'));
}

// Empties the body and fills it again from _record and _stored, so it can be called any number of
// times. Without a record it shows one message and hides the buttons.
void CheckDetail::_show() {
    // takeAt() passes the item to the caller but the widget still belongs to its parent, so both
    // have to be removed here. A stretch has no widget, hence the test.
    while (QLayoutItem* item = _body->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // These pointers lead to labels that were just marked for deletion; left in place,
    // summaryText() would later read destroyed objects.
    _summaryLabels.clear();
    _words = nullptr;
    QWidget* content = _body->parentWidget();
    if (!_record) {
        // A purchase that is gone (deleted on another device) says so instead of loading.
        auto* missing = new QLabel(QStringLiteral("این فاکتور خرید یافت نشد"), content);
        missing->setObjectName(QStringLiteral("missingRecord"));
        _body->addWidget(missing, 0, Qt::AlignHCenter);
        _body->addStretch(1);
        _bottomBar->setVisible(false);
        return;
    }
    const StoreCheck& r = *_record;
    // A purchase without lines still gets its summary and buttons below this message.
    if (_stored.lines.isEmpty()) {
        _body->addWidget(new QLabel(QStringLiteral("محصولی در فاکتور ثبت نشده است"), content), 0,
                         Qt::AlignHCenter);
    }
    if (!_stored.lines.isEmpty()) {
        // Painted rows rather than a widget per line: a long purchase opens at once.
        auto* lines = new QListView(content);
        lines->setObjectName(QStringLiteral("purchaseLines"));
        // A view does not own its model or its delegate. Making the list their parent lets both go
        // with it at the next rebuild.
        lines->setModel(new PurchaseLinesModel(_stored.lines, lines));
        lines->setItemDelegate(new PurchaseLineDelegate(lines));
        lines->setUniformItemSizes(true);
        lines->setFrameShape(QFrame::NoFrame);
        lines->setSelectionMode(QAbstractItemView::NoSelection);
        lines->setFocusPolicy(Qt::NoFocus);
        lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lines->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        lines->viewport()->setAutoFillBackground(false);
        lines->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
        // The list is as tall as all its rows together, so the outer scroll area does the
        // scrolling and the list's own bars can stay off. Three lines give 3 * 78 = 234 pixels.
        lines->setFixedHeight(int(_stored.lines.size()) * PurchaseLineDelegate::kRowHeight);
        _body->addWidget(lines);
    }

    QFrame* summary = purchaseui::card(content);
    auto* grid = new QGridLayout(summary);
    grid->setContentsMargins(16, 12, 16, 12);
    grid->addWidget(purchaseui::sectionTitle(QStringLiteral("خلاصه فاکتور خرید"), summary), 0, 0);
    auto* chip = new QLabel(purchase::statusText(r.isPassed), summary);
    chip->setObjectName(QStringLiteral("statusChip"));
    // The state is copied into the callback because r refers to _record, which a later getData()
    // replaces while the callback may still be in use.
    AppTheme::whenApplied(chip, [chip, state = r.isPassed](const ThemeColors& c) {
        chip->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 10px; "
                                           "padding: 2px 10px;")
                                .arg(stateColour(state, c).name()));
    });
    grid->addWidget(chip, 0, 1, Qt::AlignLeft);
    // Row 0 holds the title and the status chip.
    int row = 1;
    // Adds a caption and its value, with a thin rule above every pair but the first. The first
    // pair lands in grid row 1, the second puts its rule in row 2 and its texts in row 3, the
    // third uses rows 4 and 5. Both labels join _summaryLabels in display order, which is the
    // order summaryText() returns. The value label is handed back for callers that need it later.
    auto addRow = [&](const QString& caption, const QString& value) {
        if (row > 1) {
            auto* line = new QFrame(summary);
            line->setFixedHeight(1);
            line->setProperty("rule", true);
            grid->addWidget(line, row++, 0, 1, 2);
        }
        auto* c = new QLabel(caption, summary);
        auto* v = purchaseui::boldLabel(value, summary);
        v->setWordWrap(true);
        v->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        grid->addWidget(c, row, 0);
        grid->addWidget(v, row, 1);
        ++row;
        _summaryLabels << c << v;
        return v;
    };
    addRow(QStringLiteral("تعداد کل سفارش:"), purchase::countLabel(_stored.totalCount));
    addRow(QStringLiteral("شماره فاکتور:"), r.factorCode);
    // The rows depend on the state: kNone shows no cheque data, any other state adds the serial
    // number, and open or paid adds the amount and the two dates as well.
    if (r.isPassed != StoreCheck::kNone)
        addRow(QStringLiteral("شماره سریال چک:"), r.code);
    if (r.isPassed == StoreCheck::kOpen || r.isPassed == StoreCheck::kPaid) {
        addRow(QStringLiteral("مبلغ چک:"), purchase::money(r.price));
        addRow(QStringLiteral("تاریخ موعود چک:"), r.date);
        addRow(QStringLiteral("تاریخ ثبت چک:"), r.addedDate);
    }
    // This total is the one worked out from the stored lines, not the cheque's own amount in
    // r.price.
    _words = addRow(QStringLiteral("جمع کل فاکتور:"), numberToPersianWords(_stored.totalAmount));
    _words->setObjectName(QStringLiteral("totalInWords"));
    _body->addWidget(summary);
    if (r.isPassed != StoreCheck::kNone && !r.description.isEmpty()) {
        auto* description = new QLabel(QStringLiteral("توضیحات چک: ") + r.description, content);
        description->setWordWrap(true);
        _body->addWidget(description);
        _summaryLabels << description;
    }
    _body->addStretch(1);
    _status->setText(purchase::statusText(r.isPassed));
    // Reads _record when it runs instead of keeping today's state, so the colour follows a record
    // that was loaded again.
    AppTheme::whenApplied(_status, [this](const ThemeColors& c) {
        const qint64 state = _record ? _record->isPassed : 0;
        _status->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                                   .arg(stateColour(state, c).name(), c.onPrimary.name()));
    });
    _bottomBar->setVisible(true);
}

// The text matters just when busy ends; while busy the button shows dots, which is why callers
// pass an empty string then.
void CheckDetail::_setBusy(QPushButton* button, bool busy, const QString& text) {
    button->setEnabled(!busy);
    button->setText(busy ? QStringLiteral("...") : text);
}

// Starts the time-out that gives the button back when no answer comes. busy is kept by reference,
// so it must be a member such as _paying that lives as long as the wait; a local variable would be
// gone when the callback runs. text is what the button shows again afterwards.
void CheckDetail::_startWait(ServerAnswerWait* wait, bool& busy, QPushButton* button,
                             QString text) {
    wait->start([this, &busy, button, text = std::move(text)] {
        busy = false;
        _setBusy(button, false, text);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
}

// An open cheque or debt can be paid, once at a time. The access gate stands last, so it is not
// asked when there is nothing to pay or a payment is already on its way.
void CheckDetail::pressPay() {
    if (!_record || _record->isPassed != StoreCheck::kOpen || _paying ||
        !accessgate::allow(this, GatedAction::PurchasePayment))
        return;
    // The answer to the question may come after the sheet was closed. The QPointer is null by
    // then, and the callback returns without touching it.
    QPointer<CheckDetail> self(this);
    _ports.confirm(
        this, QStringLiteral("help"), QStringLiteral("تغییر وضعیت چک یا بدهی"),
        QStringLiteral("آیا از تغییر وضعیت چک یا بدهی به «پرداخت شده» اطمینان دارید؟"),
        QStringLiteral("تایید و پرداخت"), [self](bool yes) {
            if (!self || !yes)
                return;
            // The connection is tested after the answer, since it may have dropped while the
            // question was open.
            if (!self->_ports.isOnline(self)) {
                self->_paying = false;
                showError(self, QStringLiteral("ارتباط با سرور قطع می‌باشد"),
                          3);
                return;
            }
            // The debt as stored now: paid (or deleted) meanwhile on another device, it is
            // not paid twice, and the sheet shows it as it is stored.
            const PurchaseStore::SupplierDebtTake take =
                PurchaseStore(self->_db).checkSupplierPayment(self->_checkId);
            // Two cases end here. If the stored debt was read but no longer fits, the user is told
            // and the sheet loads again; if it could not be read, the message is all that happens
            // and the sheet stays as it was.
            if (!take.fits()) {
                showError(self,
                          take.read ? balancemessage::purchasePaidMeanwhile()
                                    : balancemessage::balanceUnread(),
                          3);
                if (take.read) {
                    self->getData();
                }
                return;
            }
            // Flag, button and wait are set before the message is sent, so the answer finds them
            // in place. The label to restore is taken from the state now, because the button's
            // text is replaced by dots.
            self->_paying = true;
            self->_setBusy(self->_status, true, QString());
            self->_startWait(self->_payWait, self->_paying, self->_status,
                             purchase::statusText(self->_record->isPassed));
            self->_ports.busRef().invoke(
                busevent::sendMessage,
                {{"message",
                  orderedJsonObject({{"checkId", self->_checkId},
                                     {"type", QStringLiteral("changeCheckSituation")}})}});
        });
}

// Checks in turn that the record is there, the user may edit, the lines can be used and the
// purchase is recent enough. The first test that fails ends the attempt.
void CheckDetail::pressEdit() {
    if (!_record || !accessgate::allow(this, GatedAction::PurchaseEdit))
        return;
    // Lines that could not be read are refused with the same message as lines whose product is
    // gone.
    if (!_stored.allProductsExist || !_stored.readable) {
        showError(
            this,
            QStringLiteral(
                "امکان ویرایش فاکتورهایی که محصولات آن را حذف کرده‌اید وجود ندارد."),
            3);
        return;
    }
    // The last day counts: an age equal to kEditableDays still opens the editor, one day more is
    // refused. An unknown age is refused too. The age dates from the last getData(), not from this
    // press.
    if (_age && *_age <= purchase::kEditableDays) {
        openEdit(this, *_record);
        return;
    }
    showError(this,
              QStringLiteral("بیش از 7 روز از ثبت فاکتور گذشته است. امکان ویرایش آن وجود ندارد"),
              3);
}

// Works like pressPay() with its own flag and wait, but takes a purchase in any state and does not
// read the stored record again before sending.
void CheckDetail::pressDelete() {
    if (!_record || _deleting || !accessgate::allow(this, GatedAction::PurchaseDelete))
        return;
    QPointer<CheckDetail> self(this);
    _ports.confirm(
        this, QStringLiteral("delete"), QStringLiteral("حذف فاکتور خرید"),
        QStringLiteral("آیا از حذف این فاکتور خرید اطمینان دارید؟"), QStringLiteral("حذف فاکتور"),
        [self](bool yes) {
            if (!self || !yes)
                return;
            if (!self->_ports.isOnline(self)) {
                self->_deleting = false;
                showError(self,
                          QStringLiteral("ارتباط با سرور قطع می‌باشد."), 3);
                return;
            }
            self->_deleting = true;
            self->_setBusy(self->_delete, true, QString());
            self->_startWait(self->_deleteWait, self->_deleting, self->_delete,
                             QStringLiteral("حذف"));
            self->_ports.busRef().invoke(
                busevent::sendMessage,
                {{"message", orderedJsonObject({{"checkId", self->_checkId},
                                                {"type", QStringLiteral("deleteCheck")}})}});
        });
}

// _paying is not tested, so an answer that comes after the time-out still closes the sheet.
void CheckDetail::_onPaid(const QVariantMap& data) {
    // Only the payment of this purchase closes it; another purchase's payment changes nothing.
    if (!purchase::namesCheck(data, _checkId))
        return;
    // The wait ends before the sheet closes; otherwise its time-out could still report a failure
    // for a payment that went through.
    _payWait->end();
    _paying = false;
    showSuccess(this, QStringLiteral("وضعیت چک یا بدهی شما به روز شد"), 2);
    // The result names the purchase and what happened to it, so the receiver can tell a payment
    // from the "delete" that _onDeleted() sends.
    _ports.close(this, QVariantMap{{"checkId", _checkId}, {"type", QStringLiteral("pay")}});
}

void CheckDetail::_onDeleted(const QVariantMap& data) {
    // A deletion of another purchase leaves this sheet open and its own wait running.
    if (!purchase::namesCheck(data, _checkId))
        return;
    _deleteWait->end();
    _deleting = false;
    showSuccess(this, QStringLiteral("حذف چک انجام شد"), 2);
    _ports.close(this, QVariantMap{{"checkId", _checkId}, {"type", QStringLiteral("delete")}});
}

// Opens the sheet with default ports, which the constructor completes from db.
void openCheckDetail(DB& db, QWidget* context, qint64 checkId,
                     std::function<void(const QVariant&)> closed) {
    purchaseui::openSheet(context, new CheckDetail(db, checkId), 0.95, std::move(closed));
}
