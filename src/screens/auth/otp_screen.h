#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class BusyIndicator;
class CodeCountdown;
class InitDownload;
class OtpCodeField;
class QLabel;
class QPushButton;
class QStackedLayout;
class SyncProgressDialog;

// The code sheet of sign-in: the four-digit code sent to the number, checked with this
// device's identity; an accepted code empties the database and runs the first download, which
// ends in the desktop shell.
class OTPScreen : public QWidget {
    Q_OBJECT
public:
    explicit OTPScreen(const QString& phone, QWidget* parent = nullptr);
    ~OTPScreen() override;

    QString phone() const { return _phone; }

    // (Re)starts the two-minute countdown.
    void startTimer();
    QString timerText() const;
    // Asks for a new code.
    void resendCode();
    // The code field's completion: checks the code and runs the first download.
    void verifyCode(const QString& code);

    bool isVerifying() const { return _verifying; }
    bool isResending() const { return _resending; }
    bool resendAllowed() const;
    CodeCountdown& countdown() const { return *_countdown; }
    OtpCodeField* codeField() const { return _code; }
    QPushButton* resendButton() const { return _resend; }
    QLabel* timerLabel() const { return _timer; }
    InitDownload* download() const { return _download; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setVerifying(bool verifying);
    void setResending(bool resending);
    void refreshControls();
    void failCheck();

    QString _phone;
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
    InitDownload* _download = nullptr;
    QPointer<SyncProgressDialog> _progressDialog;
};

// The parts both code sheets share: the white bar with the back control, the envelope, the
// title and the line naming the number.
namespace codesheet {
QWidget* buildTopBar(QWidget* sheet);
QWidget* buildHeading(QWidget* parent, const QString& phone);
QLabel* buildFooter(QWidget* parent);
}  // namespace codesheet
