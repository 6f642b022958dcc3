/*
 * Drives a real confetti dialog with simulated clicks and keys, and checks the leaf model it draws
 * from. The dialog tests open it over a 1000x700 window and collect what the callback delivers in
 * an Answer. The leaf tests show nothing: they read the leaves of a constructed dialog, or advance
 * a bare list frame by frame.
 */
#include "components/lottery_confetti_dialog.h"

#include <QPushButton>
#include <QtTest>

namespace {
// The count tells an answer of nullopt from no answer at all, since value is empty in both cases,
// and it catches a callback that runs twice.
struct Answer {
    int calls = 0;
    std::optional<QVariantMap> value;
};
}  // namespace

class LotteryConfettiDialogTest : public QObject {
    Q_OBJECT
private slots:
    void closingValues_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<bool>("approved");
        QTest::newRow("apply") << "apply" << true << true;
        QTest::newRow("cancel") << "cancel" << true << false;
        QTest::newRow("click outside") << "outside" << false << false;
        QTest::newRow("escape") << "escape" << false << false;
    }
    void closingValues() {
        QFETCH(QString, action);
        QFETCH(bool, hasValue);
        QFETCH(bool, approved);
        QWidget window;
        window.resize(1000, 700);
        window.show();
        Answer answer;
        // QPointer turns null when the dialog is destroyed, which the last check of this test
        // waits for.
        QPointer<LotteryConfettiDialog> dialog =
            LotteryConfettiDialog::open(&window, 50000, [&](std::optional<QVariantMap> value) {
                ++answer.calls;
                answer.value = value;
            });
        QVERIFY(dialog);
        QCOMPARE(dialog->geometry(), window.rect());
        if (action == QLatin1String("apply")) {
            QTest::mouseClick(dialog->applyButton(), Qt::LeftButton);
        } else if (action == QLatin1String("cancel")) {
            QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        } else if (action == QLatin1String("outside")) {
            // The point lies near the window's top-left corner, expected to be clear of the card.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
        } else {
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        // No events are processed in between, so the answer must arrive within the click or key
        // itself; only the dialog's destruction is waited for.
        QCOMPARE(answer.calls, 1);
        QCOMPARE(answer.value.has_value(), hasValue);
        if (hasValue) {
            QCOMPARE(answer.value->keys(), QStringList{QStringLiteral("approvedDiscount")});
            QCOMPARE(answer.value->value(QStringLiteral("approvedDiscount")).toBool(), approved);
        }
        QTRY_VERIFY(dialog.isNull());
    }

    void clickOnTheCardKeepsItOpen() {
        QWidget window;
        window.resize(1000, 700);
        window.show();
        Answer answer;
        auto* dialog = LotteryConfettiDialog::open(&window, 1250000, [&](auto value) {
            ++answer.calls;
            answer.value = value;
        });
        // The click is delivered to the dialog, not to the card, so the position alone, 10 px in
        // from the card's corner, has to keep it open.
        QTest::mouseClick(dialog, Qt::LeftButton, {},
                          dialog->card()->geometry().topLeft() + QPoint(10, 10));
        QCOMPARE(answer.calls, 0);
        QVERIFY(dialog->isVisible());
        // The callback holds answer by reference, and answer is destroyed before window; deleting
        // the dialog here ends it while answer still exists.
        delete dialog;
    }

    void sentenceTellsTheAmountInWords() {
        LotteryConfettiDialog dialog(1250000);
        QCOMPARE(
            dialog.amountSentence(),
            QStringLiteral("مشتری شما یک میلیون و دویست و پنجاه هزار تومان تخفیف قرعه‌کشی دارد"));
    }

    void leavesAreDrawnInTheirRanges() {
        LotteryConfettiDialog dialog(1000);
        const QList<Leaf>& leaves = dialog.leaves();
        QCOMPARE(leaves.size(), 100);
        const QList<QColor> palette = LeafPainter::palette();
        QCOMPARE(palette.size(), 18);
        for (const Leaf& leaf : leaves) {
            QVERIFY(leaf.x >= 0 && leaf.x < 1);
            QVERIFY(leaf.y >= 0 && leaf.y < 1);
            QVERIFY(leaf.diameter >= 4 && leaf.diameter < 12);
            QVERIFY(leaf.speed >= 0.002 && leaf.speed < 0.005);
            QVERIFY(palette.contains(leaf.color));
        }
    }

    void twoOpeningsDiffer() {
        LotteryConfettiDialog first(1000);
        LotteryConfettiDialog second(1000);
        int same = 0;
        for (int i = 0; i < 100; ++i) {
            // Leaves are compared pairwise by x, so one differing pair is enough; two identical
            // sequences would count 100.
            same += first.leaves()[i].x == second.leaves()[i].x ? 1 : 0;
        }
        QVERIFY(same < 100);
    }

    void leavesFallAndWrap_data() {
        QTest::addColumn<double>("speed");
        QTest::addColumn<int>("frames");
        // The frame count is 1 / speed: 1 / 0.005 = 200 and 1 / 0.002 = 500.
        QTest::newRow("fast") << 0.005 << 200;
        QTest::newRow("slow") << 0.002 << 500;
    }
    void leavesFallAndWrap() {
        QFETCH(double, speed);
        QFETCH(int, frames);
        // Starting just above 0 avoids counting a frame twice through rounding.
        QList<Leaf> leaves{Leaf{0.3, 0.0, 6, Qt::red, speed}};
        int wrappedAt = -1;
        for (int frame = 1; frame <= frames + 2 && wrappedAt < 0; ++frame) {
            LeafPainter::advance(leaves);
            // The first frame already moves y off 0, so an exact 0 seen here means the leaf has
            // wrapped.
            if (leaves[0].y == 0) {
                wrappedAt = frame;
            }
        }
        // It crosses the whole height in `frames` frames and restarts at the top on the next.
        QVERIFY2(wrappedAt == frames + 1 || wrappedAt == frames,
                 qPrintable(QString::number(wrappedAt)));
        QCOMPARE(leaves[0].x, 0.3);
        QCOMPARE(leaves[0].speed, speed);
    }
};

QTEST_MAIN(LotteryConfettiDialogTest)
#include "lottery_confetti_dialog_test.moc"
