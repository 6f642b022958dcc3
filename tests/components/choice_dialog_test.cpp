/*
 * Checks askChoice() and two callers that act on its answer. The first test opens a real message
 * box and answers it from a timer, because the call blocks until the box closes. The second puts
 * prepared answers in a RecordingChoices and checks both the caller's result and the question
 * asked.
 */
#include "components/choice_dialog.h"

#include "models/held_invoice_model.h"
#include "screens/invoice/counter/held_invoices_sheet.h"
#include "screens/setting/settings.h"
#include "support/recording_choices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {

// Once the modal box is up, `act` does what the user would with it.
void whenBoxShows(std::function<void(QMessageBox*)> act) {
    // Must be started before the call that opens the box: that call blocks, and only the box's own
    // event loop lets the timer fire.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Null both when no modal widget is up and when it is something other than a message box;
        // the timer then tries again 10 ms later.
        if (!box) {
            return;
        }
        // Not a plain delete, because this lambda is running from the timer's own signal and would
        // be destroyed with it.
        poll->deleteLater();
        act(box);
    });
    poll->start(10);
}

ChoiceQuestion closeOrPark() {
    ChoiceQuestion question;
    question.title = QStringLiteral("بستن");
    // The place in this list is the answer: cancel is 0, discard is 1 and park is 2.
    question.buttons = {{QStringLiteral("انصراف"), ChoiceQuestion::Role::cancel},
                        {QStringLiteral("حذف بدون ذخیره"), ChoiceQuestion::Role::destructive},
                        {QStringLiteral("تعلیق و پارک فاکتور"), ChoiceQuestion::Role::accept}};
    return question;
}

}  // namespace

class ChoiceDialogTest : public QObject {
    Q_OBJECT
private slots:
    // The box answers with the index of the button clicked, in the order the question lists
    // them, whatever order the style lays them out in; Escape is the cancel button.
    void theBoxAnswersTheButtonChosen_data() {
        QTest::addColumn<QString>("press");
        QTest::addColumn<int>("answer");
        QTest::newRow("cancel") << QStringLiteral("انصراف") << 0;
        QTest::newRow("discard") << QStringLiteral("حذف بدون ذخیره") << 1;
        QTest::newRow("park") << QStringLiteral("تعلیق و پارک فاکتور") << 2;
        // An empty label stands for the Escape key, which must give the cancel button's index.
        QTest::newRow("escape") << QString() << 0;
    }
    void theBoxAnswersTheButtonChosen() {
        QFETCH(QString, press);
        QFETCH(int, answer);
        QWidget window;
        window.show();
        QString direction;
        // Runs while askChoice() is still blocked below, so the reference to direction stays
        // valid.
        whenBoxShows([press, &direction](QMessageBox* box) {
            // Read before the box is answered, since answering closes it.
            direction = box->layoutDirection() == Qt::RightToLeft ? QStringLiteral("rtl")
                                                                  : QStringLiteral("ltr");
            if (press.isEmpty()) {
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton* button : box->buttons()) {
                // Matched by text and not by position, since the box may hold its buttons in
                // another order than the question.
                if (button->text() == press) {
                    button->click();
                }
            }
        });
        QCOMPARE(askChoice(&window, closeOrPark()), answer);
        // Also proves that the box was really shown, as direction is filled only in the callback.
        QCOMPARE(direction, QStringLiteral("rtl"));
    }

    // Deleting a held invoice or zeroing the turn happens only on its own button: a box closed
    // without a choice, or the other button, keeps the invoice and the turn.
    void onlyTheActingButtonActs_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("acts");
        QTest::addColumn<QString>("title");
        // The acting button differs between the two questions: index 1 deletes a held invoice,
        // while index 0 resets the turn. A box closed without a choice gives -1 and must act in
        // neither.
        QTest::newRow("held: delete") << "held" << 1 << true << "حذف فاکتور معلق";
        QTest::newRow("held: cancel") << "held" << 0 << false << "حذف فاکتور معلق";
        QTest::newRow("held: closed") << "held" << -1 << false << "حذف فاکتور معلق";
        QTest::newRow("turn: reset") << "turn" << 0 << true << "ریست شماره نوبت";
        QTest::newRow("turn: cancel") << "turn" << 1 << false << "ریست شماره نوبت";
        QTest::newRow("turn: closed") << "turn" << -1 << false << "ریست شماره نوبت";
    }
    void onlyTheActingButtonActs() {
        QFETCH(QString, kind);
        QFETCH(int, answer);
        QFETCH(bool, acts);
        QFETCH(QString, title);
        RecordingChoices choices;
        // Queued before the question is asked, so that the answer is ready when the call needs it.
        choices.answers.enqueue(answer);
        QWidget window;
        bool acted = false;
        if (kind == QLatin1String("held")) {
            HeldInvoiceData record;
            record.title = QStringLiteral("میز ۴");
            acted = HeldInvoicesSheet::askDelete(&window, record, QString());
        } else {
            acted = Settings::defaultPorts().confirmResetTurn(&window);
        }
        QCOMPARE(acted, acts);
        // Exactly one question for each call; checking the size first also keeps first() from
        // running on an empty list.
        QCOMPARE(choices.asked.size(), 1);
        QCOMPARE(choices.asked.first().title, title);
    }
};

QTEST_MAIN(ChoiceDialogTest)
#include "choice_dialog_test.moc"
