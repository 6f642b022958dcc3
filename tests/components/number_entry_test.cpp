/*
 * Tests number entry on line edits at two moments: while text goes in, and when an action reads
 * it. The field tests mostly get a field with its rule from makeField, feed it by keys, by insert
 * (a paste) or by setText (the program), then compare the text, the value read and the message
 * cards under the window. The later tests follow one state through these steps: a refused edit or
 * a replaced text puts a hold on the field, require then gives no value, and an accepted edit or a
 * release ends it.
 */
#include "components/animated_glass_message.h"
#include "components/decimal_field.h"
#include "components/number_entry.h"
#include "support/typing.h"

#include <QLineEdit>
#include <QtTest>

#include <memory>

// The one number entry behind every field that takes a count, a weight, an amount, a percent or a
// code: digits typed in Persian or Arabic-Indic form land as ASCII digits; letters, signs, extra
// decimals and figures beyond the field's bound are refused as they are typed (the text before
// stays, a message says why); and the action's reader refuses what does not read.
class NumberEntryTest : public QObject {
    Q_OBJECT
private slots:
    void fieldsTakeEveryFormOfDigit_data();
    void fieldsTakeEveryFormOfDigit();
    void pastesAreReadOrRefused_data();
    void pastesAreReadOrRefused();
    void actionReaderRefusesWhatDoesNotRead_data();
    void actionReaderRefusesWhatDoesNotRead();
    void readQuantityNeverWrapsOrGuesses_data();
    void readQuantityNeverWrapsOrGuesses();
    void decimalFieldStartsAndFollows();
    void refusedEditBlocksTheActionUntilTheNextEdit_data();
    void refusedEditBlocksTheActionUntilTheNextEdit();
    void programTextKeepsTheHold_data();
    void programTextKeepsTheHold();
};

namespace {

// The data tables carry a kind as int, which needs no meta-type declaration, and the tests cast it
// back for makeField.
enum class Field { Phone, GroupedAmount, Decimal, Percent, Count, PriceChange, Rial };

// Returns the field with its rule in place and no parent. A test that puts it in a window must
// release the pointer first, or both the pointer and the window would delete it.
std::unique_ptr<QLineEdit> makeField(Field kind) {
    if (kind == Field::Decimal) {
        // Nothing is attached here because a DecimalField brings its own entry, which
        // NumberEntry::of finds later.
        return std::make_unique<DecimalField>();
    }
    auto field = std::make_unique<QLineEdit>();
    switch (kind) {
        case Field::Phone:
            NumberEntry::attach(field.get(), numberentry::phone());
            break;
        case Field::GroupedAmount:
            NumberEntry::attach(field.get(), numberentry::toman());
            break;
        case Field::Percent:
            NumberEntry::attach(field.get(), numberentry::percent());
            break;
        case Field::PriceChange:
            NumberEntry::attach(field.get(), numberentry::priceChangePercent());
            break;
        case Field::Rial:
            NumberEntry::attach(field.get(), numberentry::rial());
            break;
        // Count arrives here too. A kind added to the enum needs its own case, or it would be
        // tested under the count rule.
        default:
            NumberEntry::attach(field.get(), numberentry::count());
            break;
    }
    return field;
}

}  // namespace

void NumberEntryTest::fieldsTakeEveryFormOfDigit_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    QTest::newRow("phone, Persian")
        << int(Field::Phone) << QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹") << QStringLiteral("09123456789");
    QTest::newRow("phone, Arabic-Indic")
        << int(Field::Phone) << QStringLiteral("٠٩١٢") << QStringLiteral("0912");
    // Only the refused key is lost: 0, ۹ and ١ become 0, 9 and 1, the letter is dropped, and the 2
    // after it still lands.
    QTest::newRow("phone, mixed, letters refused")
        << int(Field::Phone) << QStringLiteral("0۹a١2") << QStringLiteral("0912");
    // Twelve digits are typed; the twelfth is dropped and the first eleven stay.
    QTest::newRow("phone, length still bounded")
        << int(Field::Phone) << QStringLiteral("۰۹۱۲۳۴۵۶۷۸۹۹") << QStringLiteral("09123456789");
    QTest::newRow("amount, Persian, grouped")
        << int(Field::GroupedAmount) << QStringLiteral("۱۲۵۰۰۰۰") << QStringLiteral("1,250,000");
    QTest::newRow("amount, Arabic-Indic, grouped")
        << int(Field::GroupedAmount) << QStringLiteral("٤٥٠٠") << QStringLiteral("4,500");
    QTest::newRow("amount, a sign refused")
        << int(Field::GroupedAmount) << QStringLiteral("-5") << QStringLiteral("5");
    QTest::newRow("decimal, Persian")
        << int(Field::Decimal) << QStringLiteral("۱.۲۵") << QStringLiteral("1.25");
    QTest::newRow("decimal, Arabic-Indic")
        << int(Field::Decimal) << QStringLiteral("٣٠") << QStringLiteral("30");
    QTest::newRow("decimal, Arabic decimal point")
        << int(Field::Decimal) << QStringLiteral("۰٫۷") << QStringLiteral("0.7");
    // Seven decimals are typed and the first six stay, cut rather than rounded: the 8 does not
    // change the 7 before it.
    QTest::newRow("decimal, a seventh decimal refused")
        << int(Field::Decimal) << QStringLiteral("1.2345678") << QStringLiteral("1.234567");
    QTest::newRow("decimal, letters refused")
        << int(Field::Decimal) << QStringLiteral("2kg") << QStringLiteral("2");
    // 1, 10 and 100 are accepted in turn; the 5 would make 1005, above 100, so it is refused.
    QTest::newRow("percent, at most 100")
        << int(Field::Percent) << QStringLiteral("1005") << QStringLiteral("100");
    // The digits after a refused point are its fraction, not more of the whole number.
    QTest::newRow("count, no point, nor the fraction after it")
        << int(Field::Count) << QStringLiteral("3.5") << QStringLiteral("3");
    QTest::newRow("count, Persian point and fraction refused")
        << int(Field::Count) << QStringLiteral("۱۲٫۵۰") << QStringLiteral("12");
    QTest::newRow("percent, whole only")
        << int(Field::Percent) << QStringLiteral("12.5") << QStringLiteral("12");
    QTest::newRow("price change percent, whole only")
        << int(Field::PriceChange) << QStringLiteral("50.5") << QStringLiteral("50");
}

void NumberEntryTest::fieldsTakeEveryFormOfDigit() {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    const std::unique_ptr<QLineEdit> field = makeField(Field(kind));
    field->show();
    field->setFocus();
    typeText(field.get(), typed);
    QCOMPARE(field->text(), shown);
}

// A paste is taken or refused as a whole, where typing loses only the refused keys. An empty told
// means that no message may appear.
void NumberEntryTest::pastesAreReadOrRefused_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<QString>("told");

    const QString beyondToman = QStringLiteral(
        "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد");
    const QString beyondQuantity =
        QStringLiteral("مقدار نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰ باشد");
    QTest::newRow("blanks dropped") << int(Field::Count) << QString() << QStringLiteral(" 1 2 3 ")
                                    << QStringLiteral("123") << QString();
    QTest::newRow("20 nines into an amount")
        << int(Field::GroupedAmount) << QStringLiteral("25")
        << QStringLiteral("99999999999999999999") << QStringLiteral("25") << beyondToman;
    // The payroll keeps rial, and its bound says so.
    QTest::newRow("20 nines into a rial amount")
        << int(Field::Rial) << QStringLiteral("25") << QStringLiteral("99999999999999999999")
        << QStringLiteral("25")
        << QStringLiteral(
               "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ ریال باشد");
    // The bound itself is allowed: 10^12 passes and is grouped.
    QTest::newRow("the largest amount")
        << int(Field::GroupedAmount) << QString() << QStringLiteral("1000000000000")
        << QStringLiteral("1,000,000,000,000") << QString();
    QTest::newRow("20 nines into a weight")
        << int(Field::Decimal) << QStringLiteral("12") << QStringLiteral("99999999999999999999")
        << QStringLiteral("12") << beyondQuantity;
    // Half a unit above 1,000,000 is already too much, so the fraction counts against the bound.
    QTest::newRow("a fraction beyond")
        << int(Field::Decimal) << QString() << QStringLiteral("1000000.5") << QString()
        << beyondQuantity;
    // 400 nines overflow a double, whose range ends near 1.8 x 10^308; the message must still be
    // the one about the bound.
    QTest::newRow("hundreds of digits")
        << int(Field::Decimal) << QString() << QString(400, QLatin1Char('9')) << QString()
        << beyondQuantity;
    QTest::newRow("letters into a count")
        << int(Field::Count) << QStringLiteral("4") << QStringLiteral("abc") << QStringLiteral("4")
        << QStringLiteral("فقط رقم وارد کنید");
    // The field stays empty: the first 11 digits are not kept from a number that is too long.
    QTest::newRow("a 26-digit telephone")
        << int(Field::Phone) << QString() << QStringLiteral("02112345678901234567890123")
        << QString() << QStringLiteral("حداکثر ۱۱ رقم مجاز است");
}

void NumberEntryTest::pastesAreReadOrRefused() {
    QFETCH(int, kind);
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);
    QFETCH(QString, told);
    QWidget window;
    window.resize(600, 400);
    std::unique_ptr<QLineEdit> owned = makeField(Field(kind));
    // Ownership passes to the window through setParent, so the smart pointer has to let go here.
    QLineEdit* field = owned.release();
    field->setParent(&window);
    field->setText(before);
    window.show();
    // insert works at the cursor, so the paste goes after the existing text: nines pasted into
    // "25" would follow the 5.
    field->setCursorPosition(int(before.size()));
    field->insert(pasted);
    QCOMPARE(field->text(), kept);
    // Gives a message queued on the event loop the chance to become a card before the cards are
    // counted.
    QCoreApplication::processEvents();
    const auto messages = window.findChildren<AnimatedGlassMessage*>();
    QCOMPARE(messages.size(), told.isEmpty() ? 0 : 1);
    if (!told.isEmpty()) {
        QCOMPARE(messages.first()->text(), told);
    }
}

// These texts are set by the program, so they can be ones the action must refuse, such as nothing
// or a lone zero.
void NumberEntryTest::actionReaderRefusesWhatDoesNotRead_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");
    QTest::newRow("empty count") << int(Field::Count) << QString() << false << 0.0;
    QTest::newRow("zero count") << int(Field::Count) << QStringLiteral("0") << false << 0.0;
    QTest::newRow("count") << int(Field::Count) << QStringLiteral("7") << true << 7.0;
    // The action wants a finished figure, so "2." is refused here, while readQuantity below takes
    // "5." as 5.
    QTest::newRow("unfinished weight")
        << int(Field::Decimal) << QStringLiteral("2.") << false << 0.0;
    QTest::newRow("grouped amount")
        << int(Field::GroupedAmount) << QStringLiteral("12,500") << true << 12500.0;
}

void NumberEntryTest::actionReaderRefusesWhatDoesNotRead() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(double, value);
    QWidget window;
    std::unique_ptr<QLineEdit> owned = makeField(Field(kind));
    QLineEdit* field = owned.release();
    field->setParent(&window);
    if (kind == int(Field::Decimal)) {
        // QLineEdit::setText is not virtual, so a call through the base pointer would bypass a
        // setText declared by DecimalField; the cast keeps the call on the field's own type.
        static_cast<DecimalField*>(field)->setText(text);
        // The rule is changed after the text is in, so require judges a text that was already
        // there by the weight rule.
        NumberEntry::of(field)->setRule(numberentry::weight());
    } else {
        field->setText(text);
    }
    window.show();
    const std::optional<double> got = NumberEntry::require(field);
    QCOMPARE(got.has_value(), read);
    if (read) {
        QCOMPARE(*got, value);
    }
    // A refusal shows exactly one card and a successful read shows none. No events are processed
    // first, so the card must be made inside require itself.
    QCOMPARE(window.findChildren<AnimatedGlassMessage*>().size(), read ? 0 : 1);
}

// readQuantity works on a bare text with no field and no message: what it cannot read comes back
// as nullopt.
void NumberEntryTest::readQuantityNeverWrapsOrGuesses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("read");
    QTest::addColumn<double>("value");
    QTest::newRow("Persian weight") << QStringLiteral("۰.۷") << true << 0.7;
    QTest::newRow("on its way") << QStringLiteral("5.") << true << 5.0;
    // The sign is read, not dropped, so a caller sees -2 and not 2.
    QTest::newRow("sign kept") << QStringLiteral("-2") << true << -2.0;
    QTest::newRow("letters") << QStringLiteral("abc") << false << 0.0;
    // The figure is near 10^20, beyond even an unsigned 64-bit integer (about 1.8 x 10^19); it
    // must give no value rather than a wrapped one.
    QTest::newRow("20 nines") << QStringLiteral("99999999999999999999") << false << 0.0;
    // One above the largest quantity, 1,000,000.
    QTest::newRow("beyond the largest quantity") << QStringLiteral("1000001") << false << 0.0;
    QTest::newRow("empty") << QString() << false << 0.0;
}

void NumberEntryTest::readQuantityNeverWrapsOrGuesses() {
    QFETCH(QString, text);
    QFETCH(bool, read);
    QFETCH(double, value);
    const std::optional<double> got = numberentry::readQuantity(text);
    QCOMPARE(got.has_value(), read);
    if (read) {
        // QCOMPARE allows doubles a small relative difference, so 0.7 need not match to the last
        // bit.
        QCOMPARE(*got, value);
    }
}

void NumberEntryTest::decimalFieldStartsAndFollows() {
    QCOMPARE(DecimalField::startingText(1.0), QStringLiteral("1"));
    QCOMPARE(DecimalField::startingText(0.25), QStringLiteral("0.25"));
    // Zero and negative amounts start the field empty, so there is no figure to clear before
    // typing.
    QCOMPARE(DecimalField::startingText(0.0), QString());
    QCOMPARE(DecimalField::startingText(-2.0), QString());
    DecimalField field;
    QList<double> values;
    connect(&field, &DecimalField::valueChanged, this, [&](double v) { values.append(v); });
    field.show();
    field.setFocus();
    // The Persian zero lands as 0 and the x is refused, so the text stops at "0.5" and the last
    // value announced is still 0.5.
    typeText(&field, QStringLiteral("۰.5x"));
    QCOMPARE(field.text(), QStringLiteral("0.5"));
    QCOMPARE(field.value(), 0.5);
    QCOMPARE(values.last(), 0.5);
}

// A refused key or paste leaves the text before it, which reads as a valid figure the person did
// not mean ("1000" of a typed 10^20): the action is refused with the key's message until the
// person's next accepted edit, or another record taking the field.
void NumberEntryTest::refusedEditBlocksTheActionUntilTheNextEdit_data() {
    // A row's typed keys go in first and its paste, if it has one, follows. The last column is the
    // value require gives once the refusal has ended.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("told");
    // What ends the refusal: "backspace", "type:<keys>" or "load:<text>" (another record's
    // value put in the field).
    QTest::addColumn<QString>("then");
    QTest::addColumn<double>("after");

    // 1, 10, 100 and 1000 are accepted; the next zero would make 10000, above 1,000, and each
    // later zero fails the same way. Backspace on "1000" then leaves 100.
    QTest::newRow("10^20 typed into a price-change percent, then Backspace")
        << int(Field::PriceChange) << QStringLiteral("100000000000000000000") << QString()
        << QStringLiteral("1000")
        << QStringLiteral("مقدار نمی‌تواند بیشتر از ۱,۰۰۰ باشد")
        << QStringLiteral("backspace") << 100.0;
    // The refused paste leaves "25", and the 0 typed at its end makes 250.
    QTest::newRow("20 nines pasted into an amount, then a digit typed")
        << int(Field::GroupedAmount) << QStringLiteral("25")
        << QStringLiteral("99999999999999999999") << QStringLiteral("25")
        << QStringLiteral(
               "مبلغ نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰,۰۰۰,۰۰۰ تومان باشد")
        << QStringLiteral("type:0") << 250.0;
    QTest::newRow("a letter typed into a count, then another record's count is shown")
        << int(Field::Count) << QStringLiteral("4a") << QString() << QStringLiteral("4")
        << QStringLiteral("فقط رقم وارد کنید") << QStringLiteral("load:6") << 6.0;
    // Both x and - are refused, so the second refusal must not cancel the first. The Persian 5
    // then lands after "12" and gives 125.
    QTest::newRow("a second refused key keeps the refusal, then Persian digits typed")
        << int(Field::Decimal) << QStringLiteral("12x-") << QString() << QStringLiteral("12")
        << QStringLiteral("فقط رقم وارد کنید") << QStringLiteral("type:۵") << 125.0;
}

void NumberEntryTest::refusedEditBlocksTheActionUntilTheNextEdit() {
    QFETCH(int, kind);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, shown);
    QFETCH(QString, told);
    QFETCH(QString, then);
    QFETCH(double, after);
    QWidget window;
    window.resize(600, 400);
    std::unique_ptr<QLineEdit> owned = makeField(Field(kind));
    QLineEdit* field = owned.release();
    field->setParent(&window);
    window.show();
    field->setFocus();
    typeText(field, typed);
    if (!pasted.isEmpty()) {
        field->insert(pasted);
    }
    QCOMPARE(field->text(), shown);
    QVERIFY(NumberEntry::isRefused(field));
    // The text left in the field would read as a number, yet value gives none while the refusal
    // stands.
    QVERIFY(!NumberEntry::value(field));
    // Removes the cards made while typing and pasting, so that those found below come from the
    // action's own attempts.
    qDeleteAll(window.findChildren<AnimatedGlassMessage*>());

    // The action is refused, more than once, with the refused key's message.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVERIFY(!NumberEntry::require(field));
        QVERIFY(!NumberEntry::requireWhole(field, 0));
        QCoreApplication::processEvents();
        const auto messages = window.findChildren<AnimatedGlassMessage*>();
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages.last()->text(), told);
        // Refusing the action leaves the text as it was, for the person to correct.
        QCOMPARE(field->text(), shown);
    }

    if (then == QLatin1String("backspace")) {
        field->setFocus();
        // Puts the cursor at the end with nothing selected, so Backspace takes one digit and not
        // the whole text.
        field->end(false);
        QTest::keyClick(field, Qt::Key_Backspace);
    } else if (then.startsWith(QLatin1String("type:"))) {
        field->setFocus();
        field->end(false);
        typeText(field, then.mid(5));
    } else {
        // Both "type:" and "load:" are five characters long, so mid(5) gives what follows. Setting
        // the text does not end the refusal; only the release after it does.
        field->setText(then.mid(5));
        QVERIFY(NumberEntry::isRefused(field));
        NumberEntry::release(field);
    }
    QVERIFY(!NumberEntry::isRefused(field));
    const std::optional<double> got = NumberEntry::require(field);
    QVERIFY(got.has_value());
    QCOMPARE(*got, after);
}

// The form putting its own text in place of what was typed (the bound, the stock, "0") holds the
// action like a refused key, and so does a refused key followed by the form's text: only the
// person's next edit ends it. A text the program sets that the rule refuses (a stored "12.0" in a
// count) is none of the person's: it holds nothing.
void NumberEntryTest::programTextKeepsTheHold_data() {
    // An empty typed means that no key is pressed before the program acts.
    QTest::addColumn<QString>("typed");
    // "replace:<text>" (the form replaces what was typed), "set:<text>" (the form sets a text
    // after a refused key) or "load:<text>" (the form loads a text the rule refuses).
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("told");

    QTest::newRow("a cash part above the total replaced by 0")
        << QStringLiteral("5000") << QStringLiteral("replace:0") << true
        << QStringLiteral("مبلغ بیش از جمع فاکتور است");
    // The message is deliberately the same as in the row above: replace is given it by the test,
    // and the field has only to repeat it.
    QTest::newRow("a count above the stock replaced by the stock")
        << QStringLiteral("99") << QStringLiteral("replace:40") << true
        << QStringLiteral("مبلغ بیش از جمع فاکتور است");
    // Six nines make 999,999, which is within the bound; the seventh would make 9,999,999 and is
    // refused, as are those after it.
    QTest::newRow("20 nines refused at the 7th, then the field set to the stock")
        << QStringLiteral("99999999999999999999") << QStringLiteral("set:40") << true
        << QStringLiteral(
               "مقدار نمی‌تواند بیشتر از ۱,۰۰۰,۰۰۰ باشد");
    // Nothing follows the colon, so the field is emptied; the hold must survive even with no text
    // left.
    QTest::newRow("a letter refused, then the field emptied by the form")
        << QStringLiteral("4a") << QStringLiteral("set:") << true
        << QStringLiteral("فقط رقم وارد کنید");
    // The count rule would refuse 12.5 from the keyboard, but here it stays in the field unchanged
    // and no hold begins.
    QTest::newRow("a stored fraction loaded into a count holds nothing")
        << QString() << QStringLiteral("load:12.5") << false << QString();
}

void NumberEntryTest::programTextKeepsTheHold() {
    QFETCH(QString, typed);
    QFETCH(QString, program);
    QFETCH(bool, held);
    QFETCH(QString, told);
    QWidget window;
    window.resize(600, 400);
    auto* field = new QLineEdit(&window);
    NumberEntry::attach(field, numberentry::count());
    window.show();
    field->setFocus();
    typeText(field, typed);
    // Takes everything after the first colon, whatever the length of the word before it:
    // "replace:40" gives "40" and "set:" gives an empty text.
    const QString text = program.section(QLatin1Char(':'), 1);
    if (program.startsWith(QLatin1String("replace:"))) {
        // What was typed, 5000 or 99, is a valid count, so the hold checked below can come only
        // from replace.
        QVERIFY(!NumberEntry::isRefused(field));
        NumberEntry::replace(field, text, told);
    } else {
        field->setText(text);
    }
    QCOMPARE(field->text(), text);
    QCOMPARE(NumberEntry::isRefused(field), held);
    if (!held) {
        return;
    }
    // The program's further texts keep it (a refresh writes the counted figure again).
    field->setText(QStringLiteral("3"));
    QVERIFY(NumberEntry::isRefused(field));
    // Clears earlier cards, so the message checked below is the one require shows.
    qDeleteAll(window.findChildren<AnimatedGlassMessage*>());
    QVERIFY(!NumberEntry::require(field));
    // The window-wide question must find the held field among the window's children.
    QVERIFY(NumberEntry::anyRefused(&window));
    QCoreApplication::processEvents();
    const auto messages = window.findChildren<AnimatedGlassMessage*>();
    QVERIFY(!messages.isEmpty());
    QCOMPARE(messages.last()->text(), told);

    field->setFocus();
    field->end(false);
    // The program's "3" is still in the field, so the typed 2 makes 32. This accepted key ends the
    // hold, and require gives the whole figure, including the digit the program wrote.
    typeText(field, QStringLiteral("2"));
    QVERIFY(!NumberEntry::isRefused(field));
    QCOMPARE(NumberEntry::require(field), std::optional<double>(32.0));
}

QTEST_MAIN(NumberEntryTest)
#include "number_entry_test.moc"
