#pragma once

#include <QString>
#include <QWidget>

class BusyIndicator;
class CodeCountdown;
class OtpCodeField;
class QLabel;
class QPushButton;
class QStackedLayout;

// The code sheet of sign-up: the server checks the code and creates the account, which is
// written into the emptied database with the default settings before the shell opens.
class SignupOtpScreen : public QWidget {
    Q_OBJECT
public:
    SignupOtpScreen(const QString& phone, const QString& storeName, const QString& definer,
                    QWidget* parent = nullptr);

    void startTimer();
    QString timerText() const;
    void resendCode();
    // Runs each time the four boxes become full.
    void verifyCode(const QString& code);

    bool isVerifying() const { return _verifying; }
    bool isResending() const { return _resending; }
    CodeCountdown& countdown() const { return *_countdown; }
    OtpCodeField* codeField() const { return _code; }
    QPushButton* resendButton() const { return _resend; }
    QString definer() const { return _definer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshControls();
    void setVerifying(bool verifying);
    void failVerify();

    QString _phone;
    QString _storeName;
    QString _definer;
    bool _verifying = false;
    bool _resending = false;
    bool _started = false;
    CodeCountdown* _countdown = nullptr;
    OtpCodeField* _code = nullptr;
    QStackedLayout* _state = nullptr;
    QWidget* _waitingView = nullptr;
    QWidget* _timerView = nullptr;
    QLabel* _timer = nullptr;
    QPushButton* _resend = nullptr;
    BusyIndicator* _resendBusy = nullptr;
};
