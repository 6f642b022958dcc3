/*
 * Shows one customer's details, purchase totals and invoices in a sheet, and sends changes of the
 * name and address to the server. The constructor builds the widgets hidden, subscribes to the bus
 * and then reads the totals and the first page of invoices; further pages follow as the user
 * scrolls. Deletions, payments and edits come back from the invoice detail or the bus, change the
 * loaded list and redraw its rows. A save only sends: the sheet closes when the approval for one
 * of its own saves arrives, and openEditeStoreUser passes the approved values to its caller.
 * _invoices, _rows and _offset describe the same loaded stretch and have to change together.
 */
#include "screens/store_users/edite_store_user.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "db/db.h"
#include "screens/auth/busy_indicator.h"
#include "screens/invoice/detail/invoice_detail_data.h"
#include "screens/invoice/detail/store_invoice_detail.h"
#include "screens/store_users/customer_parts.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/json_number.h"
#include "models/sale_report_figures.h"
#include "util/money_text.h"
#include "util/ordered_json.h"
#include "db/customer_store.h"
#include "db/sale_invoice_store.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Labels made here let mouse events through, so a click on the text of an invoice row reaches the
// row's button underneath. The name is optional and ties the label to the screen's style sheet.
QLabel* textLabel(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) {
        label->setObjectName(QLatin1String(name));
    }
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QString invoiceCountText(qint64 count) {
    return QString::number(count) + QStringLiteral(" فاکتور");
}

}  // namespace

EditeStoreUser::EditeStoreUser(DB& db, const QString& name, const QString& phone,
                               const QString& address, qint64 userId,
                               const InvoiceScreenServices& services, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _name(name),
      _phone(phone),
      _address(address),
      _userId(userId),
      _services(services.resolved()),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("EditeStoreUser"));
    customerparts::styleScreen(this);
    _root = new QVBoxLayout(this);
    _root->setContentsMargins(0, 0, 0, 0);
    _loadingView = new QWidget(this);
    auto* centre = new QVBoxLayout(_loadingView);
    auto* busy = new BusyIndicator(36, _loadingView);
    AppTheme::whenApplied(busy, [busy](const ThemeColors& c) { busy->setColor(c.primary); });
    centre->addWidget(busy, 0, Qt::AlignCenter);
    _root->addWidget(_loadingView, 1);
    // Has to run before the three reads at the end of the constructor: they show, fill and extend
    // widgets that only exist after it.
    _build();
    _approval = _services.busOrShared().on(
        busevent::approvedUpdateStoreUser, [this](const QVariantMap& data) { _onApproval(data); },
        this);
    // A sale deleted anywhere leaves the customer's list (and totals) at once.
    _deletion = _services.busOrShared().on(
        busevent::approvedDeleteMainStoreInvoice,
        [this](const QVariantMap& data) {
            const qint64 id =
                invoicedetail::eventInvoiceId(data.value(QStringLiteral("invoiceId")));
            // Id 0 counts as no id. The list is searched first so that deletions of other
            // customers' sales, which arrive here too, cause no new reading or redrawing.
            if (id != 0 && std::any_of(_invoices.cbegin(), _invoices.cend(),
                                       [id](const StoreMainInvoice& i) { return i.id == id; })) {
                removeInvoiceById(id);
            }
        },
        this);
    getData();
    _readTotals();
    loadInvoices();
}

void EditeStoreUser::getData() {
    // The row only tells that the customer is known here; the sheet shows what it was given.
    // A customer not stored here (yet) still gets a usable sheet rather than an endless wait.
    CustomerStore(_db).getStoreUserById(_userId);
    // Swaps the loading view for the scroll area and the save bar, both of which _build left
    // hidden.
    _userLoading = false;
    _loadingView->hide();
    _scroll->show();
    _bar->show();
}

// Reads the sum and count for the phone from the database instead of adding up _invoices, which
// holds only the pages loaded so far. If no totals come back, the figures from the last reading
// stay, 0 or otherwise. The labels are written in either case.
void EditeStoreUser::_readTotals() {
    if (const auto totals = CustomerStore(_db).getPhoneInvoiceTotals(_phone)) {
        _totalPurchase = totals->sum;
        _invoiceCount = totals->count;
    }
    _totalLabel->setText(moneytext::toman(double(_totalPurchase)));
    _countLabel->setText(invoiceCountText(_invoiceCount));
    _badgeLabel->setText(QString::number(_invoiceCount) + QStringLiteral(" فاکتور ثبت شده"));
}

// Creates the sheet's widgets once and stores those that later methods need. The order in which
// they are added to the column is their order on the screen.
void EditeStoreUser::_build() {
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("profileScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(_scroll);
    content->setObjectName(QStringLiteral("profileContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 12, 18, 12);
    column->setSpacing(12);

    auto* back = new QToolButton(content);
    back->setObjectName(QStringLiteral("profileBack"));
    back->setAutoRaise(true);
    back->setToolTip(QStringLiteral("بازگشت"));
    AppTheme::whenApplied(back, [back](const ThemeColors& c) {
        back->setIcon(
            materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24, c.appBarIcon));
    });
    // Closes without a result, unlike _onApproval, which closes with the approved values.
    connect(back, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    QFrame* header = customerparts::headerCard(content, QStringLiteral("مشخصات مشتری"),
                                               QStringLiteral("مشخصات و فاکتورهای مشتری"), back);
    column->addWidget(header);

    QVBoxLayout* who = nullptr;
    QFrame* person = customerparts::card(content, &who);
    // A customer without a name gets a fixed letter, so the circle is never blank. The 70-pixel
    // square becomes a circle through its 35-pixel radius.
    auto* avatar = new QLabel(_name.isEmpty() ? QStringLiteral("م") : _name.left(1), person);
    avatar->setObjectName(QStringLiteral("profileAvatar"));
    avatar->setFixedSize(70, 70);
    avatar->setAlignment(Qt::AlignCenter);
    AppTheme::whenApplied(avatar, [avatar](const ThemeColors& c) {
        avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 35px;"
                                             " font-size: 22pt; font-weight: bold;")
                                  .arg(c.primary.name(), c.onPrimary.name()));
    });
    who->addWidget(avatar, 0, Qt::AlignHCenter);
    auto* shownName = new QLabel(_name, person);
    shownName->setObjectName(QStringLiteral("customerFigure"));
    who->addWidget(shownName, 0, Qt::AlignHCenter);
    who->addWidget(new QLabel(_phone, person), 0, Qt::AlignHCenter);
    auto* call = new QPushButton(QStringLiteral("تماس سریع با مشتری"), person);
    call->setObjectName(QStringLiteral("profileCall"));
    call->setProperty("variant", QStringLiteral("outlined"));
    connect(call, &QPushButton::clicked, this, [this] { dialPhoneNumber(_phone); });
    who->addWidget(call, 0, Qt::AlignHCenter);
    column->addWidget(person);

    auto* figures = new QHBoxLayout;
    // Takes the member pointer by reference, so the call both builds a card and sets _totalLabel
    // or _countLabel. The labels stay empty until _readTotals writes them. The lambda captures
    // locals by reference and must not outlive _build.
    const auto figure = [&](const QString& caption, QLabel*& value, const char* name) {
        QVBoxLayout* inside = nullptr;
        QFrame* box = customerparts::card(content, &inside);
        auto* label = new QLabel(caption, box);
        label->setObjectName(QStringLiteral("customerMuted"));
        inside->addWidget(label);
        value = new QLabel(box);
        value->setObjectName(QLatin1String(name));
        value->setProperty("figure", true);
        value->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
        inside->addWidget(value);
        figures->addWidget(box, 1);
    };
    figure(QStringLiteral("مجموع خرید"), _totalLabel, "profileTotal");
    figure(QStringLiteral("تعداد فاکتورها"), _countLabel, "profileCount");
    column->addLayout(figures);

    QVBoxLayout* form = nullptr;
    QFrame* edit = customerparts::card(content, &form);
    auto* editTitle = new QLabel(QStringLiteral("ویرایش مشخصات مشتری"), edit);
    editTitle->setObjectName(QStringLiteral("customerTitle"));
    form->addWidget(editTitle);
    // The current name is both the text and the hint, so a user who empties the field still sees
    // what it was. The address works the same way.
    _nameField = customerparts::captioned(form, new QLineEdit(_name, edit),
                                          QStringLiteral("نام و نام خانوادگی"), _name,
                                          QStringLiteral("person"));
    _nameField->setObjectName(QStringLiteral("profileName"));
    auto* phoneField = customerparts::captioned(form, new QLineEdit(_phone, edit),
                                                QStringLiteral("شماره تلفن (غیر قابل تغییر)"),
                                                _phone, QStringLiteral("smartphone"));
    // The phone is what the invoices and totals are looked up by, and save does not send it, so it
    // is shown but cannot be edited.
    phoneField->setEnabled(false);
    _addressField =
        customerparts::captioned(form, new QLineEdit(_address, edit), QStringLiteral("آدرس مشتری"),
                                 _address, QStringLiteral("location_on"));
    _addressField->setObjectName(QStringLiteral("profileAddress"));
    // setFocus has two forms; qOverload picks the one without arguments, which a signal without
    // arguments can call.
    connect(_nameField, &QLineEdit::returnPressed, _addressField, qOverload<>(&QWidget::setFocus));
    column->addWidget(edit);

    auto* listHead = new QHBoxLayout;
    auto* listTitle = new QLabel(QStringLiteral("فاکتورهای مشتری"), content);
    listTitle->setObjectName(QStringLiteral("customerTitle"));
    listHead->addWidget(listTitle);
    listHead->addStretch(1);
    _badgeLabel = new QLabel(content);
    _badgeLabel->setObjectName(QStringLiteral("customerBadge"));
    listHead->addWidget(_badgeLabel);
    column->addLayout(listHead);
    _rowsLayout = new QVBoxLayout;
    _rowsLayout->setSpacing(8);
    column->addLayout(_rowsLayout);
    _readingRow = new QWidget(content);
    auto* readingLayout = new QHBoxLayout(_readingRow);
    auto* readingBusy = new BusyIndicator(24, _readingRow);
    AppTheme::whenApplied(
        readingBusy, [readingBusy](const ThemeColors& c) { readingBusy->setColor(c.primary); });
    readingLayout->addWidget(readingBusy, 0, Qt::AlignCenter);
    _readingRow->hide();
    column->addWidget(_readingRow);
    column->addStretch(1);
    _scroll->setWidget(content);
    // Loads the next page a little before the end: with a maximum of 1000, reading starts once the
    // value reaches 800. The signal fires often during a scroll, and loadInvoices itself turns
    // away the calls that are not needed.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _scroll->verticalScrollBar()->maximum() - 200) {
            loadInvoices();
        }
    });
    _root->addWidget(_scroll, 1);
    _scroll->hide();

    // The bar sits beside the scroll area in the root layout and not inside it, so the save button
    // stays visible at any scroll position.
    _bar = new QWidget(this);
    auto* barLayout = new QHBoxLayout(_bar);
    barLayout->setContentsMargins(18, 8, 18, 12);
    _saveButton = new CustomerActionButton(QStringLiteral("check"),
                                           QStringLiteral("ذخیره تغییرات مشتری"), _bar);
    _saveButton->setObjectName(QStringLiteral("profileSave"));
    connect(_saveButton, &QPushButton::clicked, this, &EditeStoreUser::save);
    barLayout->addWidget(_saveButton);
    _root->addWidget(_bar);
    _bar->hide();
}

// Appends one page to the loaded list and adds rows just for it, leaving the existing rows and the
// scroll position alone. Does nothing during a read or after the last page.
void EditeStoreUser::loadInvoices() {
    if (_reading || !_hasMore) {
        return;
    }
    _reading = true;
    _readingRow->show();
    const QList<StoreMainInvoice> page =
        CustomerStore(_db).getInvoicesByPhoneWithPaging(_phone, _offset);
    _invoices.append(page);
    // Moves on by the number of invoices received, not by the page size, so the offset always
    // stands at the end of what was read.
    _offset += int(page.size());
    // A page that is not full is the last one. With pages of 20, for example, 45 invoices are read
    // as 20, 20 and 5. With exactly 40, the second page is full and a third, empty read ends the
    // list.
    if (page.size() < kPageSize) {
        _hasMore = false;
    }
    _reading = false;
    _readingRow->hide();
    // Starts at the first new invoice: with 40 loaded and 20 added the size is 60, so rows are
    // made from index 40 on. _rows stays parallel to _invoices this way.
    for (qsizetype i = _invoices.size() - page.size(); i < _invoices.size(); ++i) {
        QWidget* row = _invoiceRow(int(i));
        _rowsLayout->addWidget(row);
        _rows.append(row);
    }
    // A page that does not fill the sheet leaves nothing to scroll: read on while that is so.
    if (_hasMore && isVisible()) {
        // The scroll bar's maximum is only right after the new rows have been laid out, so the
        // check waits for the event loop. A maximum of 0 means that there is nothing to scroll and
        // no scroll signal would ask for more. Each page read this way may schedule the next
        // check, until the sheet is full or _hasMore is false.
        QPointer<EditeStoreUser> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self && self->_scroll->verticalScrollBar()->maximum() == 0) {
                self->loadInvoices();
            }
        });
    }
}

// A seqId of 0 stands for no number of its own, and the id is shown instead: seqId 7 gives "#7",
// while seqId 0 with id 41 gives "#41".
QString EditeStoreUser::invoiceNumberText(const StoreMainInvoice& invoice) {
    return QStringLiteral("فاکتور #") +
           QString::number(invoice.seqId == 0 ? invoice.id : invoice.seqId);
}

// Converts a stored day to the Jalali calendar for display. Text that cannot be read as date
// numbers, or that names an impossible day such as one in month 13, is returned as it was stored,
// so the row still shows something.
QString EditeStoreUser::invoiceDateText(const QString& storedDate) {
    const QStringList parts = storedDate.split(QLatin1Char('-'));
    const auto numbers = datetext::readDateNumbers(parts);
    if (!numbers) {
        return storedDate;
    }
    const QDate day(numbers->year, numbers->month, numbers->day);
    return day.isValid() ? datetext::writeJalaliUnpadded(day, QLatin1Char('-')) : storedDate;
}

// Makes one invoice row as a button with a layout on top, so the whole area can be clicked. The
// row is not added to a layout or to _rows here; both callers do that themselves.
QWidget* EditeStoreUser::_invoiceRow(int index) {
    const StoreMainInvoice& invoice = _invoices.at(index);
    auto* row = new QPushButton(_scroll->widget());
    row->setObjectName(QStringLiteral("profileInvoice"));
    row->setMinimumHeight(64);
    row->setCursor(Qt::PointingHandCursor);
    AppTheme::whenApplied(row, [row](const ThemeColors& c) {
        row->setStyleSheet(
            QStringLiteral("QPushButton#profileInvoice { background: %1; border: 1px "
                           "solid %2; border-radius: 12px; text-align: right; }")
                .arg(cssColor(c.surface), cssColor(c.divider)));
    });
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    auto* left = new QVBoxLayout;
    auto* badges = new QHBoxLayout;
    badges->addWidget(textLabel(invoiceNumberText(invoice), row, "customerBadge"));
    QLabel* state =
        textLabel(invoice.hasDebt ? QStringLiteral("دارای نسیه") : QStringLiteral("تسویه شده"), row,
                  "profileInvoiceState");
    const QColor stateColour =
        invoice.hasDebt ? AppTheme::current().colors.danger : AppTheme::current().colors.success;
    state->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(stateColour.name()));
    badges->addWidget(state);
    badges->addStretch(1);
    left->addLayout(badges);
    left->addWidget(textLabel(moneytext::toman(double(salereport::invoiceNetPrice(invoice))), row,
                              "customerFigure"));
    line->addLayout(left, 1);
    auto* when = new QVBoxLayout;
    when->addWidget(textLabel(invoiceDateText(invoice.date), row, "customerMuted"));
    when->addWidget(textLabel(invoice.time, row, "customerMuted"));
    line->addLayout(when);
    // Captures the invoice's id and not its index, because indexes shift when another invoice is
    // removed. The current index is looked up at the click, and if the invoice is no longer in the
    // list nothing opens.
    connect(row, &QPushButton::clicked, this, [this, id = invoice.id] {
        for (int i = 0; i < _invoices.size(); ++i) {
            if (_invoices.at(i).id == id) {
                openInvoice(i);
                return;
            }
        }
    });
    return row;
}

// Rebuilds the rows after a change to loaded invoices. It reads nothing and leaves _offset alone,
// so a caller that removes invoices has to correct the offset itself, as removeInvoiceById does.
void EditeStoreUser::_redraw() {
    for (QWidget* row : std::as_const(_rows)) {
        // A row may be the very button whose click is still being handled; deleteLater keeps it
        // alive until control is back in the event loop.
        row->deleteLater();
    }
    _rows.clear();
    for (int i = 0; i < _invoices.size(); ++i) {
        QWidget* row = _invoiceRow(i);
        _rowsLayout->addWidget(row);
        _rows.append(row);
    }
}

void EditeStoreUser::openInvoice(int index) {
    if (index < 0 || index >= _invoices.size()) {
        return;
    }
    // The detail reports back after this method may have returned, and the sheet may be closed by
    // then; the QPointer makes such a late result harmless. Closing the detail without a result
    // changes nothing here.
    QPointer<EditeStoreUser> self(this);
    openStoreInvoiceDetail(
        _db, this, InvoiceDetailInput::fromInvoice(_invoices.at(index)), 0.95,
        [self](std::optional<QVariantMap> result) {
            if (self && result) {
                self->applyDetailResult(*result);
            }
        },
        _services);
}

// Brings the loaded list in line with what was done in the invoice detail: "delete", "pay" or
// "edit". Another kind of text is ignored, but a result whose type is not text at all is reported
// as an error.
void EditeStoreUser::applyDetailResult(const QVariantMap& result) {
    const QVariant type = result.value(QStringLiteral("type"));
    // Throws on a missing or non-integer id instead of falling back to 0, so a malformed result
    // cannot be applied to an invoice. "delete" and "pay" carry the id under "invoiceId", "edit"
    // under "id".
    const auto idOf = [&result](const char* key) {
        const auto id = jsonnum::readInt(result.value(QLatin1String(key)));
        if (!id) {
            throw std::runtime_error("invoice id is not an integer");
        }
        return *id;
    };
    // The exceptions thrown above and below are caught in this same method: they serve as a short
    // way to the one place that logs and shows the message, and do not travel on into the callback
    // that called it.
    try {
        if (type.typeId() != QMetaType::QString) {
            throw std::runtime_error("the result names no type");
        }
        const QString kind = type.toString();
        if (kind == QLatin1String("delete")) {
            removeInvoiceById(idOf("invoiceId"));
        } else if (kind == QLatin1String("pay")) {
            updateHasDebtById(idOf("invoiceId"),
                              result.value(QStringLiteral("paymentItems")).toMap());
        } else if (kind == QLatin1String("edit")) {
            const qint64 id = idOf("id");
            // Updates the loaded copy in place, so the invoice keeps its position in the list. If
            // the stored invoice cannot be read, the old price stays.
            for (StoreMainInvoice& invoice : _invoices) {
                if (invoice.id == id) {
                    invoice.allOrders = result.value(QStringLiteral("allOrders")).toString();
                    // An edit can change the amount: the figures are read again.
                    if (const auto stored = SaleInvoiceStore(_db).getStoreMainInvoiceById(id)) {
                        invoice.finalPrice = stored->finalPrice;
                    }
                    break;
                }
            }
            // The sum for the customer can change with the edited amount, so the totals are read
            // before the rows are drawn again.
            _readTotals();
            _redraw();
            showSuccess(this, QStringLiteral("فاکتور ویرایش شد"), 3);
        }
    } catch (const std::exception& error) {
        qWarning().noquote() << "❌ invoice detail result: " << error.what();
        showError(this, QString::fromUtf8(error.what()), 3);
    }
}

// Notes a payment on the loaded copy only; nothing is written to the database here. The payments
// are kept as compact JSON text, since the model's field is a string. An id that is not in the
// list changes nothing and causes no redraw.
void EditeStoreUser::updateHasDebtById(qint64 invoiceId, const QVariantMap& paymentItems) {
    for (StoreMainInvoice& invoice : _invoices) {
        if (invoice.id == invoiceId) {
            invoice.paymentItems = QString::fromUtf8(
                QJsonDocument::fromVariant(paymentItems).toJson(QJsonDocument::Compact));
            invoice.hasDebt = false;
            _redraw();
            return;
        }
    }
}

// Takes a deleted invoice out of the loaded list; it deletes nothing from the database. With 40
// loaded and one removed the offset becomes 39, where the invoice that used to be at 40 now
// stands. The same deletion can be reported twice, by the detail and by the bus: the second call
// removes nothing, so the offset stays right.
void EditeStoreUser::removeInvoiceById(qint64 invoiceId) {
    const qsizetype removed = _invoices.removeIf(
        [invoiceId](const StoreMainInvoice& invoice) { return invoice.id == invoiceId; });
    // The next page starts where the rows still shown end, so no older invoice is skipped.
    _offset = std::max(0, _offset - int(removed));
    _readTotals();
    _redraw();
}

void EditeStoreUser::dialPhoneNumber(const QString& phone) {
    Q_UNUSED(phone);
}

// Sends the name and address and leaves the sheet open; closing is left to _onApproval. An empty
// name or a missing connection is reported and nothing is sent.
void EditeStoreUser::save() {
    try {
        if (_nameField->text().isEmpty()) {
            showError(this, QStringLiteral("شماره تلفن یا نام خالی است"), 2);
        } else if (_services.online()) {
            _saving = true;
            _saveButton->setBusy(true);
            const QString name = _nameField->text();
            const QString address = _addressField->text();
            // Recorded before the message goes out, so its approval is recognised. It is a list
            // because the button is free again at the end of this method, and a second save can be
            // sent while the first still waits. Entries are not removed on a time-out, so a late
            // approval still closes the sheet.
            _sent.append({name, address});
            // An unchanged customer gets no approval: only a change waits for one.
            if (name != _name || address != _address) {
                _wait->start([this] {
                    showError(this, ServerAnswerWait::timedOutText(),
                              ServerAnswerWait::kTimedOutSeconds);
                });
            }
            // The customer is named by id alone, and the message carries the same two texts that
            // were just put into _sent; the approval is compared with exactly these.
            _services.busOrShared().invoke(
                busevent::sendMessage,
                {{QStringLiteral("message"),
                  orderedJsonObject({{QStringLiteral("userId"), _userId},
                                     {QStringLiteral("name"), name},
                                     {QStringLiteral("address"), address},
                                     {QStringLiteral("type"), QStringLiteral("editStoreUser")}})}});
        } else {
            showError(this, QStringLiteral("ارتباط با سرور بر قرار نیست"), 2);
        }
    } catch (const std::exception& error) {
        // The details go to the log, while the user sees a general message. Control then reaches
        // the two lines at the end, so the button is freed after a failure too.
        qWarning().noquote() << "❌ save customer failed: " << error.what();
        showError(this, QStringLiteral("خطای نامشخص رخ داد لطفا با پشتیبان سولوانتا تماس بگیرید"),
                  3);
    }
    // The message is with the bus: the button is free again while the sheet waits.
    _saving = false;
    _saveButton->setBusy(false);
}

void EditeStoreUser::_onApproval(const QVariantMap& data) {
    // Only the approval of a save sent from here: this customer, with the values sent.
    if (jsonnum::readInt(data.value(QStringLiteral("userId"))) != _userId) {
        return;
    }
    const QPair<QString, QString> values{data.value(QStringLiteral("name")).toString(),
                                         data.value(QStringLiteral("address")).toString()};
    // Any save from this sheet counts, not just the last. If one was sent with address A and
    // another with address B, the approval of A closes the sheet with A. A change of the same
    // customer made elsewhere to other values is ignored.
    if (!_sent.contains(values)) {
        return;
    }
    _wait->end();
    // Closes with the approved values and not with the fields' texts, which may have been edited
    // again since the save.
    CustomModalBottomSheet::closeEnclosing(this,
                                           QVariantMap{{QStringLiteral("userId"), _userId},
                                                       {QStringLiteral("name"), values.first},
                                                       {QStringLiteral("address"), values.second}});
}

// Opens the sheet and turns its closing value into an optional: a map, as _onApproval gives,
// reaches `done` as it is, and anything else, such as the back button's closing, becomes nullopt.
// `done` may be empty, in which case the result is dropped.
CustomModalBottomSheet* openEditeStoreUser(DB& db, QWidget* context, const QString& name,
                                           const QString& phone, const QString& address,
                                           qint64 userId,
                                           std::function<void(std::optional<QVariantMap>)> done,
                                           const InvoiceScreenServices& services) {
    BottomSheetOptions options;
    // The sheet takes nine tenths of the window, so 720 pixels in a window 800 high. Without a
    // context the height in the options keeps its default.
    if (context && context->window()) {
        options.height = context->window()->height() * 0.9;
    }
    return customModalBottomSheet(
        context, new EditeStoreUser(db, name, phone, address, userId, services),
        [done](const QVariant& result) {
            if (!done) {
                return;
            }
            if (result.typeId() == QMetaType::QVariantMap) {
                done(result.toMap());
            } else {
                done(std::nullopt);
            }
        },
        options);
}
