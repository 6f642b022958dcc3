/*
 * Checks that the default invoice text survives a save and a reopening of its sheet. Each data row
 * opens a database in a fresh directory, seeds an older text if the row asks for it, and saves a
 * new text through one sheet. The outcome is then read from the message shown, the stored value
 * and the field of a second sheet.
 */
#include <QLineEdit>
#include <QtTest>

#include "db/db.h"
#include "screens/invoice/printing/update_default_invoice_text.h"
#include "support/recording_messages.h"
#include "support/test_env.h"
#include "db/settings_store.h"

class UpdateDefaultInvoiceTextTest : public QObject {
    Q_OBJECT
private slots:
    // The text is stored as typed (blanks and empty included) and read back when the sheet opens
    // again, with or without a Settings row beforehand.
    void storesTheTextAsTyped_data() {
        QTest::addColumn<bool>("settingsRow");
        QTest::addColumn<QString>("typed");
        QTest::newRow("blanks kept") << true << QStringLiteral("  از خرید شما سپاسگزاریم  ");
        QTest::newRow("empty removes the line") << true << QString();
        QTest::newRow("no Settings row: made") << false << QStringLiteral("با سپاس");
    }
    void storesTheTextAsTyped() {
        QFETCH(bool, settingsRow);
        QFETCH(QString, typed);
        DB& db = DB::instance();
        // The database is one shared instance, so the file of the previous data row is closed
        // before the next is opened.
        db.close();
        QVERIFY(db.open(testenv::freshDir(QStringLiteral("default_invoice_text"))));
        if (settingsRow) {
            QVERIFY(SettingsStore(db).insertDefaultSettings());
            // An older text makes the save a real overwrite, visible even when the new text is
            // empty.
            QVERIFY(SettingsStore(db).updateDefaultInvoiceText(QStringLiteral("قبلی")));
        }
        QStringList shown;
        {
            UpdateDefaultInvoiceText sheet(DB::instance());
            QCOMPARE(sheet.input()->text(), settingsRow ? QStringLiteral("قبلی") : QString());
            RecordingMessages messages;
            messages.onShown = [&](const ShownMessage& message) { shown.append(message.text); };
            sheet.input()->setText(typed);
            sheet.save();
        }
        QCOMPARE(shown, QStringList{QStringLiteral("مقدار پیش فرض فاکتور ویرایش شد")});
        // One row in both cases: an existing row is updated and not doubled, and a missing one is
        // made.
        QCOMPARE(db.selectValue(QStringLiteral("SELECT COUNT(*) FROM Settings")).toInt(), 1);
        // An empty text must come back as a stored value; a result without a value would not
        // compare equal.
        QCOMPARE(SettingsStore(db).getDefaultInvoiceText(), std::optional<QString>(typed));
        UpdateDefaultInvoiceText reopened(DB::instance());
        QCOMPARE(reopened.input()->text(), typed);
    }
};

QTEST_MAIN(UpdateDefaultInvoiceTextTest)
#include "update_default_invoice_text_test.moc"
