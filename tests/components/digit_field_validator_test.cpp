/*
 * Sends digits key by key into three kinds of line edit and compares the text each one then shows
 * with its ASCII form. A data row holds the field kind as an int, the characters to type and the
 * text expected. makeField builds a fresh field for the row and typeText sends the keys, so the
 * field's validation and formatting act on one character at a time, as they do for a user.
 */
#include "components/decimal_field.h"
#include "components/digit_field_validator.h"
#include "components/thousands_separator_input_formatter.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

// Digits typed in Persian or Arabic-Indic form, as a shop owner's keyboard gives them, must land
// in every kind of number field as they would in ASCII.
class DigitFieldValidatorTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsTakeEveryFormOfDigit_data();
    void fieldsTakeEveryFormOfDigit();
};

namespace {

enum class Field { Phone, GroupedAmount, Decimal };

std::unique_ptr<QLineEdit> makeField(Field kind) {
    if (kind == Field::Decimal) {
        return std::make_unique<DecimalField>();
    }
    auto field = std::make_unique<QLineEdit>();
    if (kind == Field::Phone) {
        // The field is the validator's parent and deletes it, so the caller has just the
        // unique_ptr to look after.
        field->setValidator(new DigitFieldValidator(
            QRegularExpression(QStringLiteral("[0-9]{0,11}")), field.get()));
    } else {
        // The pattern admits commas because grouping puts them into the text being edited: with
        // "1,250" shown, the next 0 is checked together with the comma already there.
        field->setValidator(
            new DigitFieldValidator(QRegularExpression(QStringLiteral("[0-9,]*")), field.get()));
        ThousandsSeparatorInputFormatter::attach(field.get());
    }
    return field;
}

// One key per character with the character as its text: what a Persian keyboard layout sends.
void typeText(QWidget* widget, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

}  // namespace

void DigitFieldValidatorTest::fieldsTakeEveryFormOfDigit_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("phone, Persian")
        << int(Field::Phone) << QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹") << QStringLiteral("09123456789");
    QTest::newRow("phone, Arabic-Indic")
        << int(Field::Phone) << QStringLiteral("٠٩١٢") << QStringLiteral("0912");
    QTest::newRow("phone, mixed, letters refused")
        << int(Field::Phone) << QStringLiteral("0۹a١2") << QStringLiteral("0912");
    // Twelve digits are typed and the pattern holds eleven, so the last ۹ is refused and the first
    // eleven stay.
    QTest::newRow("phone, length still bounded")
        << int(Field::Phone) << QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹۹") << QStringLiteral("09123456789");
    QTest::newRow("amount, Persian, grouped")
        << int(Field::GroupedAmount) << QStringLiteral("۱۲۵۰۰۰۰") << QStringLiteral("1,250,000");
    QTest::newRow("amount, Arabic-Indic, grouped")
        << int(Field::GroupedAmount) << QStringLiteral("٤٥٠٠") << QStringLiteral("4,500");
    QTest::newRow("decimal, Persian")
        << int(Field::Decimal) << QStringLiteral("۱.۲۵") << QStringLiteral("1.25");
    QTest::newRow("decimal, Arabic-Indic")
        << int(Field::Decimal) << QStringLiteral("٣٠") << QStringLiteral("30");
}

void DigitFieldValidatorTest::fieldsTakeEveryFormOfDigit() {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const std::unique_ptr<QLineEdit> field = makeField(Field(kind));
    field->show();
    field->setFocus();
    typeText(field.get(), typed);
    QCOMPARE(field->text(), shown);
}

QTEST_MAIN(DigitFieldValidatorTest)
#include "digit_field_validator_test.moc"
