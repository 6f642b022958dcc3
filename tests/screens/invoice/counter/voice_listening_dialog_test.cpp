/*
 * Runs the voice dialog through its endings: words heard, silence, an error, a stop by tap, a
 * close by the user. Most tests get the dialog from open(), which wires it to the scripted
 * recogniser _speech and the fake clock _time. The test then delivers results, errors or a status,
 * moves the clock, and reads the status text, heard() and the closedWith signal. The last two
 * tests go without that helper: one opens the dialog over a shown window and waits in real time,
 * the other gives it a recogniser with no engine.
 */
#include <QtTest>

#include "platform/speech_recognition.h"
#include "screens/invoice/counter/voice_listening_dialog.h"
#include "support/fake_timeline.h"
#include "support/recording_speech_recognition.h"

// The listening dialog driven by a scripted recogniser and a timeline the test moves on.

class VoiceListeningDialogTest : public QObject {
    Q_OBJECT
    FakeTimeline _time;
    // Keeps a list of what the dialog asked for, such as "listen fa_IR" and "stop", and can be
    // told to fail when initialising or listening.
    RecordingSpeechRecognition _speech;

    // Gives each dialog a fresh clock and recogniser, so no timer, recorded call or set failure
    // carries over. The dialog works against these two members, so the previous dialog has to be
    // gone before this runs again.
    std::unique_ptr<VoiceListeningDialog> open(QList<StoreProducts> products = {},
                                               VoiceListeningDialog::ResultHandler onResult = {}) {
        _time = FakeTimeline();
        _speech = RecordingSpeechRecognition();
        return std::make_unique<VoiceListeningDialog>(
            products, _speech,
            [this](QWidget* c, int ms, std::function<void()> a) {
                // Delays go to the fake timeline instead of the event loop, so they run out only
                // when a test calls advance().
                _time.schedule(c, ms, std::move(a));
            },
            nullptr, std::move(onResult));
    }

private slots:
    void finalResultClosesWithTheWords() {
        auto d = open();
        QCOMPARE(d->statusText(), QStringLiteral("در حال گوش دادن... بگویید:"));
        QVERIFY(_speech.operations.contains("listen fa_IR"));
        _speech.deliverResult("دو تا", false);
        QCOMPARE(d->recognizedWords(), QStringLiteral("دو تا"));
        _speech.deliverResult("دو تا شیر", true);
        QCOMPARE(d->statusText(), QStringLiteral("شنیده شد!"));
        // The close comes 600 ms after the final result: at 599 heard() is still empty, and one
        // more millisecond fills it.
        _time.advance(599);
        QVERIFY(!d->heard());
        _time.advance(1);
        QCOMPARE(d->heard(), std::optional<QString>(QStringLiteral("دو تا شیر")));
        QVERIFY(_speech.operations.contains("stop"));
        // The silence timer was cancelled by the words: nothing fires later.
        _time.advance(10000);
    }

    void fiveSecondsOfSilenceCloseWithNothing() {
        auto d = open();
        QSignalSpy closed(d.get(), &VoiceListeningDialog::closedWith);
        // Checks both sides of the limit: still open at 4999 ms, closed at 5000.
        _time.advance(4999);
        QCOMPARE(closed.size(), 0);
        _time.advance(1);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!d->heard());
    }

    // All three statuses invite another tap on the microphone, which the test then makes through
    // _toggleListening().
    void errorsAndStatuses_data() {
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("status");
        QTest::newRow("timeout") << "error_speech_timeout"
                                 << "صدایی شنیده نشد. برای تلاش مجدد میکروفون را لمس کنید.";
        QTest::newRow("no match") << "error_no_match"
                                  << "کلامی تشخیص داده نشد. برای تلاش مجدد میکروفون را لمس کنید.";
        QTest::newRow("other") << "error_network"
                               << "خطا: برای تلاش مجدد میکروفون را لمس کنید.";
    }
    void errorsAndStatuses() {
        QFETCH(QString, error);
        QFETCH(QString, status);
        auto d = open();
        _speech.deliverError(error);
        QCOMPARE(d->statusText(), status);
        QVERIFY(!d->isListening());
        _time.advance(6000);  // the silence timer was cancelled: the dialog stays open
        QVERIFY(d->statusText() == status);
        // A tap on the microphone listens again with a new silence timer.
        d->_toggleListening();
        QVERIFY(d->isListening());
        QSignalSpy closed(d.get(), &VoiceListeningDialog::closedWith);
        // By now 6000 ms have passed since the opening, so a close here can come only from the
        // timer the tap started.
        _time.advance(5000);
        QCOMPARE(closed.size(), 1);
    }

    void doneStatusWithWordsClosesAfterASecond() {
        auto d = open();
        _speech.deliverResult("نان", false);
        // The recogniser ends without a final result. The interim words are enough for the "heard"
        // status, yet heard() stays empty after the close.
        _speech.deliverStatus("done");
        QCOMPARE(d->statusText(), QStringLiteral("شنیده شد!"));
        QSignalSpy closed(d.get(), &VoiceListeningDialog::closedWith);
        _time.advance(1000);
        QCOMPARE(closed.size(), 1);
        QVERIFY(!d->heard());
    }

    void stopTapAndExamples() {
        auto d = open({StoreProducts(1, "شیر", 1, "عدد", "", 1, 0, 0, 0, 0, 0, 0, "", "")});
        // The dialog listens from the moment it opens, so the first tap stops it.
        d->_toggleListening();
        QCOMPARE(d->statusText(), QStringLiteral("متوقف شد. برای شروع مجدد میکروفون را لمس کنید."));
        QCOMPARE(d->exampleNames(), QStringList{"شیر"});
        QCOMPARE(VoiceListeningDialog::examples({}), QStringList{"« ۳ تا آبمیوه و ۲ تا رب »"});
        // The first two names share one phrase with the counts 3 and 2; the third gets a phrase of
        // its own with 5.
        QCOMPARE(VoiceListeningDialog::examples({"a", "b", "c"}),
                 (QStringList{"« ۳ تا a و ۲ تا b »", "« ۵ عدد c »"}));
    }

    // The order sheets take the words at the final result, while "شنیده شد!" shows; the close
    // 600 ms later hands nothing over, and a final result after a close still arrives.
    void resultHandlerGetsTheWordsAtOnce() {
        QStringList handed;
        auto d = open({}, [&](const QString& words) { handed << words; });
        QSignalSpy closed(d.get(), &VoiceListeningDialog::closedWith);
        _speech.deliverResult("سه تا آبمیوه", false);
        QVERIFY(handed.isEmpty());
        _speech.deliverResult("سه تا آبمیوه", true);
        QCOMPARE(handed, QStringList{"سه تا آبمیوه"});
        QVERIFY(d->isOpen());
        _time.advance(600);
        QCOMPARE(closed.size(), 1);
        // The handler already has the words, so a caller that also reads heard() does not take
        // them twice.
        QVERIFY(!d->heard());
        _speech.deliverResult("دو تا رب", true);
        QCOMPARE(handed, (QStringList{"سه تا آبمیوه", "دو تا رب"}));
        // The late result must not send closedWith a second time.
        QCOMPARE(closed.size(), 1);
    }

    void failureTexts() {
        // Both forms go through the same steps; only the failing listen call at the end tells them
        // apart.
        for (const bool handler : {false, true}) {
            auto d = handler ? open({}, [](const QString&) {}) : open();
            // Stops the listening begun by open(), so that the next tap starts it again and meets
            // the failure.
            d->_toggleListening();
            _speech.initializeFailure = "no microphone";
            d->_toggleListening();
            QCOMPARE(d->statusText(), QStringLiteral("خطا: no microphone"));
            // Cleared so the next start gets past initialising and fails at the listen call
            // instead.
            _speech.initializeFailure.clear();
            _speech.listenFailure = "busy";
            d->_toggleListening();
            QCOMPARE(d->statusText(), handler ? QStringLiteral("در حال گوش دادن... بگویید:")
                                              : QStringLiteral("خطا: busy"));
        }
        // With a result handler a failing listen call is only logged: the silence ends it.
        auto d = open({}, [](const QString&) {});
        // Set after open(), which replaces the recogniser and would drop a failure set earlier.
        _speech.listenFailure = "busy";
        d->_toggleListening();
        d->_toggleListening();
        QCOMPARE(d->statusText(), QStringLiteral("در حال گوش دادن... بگویید:"));
        QSignalSpy closed(d.get(), &VoiceListeningDialog::closedWith);
        _time.advance(5000);
        QCOMPARE(closed.size(), 1);
    }

    // Uses the dialog's own static open(), which takes no fake clock, so the closing is awaited
    // through the event loop. The QPointer turns null once the dialog is deleted.
    void veilTapAndEscapeClose() {
        QWidget window;
        window.resize(900, 700);
        window.show();
        _speech = RecordingSpeechRecognition();
        QPointer<VoiceListeningDialog> d = VoiceListeningDialog::open(&window, {}, _speech);
        QCOMPARE(d->geometry(), window.rect());
        // The dialog covers the whole window, so this corner point lies on the veil, outside the
        // panel.
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(5, 5));
        // The dialog may be deleted by now, so null counts as closed too.
        QVERIFY(!d || !d->isOpen());
        QTRY_VERIFY(!d);  // deleted once closed
        QVERIFY(_speech.operations.contains("stop"));
        d = VoiceListeningDialog::open(&window, {}, _speech);
        QTest::mouseClick(d->findChild<QWidget*>("voicePanel"), Qt::LeftButton);
        QVERIFY(d->isOpen());  // a tap on the panel is no tap on the veil
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(!d);
    }

    void thisMachineHasNoEngine() {
        UnavailableSpeechRecognition none;
        VoiceListeningDialog d({}, none);
        // No fake clock is passed here, so the text is polled while the event loop runs.
        QTRY_COMPARE(d.statusText(), QStringLiteral("سرویس تشخیص صدا در دسترس نیست"));
        QVERIFY(!d.isListening());
    }
};

QTEST_MAIN(VoiceListeningDialogTest)
#include "voice_listening_dialog_test.moc"
