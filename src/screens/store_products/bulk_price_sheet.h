#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QLabel;

// The bulk price sheet: the kind of increase, its amount, and the submit button. It checks only
// that an amount was typed; the page reads and checks the amount once the sheet has closed.
class BulkPriceSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 380;

    // What the sheet closes with: {"increaseType": "percentage"|"amount", "text": typed text}.
    explicit BulkPriceSheet(int selectedCount, QWidget* parent = nullptr);

    QString increaseType() const { return _type; }
    void setIncreaseType(const QString& type);
    QLineEdit* amountField() const { return _amount; }
    QPushButton* submitButton() const { return _submit; }
    // Only ASCII digits are kept; with "amount" they are grouped in threes with ",".
    static QString filterAmount(const QString& text, bool grouped);

private:
    void _restyle();
    void _submitPressed();

    QString _type = QStringLiteral("percentage");
    QLineEdit* _amount = nullptr;
    QPushButton* _percentage = nullptr;
    QPushButton* _fixed = nullptr;
    QPushButton* _submit = nullptr;
    QLabel* _icon = nullptr;
};
