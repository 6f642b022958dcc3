#pragma once

#include "util/number_entry_rule.h"

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QLabel;

// The bulk price sheet: the kind of increase, its amount (a number entry under the kind's rule),
// and the submit button. The page checks that every raised price fits once the sheet has closed.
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
    // The field's rule for a kind: a toman amount for "amount", a price-change percent otherwise.
    static numberentry::Rule ruleOf(const QString& increaseType);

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
