#pragma once

#include <QWidget>

class BusyIndicator;
class DB;
class QLineEdit;
class QPushButton;

// The road in for a store that has an account: the mobile number, then a one-time code sent by
// SMS and checked in the code sheet (OTPScreen). Route "login".
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(DB& db, QWidget* parent = nullptr);

    // Sends the number (the button and Enter in the field).
    void _submitLogin();

    bool isBusy() const { return _busy; }
    QLineEdit* phoneField() const { return _phone; }
    QPushButton* sendButton() const { return _send; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setBusy(bool busy);

    DB& _db;
    bool _busy = false;
    QLineEdit* _phone = nullptr;
    QPushButton* _send = nullptr;
    BusyIndicator* _sendBusy = nullptr;
    bool _focusedOnce = false;
};
