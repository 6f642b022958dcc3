/*
 * Shows the cost of a group SMS, posts it once the user confirms, and turns the server's answer
 * into a message and a new balance. The constructor lays out the summary from the counts it is
 * given; send locks the button and posts, and _onAnswer unlocks it and decides whether the sheet
 * stays open. The _sending flag and the button state change together in _setSending, so one
 * request at a time is under way. The transport is a function passed in, which lets a caller
 * replace the shared HTTP client.
 */
#include "screens/store_users/send_message_approve.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "models/group_sms_rules.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The labels belong to `parent`, but the returned layout has no owner until the caller adds it to
// another layout. A bold row uses the value label's font for both sides.
QHBoxLayout* summaryRow(QWidget* parent, const QString& label, const QString& value,
                        bool isBold = false) {
    auto* row = new QHBoxLayout;
    auto* left = new QLabel(label, parent);
    auto* right = new QLabel(value, parent);
    if (isBold) {
        QFont font = right->font();
        font.setBold(true);
        left->setFont(font);
        right->setFont(font);
    }
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    return row;
}

}  // namespace

SendMessageApprove::Post SendMessageApprove::defaultPost() {
    return [](const QString& path, const FormFields& fields, QObject* context,
              HttpClient::Completion done) {
        HttpClient::instance().postForm(path, fields, context, std::move(done));
    };
}

// The phones travel as one comma-separated field, so the phones 1, 2 and 3 become "1,2,3". The
// account's code and phone are read from the shared user at the time of the call, not when the
// sheet was opened.
FormFields SendMessageApprove::requestFields(const QStringList& phones, const QString& message) {
    const userModel& user = constants::user();
    return {{QStringLiteral("allUsers"), phones.join(QLatin1Char(','))},
            {QStringLiteral("message"), message},
            {QStringLiteral("code"), user.userCode},
            {QStringLiteral("phone"), user.userName}};
}

SendMessageApprove::SendMessageApprove(int parts, int recipientCount, const QString& message,
                                       const QStringList& phones, Post post, QWidget* parent)
    : QWidget(parent),
      _parts(parts),
      _recipientCount(recipientCount),
      _message(message),
      _phones(phones),
      _post(std::move(post)) {
    setObjectName(QStringLiteral("SendMessageApprove"));
    setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(QStringLiteral("QFrame#approveSmsBox { background: %1; border: 1px solid %2;"
                                     " border-radius: 14px; }"
                                     "QLabel#approveSmsNote { color: %3; }")
                          .arg(cssColor(colours.surface), cssColor(colours.divider),
                               colours.bodyMedium.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 12, 22, 16);
    column->setSpacing(10);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("تایید نهایی و ارسال پیامک"), this);
    QFont font = title->font();
    font.setBold(true);
    font = AppFonts::scaled(font, 1.15);
    title->setFont(font);
    bar->addWidget(title);
    bar->addStretch(1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("approveSmsClose"));
    close->setAutoRaise(true);
    close->setToolTip(QStringLiteral("بستن"));
    AppTheme::whenApplied(close, [close](const ThemeColors& colours) {
        close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 22, colours.icon));
    });
    // Closes without a result and is not tied to _sending, so the sheet can be left while a
    // request is running.
    connect(close, &QToolButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    bar->addWidget(close);
    column->addLayout(bar);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("approveSmsBox"));
    auto* inside = new QVBoxLayout(box);
    inside->setContentsMargins(14, 10, 14, 10);
    inside->addLayout(summaryRow(box, QStringLiteral("تعداد مخاطبین منتخب:"),
                                 QString::number(recipientCount) + QStringLiteral(" نفر")));
    inside->addLayout(summaryRow(box, QStringLiteral("تعداد پارت هر پیامک:"),
                                 QString::number(parts) + QStringLiteral(" پارت")));
    auto* divider = new QFrame(box);
    divider->setFrameShape(QFrame::HLine);
    inside->addWidget(divider);
    // The cost is parts times recipients: 3 parts to 250 people take 750 messages. One factor is
    // widened to qint64 before multiplying, since the product of two ints could overflow.
    inside->addLayout(summaryRow(
        box, QStringLiteral("کل کسر از اعتبار:"),
        QString::number(qint64(parts) * recipientCount) + QStringLiteral(" عدد پیامک"), true));
    column->addWidget(box);
    auto* note = new QLabel(
        QStringLiteral(
            "پیام‌های ارسالی پس از تایید توسط سامانه مخابراتی در صف ارسال قرار می‌گیرند. لطفاً قبل از ارسال از صحت متن پیامک اطمینان حاصل نمایید."),
        this);
    note->setObjectName(QStringLiteral("approveSmsNote"));
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);
    _send = new QPushButton(QStringLiteral("ارسال نهایی پیامک‌ها"), this);
    _send->setObjectName(QStringLiteral("approveSmsSend"));
    _send->setFixedHeight(50);
    connect(_send, &QPushButton::clicked, this, &SendMessageApprove::send);
    column->addWidget(_send);
}

void SendMessageApprove::_setSending(bool sending) {
    _sending = sending;
    _send->setEnabled(!sending);
    _send->setText(sending ? QStringLiteral("در حال ارسال...")
                           : QStringLiteral("ارسال نهایی پیامک‌ها"));
}

void SendMessageApprove::send() {
    if (_sending) {
        return;
    }
    // The lock comes before the post because a Post may call back at once. Locking afterwards
    // would then undo the unlock made by _onAnswer and leave the button disabled for good.
    _setSending(true);
    // The callback holds a bare `this`, so a Post must not run it once the context object, this
    // widget, is destroyed.
    _post(QStringLiteral("apis/send-list-sms-d"), requestFields(_phones, _message), this,
          [this](const HttpAnswer& answer) { _onAnswer(answer); });
}

void SendMessageApprove::_onAnswer(const HttpAnswer& answer) {
    // Unlocking comes first, so both early returns below leave a sheet from which the user can
    // send again.
    _setSending(false);
    if (!answer.ok) {
        showError(this, QStringLiteral("خطا در برقراری ارتباط با سرور"), 3);
        return;
    }
    // Only the JSON boolean true passes; a missing key, the number 1 or the text "true" all count
    // as a refusal.
    if (answer.json.value(QStringLiteral("check")) != QJsonValue(true)) {
        showError(this, QStringLiteral("خطای سرور رخ داد"), 3);
        return;
    }
    // Taken before the sheet closes, because the messages below are shown after the close and need
    // a widget that does not go away with it.
    QWidget* window = this->window();
    if (answer.json.value(QStringLiteral("send")) == QJsonValue(true)) {
        // An unknown balance stays unknown; a known one is reduced locally from the same part and
        // recipient counts that the summary showed.
        if (const std::optional<int> balance = constants::smsCount()) {
            constants::setSmsCount(groupsms::balanceAfterSend(*balance, _parts, _recipientCount));
        }
        CustomModalBottomSheet::closeEnclosing(this);
        showSuccess(
            window,
            QStringLiteral(
                "پیام‌های شما با موفقیت در صف ارسال قرار گرفت"),
            4);
    } else {
        // The server accepted the request but did not send, so the sheet closes as well, and the
        // stored balance is left alone.
        CustomModalBottomSheet::closeEnclosing(this);
        showError(window,
                  QStringLiteral("ارسال پیام با خطا مواجه شد. لطفاً با پشتیبانی تماس بگیرید"), 4);
    }
}
