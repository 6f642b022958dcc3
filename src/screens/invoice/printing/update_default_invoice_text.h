#pragma once

#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

// Edits the closing line printed under every invoice of this device (Settings'
// defaultInvoiceText). The text is stored exactly as typed; an empty text removes the line.
class UpdateDefaultInvoiceText : public QWidget {
    Q_OBJECT
public:
    explicit UpdateDefaultInvoiceText(QWidget* parent = nullptr);

    QLineEdit* input() const { return _input; }
    // The button: stores the text, confirms and closes; a failed save keeps the sheet open.
    void save();

    // Tests see the confirmation here instead of the pop-up.
    void setNotify(std::function<void(const QString& text, int seconds)> notify) {
        _notify = std::move(notify);
    }

private:
    QLineEdit* _input = nullptr;
    QPushButton* _button = nullptr;
    std::function<void(const QString& text, int seconds)> _notify;
};
