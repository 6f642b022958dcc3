#pragma once

#include <QPointer>
#include <QWidget>

class DB;
class InitDownload;
class PinCodeSheet;

// The code sheet of the session removal. A right code makes this device start afresh with the
// account the server answered: the same account row id and device fields, a new Settings row
// and the store's data downloaded as after a sign-in, then the shell.
class SessionOTPScreen : public QWidget {
    Q_OBJECT
public:
    explicit SessionOTPScreen(DB& db, QWidget* parent = nullptr);

    PinCodeSheet* codeSheet() const { return _sheet; }
    bool isBusy() const { return _busy; }
    void checkCode(const QString& code);

private:
    void _setBusy(bool busy);

    DB& _db;
    PinCodeSheet* _sheet = nullptr;
    bool _busy = false;
    QPointer<InitDownload> _download;
};
