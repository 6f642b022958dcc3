#pragma once

#include <QWidget>

class BusyIndicator;
class DB;
class QCheckBox;
class QLineEdit;
class QPushButton;

// A new store's account: the mobile number, the store's name and an optional referrer code,
// with the terms accepted; the code sheet (SignupOtpScreen) then creates the account. Route
// "signup".
class SignUpScreen : public QWidget {
    Q_OBJECT
public:
    explicit SignUpScreen(DB& db, QWidget* parent = nullptr);

    // Checks the form and asks for a code (the button and Enter in any field).
    void _submitForm();

    bool isBusy() const { return _busy; }
    QLineEdit* phoneField() const { return _phone; }
    QLineEdit* storeNameField() const { return _storeName; }
    QLineEdit* referrerField() const { return _referrer; }
    QCheckBox* termsBox() const { return _terms; }
    QPushButton* submitButton() const { return _submit; }

private:
    QLineEdit* _buildTextField(const QString& hint, const QString& icon, bool phone);
    void setBusy(bool busy);

    DB& _db;
    bool _busy = false;
    QLineEdit* _phone = nullptr;
    QLineEdit* _storeName = nullptr;
    QLineEdit* _referrer = nullptr;
    QCheckBox* _terms = nullptr;
    QPushButton* _submit = nullptr;
    BusyIndicator* _submitBusy = nullptr;
};
