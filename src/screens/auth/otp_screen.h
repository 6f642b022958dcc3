#pragma once

#include "screens/auth/code_sheet.h"

#include <QPointer>
#include <QString>

class DB;
class InitDownload;
class SyncProgressDialog;

// The code sheet of sign-in: the four-digit code sent to the number, checked with this
// device's identity; an accepted code empties the database and runs the first download, which
// ends in the desktop shell.
class OTPScreen : public CodeSheet {
    Q_OBJECT
public:
    explicit OTPScreen(DB& db, const QString& phone, QWidget* parent = nullptr);
    ~OTPScreen() override;

    // The code field's completion: checks the code and runs the first download.
    void verifyCode(const QString& code) override;

    InitDownload* download() const { return _download; }

private:
    DB& _db;
    InitDownload* _download = nullptr;
    QPointer<SyncProgressDialog> _progressDialog;
};
