#pragma once

#include "services/http_client.h"

#include <QString>
#include <QWidget>

class BusyIndicator;
class CodeCountdown;
class OtpCodeField;
class QLabel;
class QPushButton;
class QStackedLayout;

// What both one-time-code sheets (sign-in and sign-up) share: the four-digit field, the
// two-minute countdown with its resend control, the waiting state while a code is checked and
// the reading of the server's `check` answer. Each sheet says what happens to an accepted code.
class CodeSheet : public QWidget {
    Q_OBJECT
public:
    QString phone() const { return _phone; }

    // (Re)starts the two-minute countdown.
    void startTimer();
    QString timerText() const;
    // Asks for a new code with the request the sheet was made with.
    void resendCode();
    // The code field's completion.
    virtual void verifyCode(const QString& code) = 0;

    bool isVerifying() const { return _verifying; }
    bool isResending() const { return _resending; }
    bool resendAllowed() const;
    CodeCountdown& countdown() const { return *_countdown; }
    OtpCodeField* codeField() const { return _code; }
    QPushButton* resendButton() const { return _resend; }
    QLabel* timerLabel() const { return _timer; }

protected:
    // `resendPath` and `resendFields` make the request that sends the code again.
    CodeSheet(const QString& phone, QString resendPath, FormFields resendFields,
              QWidget* parent = nullptr);

    void showEvent(QShowEvent* event) override;

    void setVerifying(bool verifying);
    // Stops waiting and says the code could not be checked.
    void failCheck();
    // The common head of a code check's answer: a broken answer or a refusal ends the check here
    // (with the server's message where it gave one); true only for an accepted code.
    bool codeAccepted(const HttpAnswer& answer, const char* failureLog);

private:
    void setResending(bool resending);
    void refreshControls();

    QString _phone;
    QString _resendPath;
    FormFields _resendFields;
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
