/*
 * Asks the server to start ending the account's other sessions and opens the code sheet once it
 * agrees. The constructor lays out a heading, an explanation and a stack that shows either the
 * button or a busy indicator. A click runs requestRemoval, which posts the user's code and phone,
 * and the answer decides between the sheet and an error message. The _busy flag spans the whole
 * request, so a second click cannot start another one.
 */
#include "screens/setting/delete_session.h"

#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "screens/auth/auth_ports.h"
#include "screens/auth/busy_indicator.h"
#include "screens/setting/session_otp_screen.h"
#include "services/http_client.h"
#include "theme/app_theme.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kServerError =
    QStringLiteral("خطای سرور رخ داد.لطفا با پشتیبان سولوانتا تماس بگیرید.");

}  // namespace

DeleteSession::DeleteSession(DB& db, QWidget* parent) : QWidget(parent), _db(db) {
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& c = AppTheme::current().colors;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addStretch(1);
    auto* heading = new QLabel(QStringLiteral("حذف نشست های فعال"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    auto* text = new QLabel(QStringLiteral(
        "با حذف نشست های فعال حساب شما رو روی سایر دستگاه ها حذف خواهد شد. با استفاده از این گزینه هیچ کدام از اطلاعات شما حذف نخواهد شد"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch(1);
    _button = new QStackedWidget;
    auto* button = new QPushButton(QStringLiteral("حذف نشست های فعال"));
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 10px;").arg(c.danger.name()));
    connect(button, &QPushButton::clicked, this, [this] { requestRemoval(); });
    _button->addWidget(button);
    auto* busy = new BusyIndicator;
    busy->setColor(c.danger);
    _button->addWidget(busy);
    _button->setFixedHeight(48);
    layout->addWidget(_button);
}

// _button is the stack, not the push button: page 0 is the button and page 1 the indicator, in the
// order the constructor adds them.
void DeleteSession::_setBusy(bool busy) {
    _busy = busy;
    _button->setCurrentIndex(busy ? 1 : 0);
}

void DeleteSession::requestRemoval() {
    if (_busy) {
        return;
    }
    _setBusy(true);
    AuthPorts& ports = authPorts();
    const userModel& user = constants::user();
    ports.http().postForm(
        QStringLiteral("apis/delete-sessions-d"),
        {{QStringLiteral("code"), user.userCode}, {QStringLiteral("phone"), user.userName}}, this,
        [this](const HttpAnswer& answer) {
            AuthPorts& ports = authPorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            const QJsonValue logout = answer.json.value(QStringLiteral("logout"));
            // Only a boolean true in check counts as agreement; logout is not looked at here. The
            // button comes back before the sheet opens, so a new request can be made later.
            if (answer.ok && check.isBool() && check.toBool()) {
                _setBusy(false);
                if (ports.openSheet) {
                    ports.openSheet(this, new SessionOTPScreen(_db), 0.6, true);
                }
                return;
            }
            // An answer {"check": false} stops here with the bare text, while {"check": false,
            // "logout": true, "message": "X"} goes on to the text followed by X.
            if (!answer.ok || !check.isBool() || !logout.isBool()) {
                showError(this, kServerError, 4);
                _setBusy(false);
                return;
            }
            showError(this,
                      kServerError + QStringLiteral(" ") +
                          answer.json.value(QStringLiteral("message")).toString(),
                      5);
            _setBusy(false);
        });
}
