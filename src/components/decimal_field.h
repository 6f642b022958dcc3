#pragma once

#include <QLineEdit>
#include <QString>

// A field for an amount with a fraction (kilos of a raw material, a formula's amount). After each
// edit it writes Persian and Arabic-Indic digits as ASCII digits, then keeps only the longest
// beginning of its text that reads "-", digits, one point and digits, so letters and blanks cannot
// be entered; typed in front of the text they empty it. An edit beyond the largest quantity is
// refused with a message: the text before it stays. The value follows every change.
class DecimalField : public QLineEdit {
    Q_OBJECT
public:
    explicit DecimalField(QWidget* parent = nullptr);

    // The amount the text stands for: "", "-", "." and "-." are 0; a text too long for a finite
    // real is infinite (so a later check can tell it from 0).
    double value() const { return readDecimal(text()); }

    // Sets the text an amount starts with: empty for 0 or less, a whole amount without a
    // fraction ("1"), any other in its shortest form ("0.25").
    void setValue(double amount);

    // The longest beginning of `text` matching (^-?\d*\.?\d*), ASCII digits only.
    static QString keepDecimalPrefix(const QString& text);
    static double readDecimal(const QString& text);
    static QString startingText(double amount);
    // Whether the amount `text` stands for is within the largest quantity (either sign).
    static bool isWithinBound(const QString& text);

signals:
    void valueChanged(double value);

private:
    void _onTextEdited(const QString& text);

    QString _withinBound;
};
