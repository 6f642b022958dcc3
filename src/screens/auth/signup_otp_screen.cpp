/*
 * Finishes a sign-up by checking the code with the server and storing the new account locally.
 * verifyCode() posts the code with the form's values, builds a userModel from the answer and those
 * values, empties the database, and writes the account with its default settings in one
 * transaction. The stored account is then read back and passed to signIn before the shell opens. A
 * failure on the way ends the attempt without reaching either hook.
 */
#include "screens/auth/signup_otp_screen.h"

#include "components/show_message.h"
#include "db/db.h"
#include "screens/auth/auth_ports.h"
#include "util/json_number.h"
#include "db/account_store.h"
#include "db/settings_store.h"

#include <QDebug>

SignupOtpScreen::SignupOtpScreen(DB& db, const QString& phone, const QString& storeName,
                                 const QString& definer, QWidget* parent)
    : CodeSheet(phone, QStringLiteral("apis/signup-d"),
                {{QStringLiteral("name"), storeName},
                 {QStringLiteral("phone"), phone},
                 {QStringLiteral("definer"), definer}},
                parent),
      _db(db),
      _storeName(storeName),
      _definer(definer) {
    setObjectName(QStringLiteral("SignupOtpScreen"));
}

void SignupOtpScreen::verifyCode(const QString& code) {
    // One verification at a time: a second one would clear the database under the first.
    if (isVerifying()) {
        return;
    }
    setVerifying(true);
    authPorts().http().postForm(
        QStringLiteral("apis/signup/otp-d"),
        {{QStringLiteral("phone"), phone()},
         {QStringLiteral("pin"), code},
         {QStringLiteral("definer"), _definer},
         {QStringLiteral("name"), _storeName}},
        this, [this](const HttpAnswer& answer) {
            if (!codeAccepted(answer, "sign-up verification failed:")) {
                return;
            }
            AuthPorts& ports = authPorts();
            const QJsonValue userCode = answer.json.value(QStringLiteral("userCode"));
            // Tested before anything local is touched: an answer without an account code leaves
            // the database as it was.
            if (!userCode.isString() || userCode.toString().isEmpty()) {
                qWarning() << "sign-up verification: the answer holds no account code";
                failCheck();
                return;
            }
            userModel account;
            // The id is optional, unlike the account code: if userId cannot be read as an integer,
            // account.id keeps the value userModel gives it.
            if (const std::optional<qint64> id =
                    jsonnum::readInt(answer.json.value(QStringLiteral("userId")))) {
                account.id = *id;
            }
            // The phone number serves as the user name, and the store name typed in the form as
            // the account's name.
            account.userName = phone();
            account.userCode = userCode.toString();
            account.name = _storeName;
            // The answer is not consulted for these fields, so they get a fixed text meaning
            // "unspecified".
            const QString unknown = QStringLiteral("نامشخص");
            account.status = unknown;
            account.province = unknown;
            account.city = unknown;
            account.area = unknown;
            const QString empty(QLatin1String(""));
            account.address = empty;
            account.latitude = empty;
            account.longitude = empty;
            account.deviceCode = empty;
            account.managerName = empty;
            // Account and settings together: a half-written account would open the shell on
            // the next start without its settings row.
            const bool cleared = ports.clearDatabase && ports.clearDatabase();
            // The && chain sets the order: nothing is written unless the clearing succeeded, and
            // the settings row is tried only after the account row went in.
            const bool stored = cleared && _db.transaction([&] {
                return AccountStore(_db).insertUser(account) &&
                       SettingsStore(_db).insertDefaultSettings(0, QStringLiteral("00:00"));
            });
            const QList<userModel> users =
                stored ? AccountStore(_db).getUser() : QList<userModel>();
            // An empty list covers three failures at once: the database was not cleared, the
            // transaction did not succeed, or the account could not be read back.
            if (users.isEmpty()) {
                qWarning() << "sign-up verification: storing the account failed";
                failCheck();
                return;
            }
            setVerifying(false);
            showSuccess(this, QStringLiteral("اطلاعات کاربری ایجاد شد"), 4);
            if (ports.signIn) {
                // Receives the row as read from the database, not the object built above, and gets
                // it before openShell runs.
                ports.signIn(users.first());
            }
            if (ports.openShell) {
                ports.openShell(this);
            }
        });
}
