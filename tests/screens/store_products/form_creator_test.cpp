/*
 * Checks the key/value form page on its own, inside a window and inside its bottom sheet, along
 * with the JSON text its rows turn into. Rows pass through the page as FormEntries, an ordered
 * list of pairs. The static collect() trims and filters them without a widget, so those rules are
 * tested from a table, while the sheet test reaches a result through the real save button.
 * Messages are read back from the window that hosts the form, which is why tests that expect one
 * give the form a shown parent window.
 */
#include "components/animated_glass_message.h"
#include "components/custom_modal_bottom_sheet.h"
#include "screens/store_products/form_creator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// Gives the newest message, or a null string when none is shown, so a missing message fails the
// comparison instead of calling last() on an empty list.
QString lastMessageText(QWidget* window) {
    const auto cards = AnimatedGlassMessage::shownIn(window);
    return cards.isEmpty() ? QString() : cards.last()->text();
}

}  // namespace

class FormCreatorTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithTheGivenRowsOrTwoEmptyOnes() {
        DynamicFormPage empty({}, 8);
        QCOMPARE(empty.rowCount(), 2);
        QVERIFY(empty.keyField(0)->text().isEmpty() && empty.valueField(1)->text().isEmpty());

        // The middle row has a key but no value and must still be shown: opening a form filters
        // nothing, unlike collect().
        DynamicFormPage given({{QStringLiteral("رنگ"), QStringLiteral("مشکی")},
                               {QStringLiteral("اندازه"), QString()},
                               {QStringLiteral("جنس"), QStringLiteral("چرم")}},
                              8);
        QCOMPARE(given.rowCount(), 3);
        QCOMPARE(given.keyField(1)->text(), QStringLiteral("اندازه"));
        QCOMPARE(given.valueField(2)->text(), QStringLiteral("چرم"));
        QCOMPARE(given.keyField(0)->maxLength(), 30);
        QCOMPARE(given.valueField(0)->maxLength(), 100);
    }

    void addingStopsAtTheMaximumAndRemovingKeepsOneRow() {
        QWidget window;
        window.resize(900, 700);
        // With no rows given the form opens with two, so the two additions below reach the maximum
        // of 4 exactly and the third is refused.
        auto* form = new DynamicFormPage({}, 4, &window);
        window.show();
        form->addField();
        form->addField();
        QCOMPARE(form->rowCount(), 4);
        form->addField();
        QCOMPARE(form->rowCount(), 4);
        QCOMPARE(lastMessageText(&window), QStringLiteral("امکان افزودن بیش از 4 فرم وجود ندارد"));

        // Marks the second row, so finding its text at index 0 afterwards proves that row 0 went
        // and the rest moved up.
        form->keyField(1)->setText(QStringLiteral("دوم"));
        form->removeField(0);
        QCOMPARE(form->rowCount(), 3);
        QCOMPARE(form->keyField(0)->text(), QStringLiteral("دوم"));
        // Three rows are left here: the first two calls go down to 1 and the third must change
        // nothing.
        form->removeField(0);
        form->removeField(0);
        form->removeField(0);
        QCOMPARE(form->rowCount(), 1);

        // A map larger than the maximum opens whole; only removing is possible then.
        auto* large = new DynamicFormPage({{"a", "1"}, {"b", "2"}, {"c", "3"}}, 2, &window);
        QCOMPARE(large->rowCount(), 3);
        large->addField();
        QCOMPARE(large->rowCount(), 3);
    }

    void collectingTrimsSkipsHalfRowsAndRefusesRepeatedKeys_data() {
        QTest::addColumn<FormEntries>("rows");
        QTest::addColumn<FormEntries>("entries");
        QTest::addColumn<QString>("repeated");
        QTest::newRow("trimmed, in row order")
            << FormEntries{{" رنگ ", " مشکی "}, {"وزن", "2 کیلو"}}
            << FormEntries{{"رنگ", "مشکی"}, {"وزن", "2 کیلو"}} << QString();
        // The first row has a blank value and the second no key, so both drop out. The key they
        // leave behind is free, and the third row with the same key is no repeat.
        QTest::newRow("half-empty rows dropped, not counted for uniqueness")
            << FormEntries{{"رنگ", "   "}, {"", "قرمز"}, {"رنگ", "آبی"}}
            << FormEntries{{"رنگ", "آبی"}} << QString();
        QTest::newRow("repeat after trimming")
            << FormEntries{{"رنگ", "آبی"}, {"  رنگ", "سبز"}} << FormEntries{{"رنگ", "آبی"}}
            << QStringLiteral("رنگ");
        QTest::newRow("case and inner blanks count")
            << FormEntries{{"Size", "L"}, {"size", "M"}, {"Si ze", "S"}}
            << FormEntries{{"Size", "L"}, {"size", "M"}, {"Si ze", "S"}} << QString();
        QTest::newRow("nothing filled")
            << FormEntries{{"", ""}, {" ", " "}} << FormEntries{} << QString();
    }
    void collectingTrimsSkipsHalfRowsAndRefusesRepeatedKeys() {
        QFETCH(FormEntries, rows);
        QFETCH(FormEntries, entries);
        QFETCH(QString, repeated);
        const DynamicFormPage::Collected collected = DynamicFormPage::collect(rows);
        QCOMPARE(collected.repeatedKey, repeated);
        // With a repeated key, what entries holds is left open; the key alone is checked.
        if (repeated.isEmpty()) {
            QCOMPARE(collected.entries, entries);
        }
    }

    void theSheetClosesWithTheRowsOrNothing() {
        QWidget window;
        window.resize(1000, 800);
        window.show();

        // The outer optional tells whether the callback ran, the inner one whether it brought rows
        // or nothing.
        std::optional<std::optional<FormEntries>> got;
        CustomModalBottomSheet* sheet =
            openDynamicFormPage(&window, {{"رنگ", "مشکی"}}, 8, 0.64,
                                [&](std::optional<FormEntries> result) { got = result; });
        QVERIFY(sheet);
        // The panel takes the given share of the window height: 0.64 × 800 = 512.
        QCOMPARE(sheet->panel()->height(), 512);
        auto* form = qobject_cast<DynamicFormPage*>(sheet->view());
        QVERIFY(form);

        // A repeated key keeps the sheet open with a message.
        form->addField();
        form->keyField(1)->setText(QStringLiteral("رنگ"));
        form->valueField(1)->setText(QStringLiteral("سفید"));
        form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QVERIFY(!got.has_value());
        QCOMPARE(lastMessageText(&window),
                 QStringLiteral("کلید 'رنگ' تکراری است. لطفاً کلیدها را یکتا وارد کنید."));

        // Changing the key alone clears the repeat; the value typed before the refusal must still
        // be there in the result.
        form->keyField(1)->setText(QStringLiteral("اندازه"));
        form->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
        QVERIFY(got.has_value() && got->has_value());
        QCOMPARE(**got, (FormEntries{{"رنگ", "مشکی"}, {"اندازه", "سفید"}}));

        // Emptied so that the second sheet's callback can be told from the first one's.
        got.reset();
        sheet = openDynamicFormPage(&window, {}, 4, 0.64,
                                    [&](std::optional<FormEntries> result) { got = result; });
        sheet->closeWith();
        QVERIFY(got.has_value() && !got->has_value());
    }

    void jsonTextKeepsRowOrder() {
        // The keys stand in reverse code-point order, so a conversion that sorts them, as
        // QJsonObject does, would fail here.
        const FormEntries rows{{"وزن", "2"}, {"رنگ", "قرمز \"روشن\""}, {"ابعاد", "10×20"}};
        const QString json = formEntriesToJsonText(rows);
        QCOMPARE(json.left(7), QStringLiteral("{\"وزن\":"));
        QCOMPARE(formEntriesFromJsonText(json), rows);
        QCOMPARE(formEntriesToJsonText({}), QStringLiteral("{}"));

        // Values come back as text: null becomes empty, and the nested object keeps its raw text,
        // where the brace inside a string must not end it.
        QCOMPARE(formEntriesFromJsonText(
                     QStringLiteral(R"({"z":1.5,"a":null,"m":{"x":[1,"}"]},"b":true})")),
                 (FormEntries{{"z", "1.5"}, {"a", ""}, {"m", R"({"x":[1,"}"]})"}, {"b", "true"}}));
        for (const QString& bad :
             {QString(), QStringLiteral("[]"), QStringLiteral("{"), QStringLiteral("\"x\"")}) {
            QVERIFY2(formEntriesFromJsonText(bad).isEmpty(), qPrintable(bad));
        }
    }
};

QTEST_MAIN(FormCreatorTest)
#include "form_creator_test.moc"
