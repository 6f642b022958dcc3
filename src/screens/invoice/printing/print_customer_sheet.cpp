/*
 * Builds a form for an optional customer name and phone, checks the phone, writes the customer to
 * the local database, hands both values to the owning PrintFactor and then runs the print action
 * it was given. Both print buttons end in _closeAndRun, while the close button only closes the
 * sheet, so nothing is printed. The owner supplies messages, the online state, sending and the
 * clock; it is held in a QPointer, so the sheet can tell when it is gone.
 */
#include "screens/invoice/printing/print_customer_sheet.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/custom_modal_bottom_sheet.h"
#include "db/db.h"
#include "platform/clock.h"
#include "screens/invoice/printing/print_factor.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/digits.h"
#include "components/number_entry.h"
#include "db/customer_store.h"

namespace {

// Keys in the order the message is written.
QString addNewStoreUserMessage(const QString& name, const QString& phone) {
    // QJsonDocument takes only an array or an object at the top level, so the string is wrapped in
    // a one-element array and the brackets are cut off: Ali becomes ["Ali"] and then "Ali", with
    // quotes and escapes done.
    const auto text = [](const QString& value) {
        const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        return QString::fromUtf8(array.mid(1, array.size() - 2));
    };
    return QStringLiteral("{\"name\":") + text(name) + QStringLiteral(",\"phone\":") + text(phone) +
           QStringLiteral(",\"address\":\"\",\"type\":\"addNewStoreUser\"}");
}

}  // namespace

PrintCustomerSheet::PrintCustomerSheet(DB& db, PrintFactor* owner, std::function<void()> action,
                                       QWidget* parent)
    : QWidget(parent), _db(db), _owner(owner), _action(std::move(action)) {
    setObjectName(QStringLiteral("PrintCustomerSheet"));
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& colors = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(this);
    icon->setPixmap(
        materialPixmap(QStringLiteral("person_add"), IconStyle::Round, 30, colors.primary));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("ثبت اطلاعات مشتری برای فاکتور"), this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(17);
    title->setFont(titleFont);
    titles->addWidget(title);
    titles->addWidget(new QLabel(QStringLiteral("مشتری برای این فاکتور ثبت نشده است"), this));
    header->addLayout(titles, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(QStringLiteral("بستن"));
    close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 22));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    column->addWidget(new QLabel(QStringLiteral("نام مشتری (اختیاری)"), this));
    _name = new QLineEdit(this);
    _name->setObjectName(QStringLiteral("customerName"));
    _name->setPlaceholderText(QStringLiteral("نام و نام خانوادگی مشتری"));
    column->addWidget(_name);
    column->addWidget(new QLabel(QStringLiteral("شماره همراه مشتری (اختیاری)"), this));
    _phone = new QLineEdit(this);
    _phone->setObjectName(QStringLiteral("customerPhone"));
    _phone->setPlaceholderText(QStringLiteral("مثال: 09123456789"));
    NumberEntry::attach(_phone, numberentry::phone());
    column->addWidget(_phone);
    connect(_name, &QLineEdit::returnPressed, _phone, qOverload<>(&QWidget::setFocus));
    column->addStretch(1);

    auto* buttons = new QHBoxLayout;
    auto* without = new QPushButton(QStringLiteral("چاپ بدون مشتری"), this);
    without->setObjectName(QStringLiteral("printWithoutCustomer"));
    without->setProperty("variant", QStringLiteral("outlined"));
    without->setMinimumHeight(46);
    connect(without, &QPushButton::clicked, this, &PrintCustomerSheet::printWithoutCustomer);
    _confirm = new QPushButton(QStringLiteral("تایید و چاپ"), this);
    _confirm->setObjectName(QStringLiteral("confirmAndPrint"));
    _confirm->setIcon(
        materialIcon(QStringLiteral("print"), IconStyle::Round, 20, colors.onPrimary));
    _confirm->setMinimumHeight(46);
    connect(_confirm, &QPushButton::clicked, this, &PrintCustomerSheet::confirmAndPrint);
    buttons->addWidget(_confirm, 1);
    buttons->addWidget(without, 1);
    column->addLayout(buttons);
    // Deferred to the event loop, because the sheet is not yet shown while its constructor runs.
    QTimer::singleShot(0, _name, qOverload<>(&QWidget::setFocus));
}

// Copies the action and the owner pointer to locals before closing, so nothing after the close
// depends on this sheet's members. The action is queued with the owner as its context: it runs on
// a later turn of the event loop and is dropped if the owner is destroyed first.
void PrintCustomerSheet::_closeAndRun() {
    std::function<void()> action = _action;
    QPointer<PrintFactor> owner = _owner;
    CustomModalBottomSheet::closeEnclosing(this);
    if (owner && action) {
        QTimer::singleShot(0, owner, action);
    }
}

void PrintCustomerSheet::printWithoutCustomer() {
    _closeAndRun();
}

void PrintCustomerSheet::confirmAndPrint() {
    if (!_owner || NumberEntry::anyRefused(this)) {
        return;
    }
    const QString name = _name->text().trimmed();
    // Digits are brought to ASCII before the length check and the lookup, so that one number is
    // not stored under two spellings. An empty phone passes; ten characters are refused.
    const QString phone = asciiDigits(_phone->text().trimmed());
    if (!phone.isEmpty() && phone.size() != 11) {
        _owner->notify(MessageType::error, QStringLiteral("شماره همراه باید ۱۱ رقم باشد"), 2);
        return;
    }
    // Stays disabled on success, since the sheet is closing; the catch below enables it again so
    // that the user can retry.
    _confirm->setEnabled(false);
    try {
        // Both values are needed to store a customer. A name alone is neither saved nor sent, but
        // still reaches the print through setCustomer.
        if (!name.isEmpty() && !phone.isEmpty()) {
            _saveCustomer(name, phone);
            if (_owner->online()) {
                _owner->sendMessage(addNewStoreUserMessage(name, phone));
            }
        }
        // Must come before _closeAndRun, because the queued action reads these values. An empty
        // one makes PrintFactor fall back to the sale's own.
        _owner->setCustomer(name, phone);
        _closeAndRun();
    } catch (const std::exception& error) {
        qWarning() << "Error processing customer in bottom sheet:" << error.what();
        _confirm->setEnabled(true);
    }
}

// Inserts an unknown phone with an empty address and the current time in seconds. A known customer
// is written only when the name differs, and keeps its id and address. A failed write is logged
// and not thrown, so the print still goes on.
void PrintCustomerSheet::_saveCustomer(const QString& name, const QString& phone) {
    const std::optional<StoreUser> known = CustomerStore(_db).getStoreUserByPhone(phone);
    bool saved = true;
    if (!known) {
        // Saved here only: its id yields to the one a sale's broadcast gives the phone.
        saved = CustomerStore(_db).addSaleCustomer(phone, name, QString(),
                                                   _owner->clock().now().toSecsSinceEpoch()) !=
                WriteResult::Failed;
    } else if (known->name != name) {
        saved = CustomerStore(_db).updateStoreUser(known->id, name, known->address);
    }
    if (!saved) {
        qWarning().noquote() << "Error saving user locally in PrintFactor:" << _db.lastError();
    }
}
