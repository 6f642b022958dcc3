#pragma once

#include <QLineEdit>
#include <QString>

// A field for an amount with a fraction (kilos of a raw material, a formula's amount): a line edit
// with the number entry of a weight (to the millionth, within the largest quantity), so Persian and
// Arabic-Indic digits are read, and letters, signs and figures beyond the bound are refused as
// typed with a message. The value follows every change.
class DecimalField : public QLineEdit {
    Q_OBJECT
public:
    explicit DecimalField(QWidget* parent = nullptr);

    // The amount the text stands for; 0 while nothing (or only "12." on its way) is typed.
    double value() const { return readDecimal(text()); }

    // Sets the text an amount starts with: empty for 0 or less, a whole amount without a
    // fraction ("1"), any other in its shortest form ("0.25").
    void setValue(double amount);

    static double readDecimal(const QString& text);
    static QString startingText(double amount);

signals:
    void valueChanged(double value);
};
