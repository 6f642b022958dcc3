/*
 * Drives the payment confirmation sheet inside a real window and checks what it hands back when it
 * closes. The fixture opens the sheet and keeps its closing value, while each test acts through
 * the sheet or through the details form stacked on top of it. Form values reach the sheet on
 * showData(), and the sheet passes them on in the "form" entry of its result map once confirm()
 * runs.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "components/custom_modal_bottom_sheet.h"
#include "screens/invoice/detail/approve_store_invoice_payment.h"
#include "screens/store_products/form_creator.h"

// The debt-payment confirmation: its details come from the properties form (at most four rows)
// and it closes with them, recorded or not.
namespace {

struct Fixture {
    QWidget window;
    ApproveStoreInvoicePayment* sheet = nullptr;
    // Stays empty until the closing callback runs, so a test can tell "not closed yet" from
    // "closed without a value".
    std::optional<QVariant> result;

    Fixture() {
        window.resize(1000, 800);
        window.show();
        sheet = new ApproveStoreInvoicePayment;
        // The callback captures this, so the fixture has to stay at one address while the sheet is
        // open.
        customModalBottomSheet(&window, sheet, [this](const QVariant& r) { result = r; });
    }
    // Closes whatever a test left open while window and result still exist, since the closing
    // callback writes to result.
    ~Fixture() {
        for (CustomModalBottomSheet* s : CustomModalBottomSheet::openSheets(&window)) {
            s->closeWith();
        }
    }
    // The form opens as the topmost sheet, hence last(); the cast gives null if another view is
    // there.
    DynamicFormPage* openForm() {
        sheet->openDetailsForm();
        return qobject_cast<DynamicFormPage*>(
            CustomModalBottomSheet::openSheets(&window).last()->view());
    }
};

}  // namespace

class ApproveStoreInvoicePaymentTest : public QObject {
    Q_OBJECT
private slots:
    void confirmWithoutDetails() {
        Fixture f;
        QVERIFY(f.sheet->findChild<QLabel*>(QStringLiteral("noDetails")));
        f.sheet->confirm();
        QVERIFY(f.result);
        const QVariantMap map = f.result->toMap();
        QCOMPARE(map.value("approve"), QVariant(true));
        QVERIFY(ApproveStoreInvoicePayment::formFromVariant(map.value("form")).isEmpty());
    }

    // Saving replaces every detail; a half-filled row is dropped; dismissing keeps what was there.
    void detailsFollowTheForm() {
        Fixture f;
        DynamicFormPage* form = f.openForm();
        QVERIFY(form);
        // A payment's details, not a product's properties: no colour or new-property hints.
        for (const QString& shown :
             {form->keyField(0)->placeholderText(), form->valueField(0)->placeholderText()}) {
            QVERIFY2(
                !shown.contains(QStringLiteral("رنگ")) && !shown.contains(QStringLiteral("مشکی")),
                qPrintable(shown));
        }
        for (QPushButton* button : form->findChildren<QPushButton*>()) {
            QVERIFY(!button->text().contains(QStringLiteral("ویژگی")));
        }
        // The spaces around the key are trimmed on saving: the expected detail below has the bare
        // word.
        form->keyField(0)->setText(QStringLiteral(" رسید "));
        form->valueField(0)->setText(QStringLiteral("88"));
        // Row 1 gets a key but no value, which makes it the half-filled row that saving drops.
        form->keyField(1)->setText(QStringLiteral("بانک"));
        form->showData();
        QCOMPARE(f.sheet->form(), (ApproveStoreInvoicePayment::Details{{"رسید", "88"}}));

        form = f.openForm();
        QCOMPARE(form->rowCount(), 1);
        QCOMPARE(form->keyField(0)->text(), QStringLiteral("رسید"));
        // One row plus five additions would make six; the form stops at four.
        for (int i = 0; i < 5; ++i) {
            form->addField();
        }
        QCOMPARE(form->rowCount(), 4);
        CustomModalBottomSheet::openSheets(&f.window).last()->closeWith();
        QCOMPARE(f.sheet->form().size(), 1);

        form = f.openForm();
        form->keyField(0)->setText(QStringLiteral("کارت"));
        form->valueField(0)->setText(QStringLiteral("6037"));
        form->showData();
        QCOMPARE(f.sheet->form(), (ApproveStoreInvoicePayment::Details{{"کارت", "6037"}}));
        f.sheet->confirm();
        QCOMPARE(ApproveStoreInvoicePayment::formFromVariant(f.result->toMap().value("form")),
                 (ApproveStoreInvoicePayment::Details{{"کارت", "6037"}}));
    }

    void dismissedGivesNothing() {
        Fixture f;
        CustomModalBottomSheet::openSheets(&f.window).last()->closeWith();
        QVERIFY(f.result);
        // The callback did run, but with an invalid QVariant, which callers can tell from a
        // confirmed map.
        QVERIFY(!f.result->isValid());
    }
};

QTEST_MAIN(ApproveStoreInvoicePaymentTest)
#include "approve_store_invoice_payment_test.moc"
