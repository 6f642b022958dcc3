#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class BusyIndicator;
class OtpCodeField;
class QLabel;
class QStackedWidget;

// The sheet that asks for the four-digit code the server sent by SMS before a device setting
// changes: each time the fourth digit is typed, `onCode` runs with the code.
class PinCodeSheet : public QWidget {
    Q_OBJECT
public:
    explicit PinCodeSheet(std::function<void(const QString& code)> onCode,
                          QWidget* parent = nullptr);

    OtpCodeField* codeField() const { return _field; }
    void setBusy(bool busy);
    bool isBusy() const { return _busy; }

private:
    std::function<void(const QString&)> _onCode;
    OtpCodeField* _field = nullptr;
    QStackedWidget* _bottom = nullptr;
    bool _busy = false;
};
