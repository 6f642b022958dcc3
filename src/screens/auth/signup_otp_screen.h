#pragma once

#include "screens/auth/code_sheet.h"

#include <QString>

class DB;

// The code sheet of sign-up: the server checks the code and creates the account, which is
// written into the emptied database with the default settings before the shell opens.
class SignupOtpScreen : public CodeSheet {
    Q_OBJECT
public:
    SignupOtpScreen(DB& db, const QString& phone, const QString& storeName, const QString& definer,
                    QWidget* parent = nullptr);

    // Runs each time the four boxes become full.
    void verifyCode(const QString& code) override;

    QString definer() const { return _definer; }

private:
    DB& _db;
    QString _storeName;
    QString _definer;
};
