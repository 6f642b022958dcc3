/*
 * Runs one scenario for each kind of message, first with a RecordingMessages object alive and then
 * without it. The recorder lives in an inner block, so its destruction is what hands messages back
 * to the window between the two calls.
 */
#include "components/animated_glass_message.h"
#include "components/show_message.h"
#include "support/recording_messages.h"

#include <QtTest>

#include <memory>

class MessageRecorderTest : public QObject {
    Q_OBJECT
private slots:
    // While a test records, each kind of card is handed over as asked (seconds untouched) and
    // none is put on the window; once it stops, cards show again.
    void recordsInsteadOfShowing_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("seconds");
        // The kind both picks the function to call and is the kind expected in the record.
        QTest::newRow("error") << "error" << 4;
        QTest::newRow("success") << "success" << 2;
        // A length of 0 must be recorded as 0, not as the default it stands for.
        QTest::newRow("info, default length") << "info" << 0;
    }
    void recordsInsteadOfShowing() {
        QFETCH(QString, kind);
        QFETCH(int, seconds);
        QWidget window;
        window.resize(800, 600);
        window.show();
        auto show = [&](const QString& text) {
            if (kind == QLatin1String("error")) {
                showError(&window, text, seconds);
            } else if (kind == QLatin1String("success")) {
                showSuccess(&window, text, seconds);
            } else {
                showInfo(&window, text, seconds);
            }
        };
        {
            RecordingMessages messages;
            show(QStringLiteral("ثبت شد"));
            QCOMPARE(messages.shown,
                     (QList<ShownMessage>{{kind, QStringLiteral("ثبت شد"), seconds}}));
            QCOMPARE(messages.contexts, QList<QWidget*>{&window});
            QCOMPARE(window.findChildren<AnimatedGlassMessage*>().size(), 0);
        }
        show(QStringLiteral("دوباره"));
        // One card, not two: the message recorded earlier is not shown afterwards.
        QCOMPARE(window.findChildren<AnimatedGlassMessage*>().size(), 1);
    }
};

QTEST_MAIN(MessageRecorderTest)
#include "message_recorder_test.moc"
