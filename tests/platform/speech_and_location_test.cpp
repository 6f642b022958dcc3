/*
 * Pins down the callback contract of speech recognition and location, first for the unavailable
 * versions and then for the recording fakes. Most tests follow one pattern: make the call, check
 * that nothing has arrived yet, then let the event loop run and compare what the callbacks
 * collected. The callbacks capture locals by reference, so each answer has to be waited for before
 * the test function ends.
 */
#include "platform/location_service.h"
#include "platform/speech_recognition.h"
#include "support/recording_location_service.h"
#include "support/recording_speech_recognition.h"

#include <QtTest>

// With no engine on this machine, location and speech recognition answer "not available"
// through their own paths, later on the event loop and exactly once.
class SpeechAndLocationTest : public QObject {
    Q_OBJECT
private slots:
    void speechInitialisingAnswersNotAvailable() {
        UnavailableSpeechRecognition speech;
        QStringList statuses, errors, failures;
        QList<bool> answers;
        speech.initialize([&](const QString& e) { errors << e; },
                          [&](const QString& s) { statuses << s; },
                          [&](bool available) { answers << available; },
                          [&](const QString& f) { failures << f; });
        // Nothing inside the call: the caller finishes its own state change first.
        QVERIFY(answers.isEmpty());
        QVERIFY(statuses.isEmpty());
        // QTRY_COMPARE runs the event loop until the value matches or time runs out, which is what
        // lets the queued answer arrive.
        QTRY_COMPARE(answers, QList<bool>{false});
        QCOMPARE(statuses, QStringList{SpeechRecognition::statusUnavailable});
        // Being unavailable is a normal answer, given as a status and a false availability, so
        // neither the error nor the failure callback is used.
        QVERIFY(errors.isEmpty());
        QVERIFY(failures.isEmpty());
        QVERIFY(!speech.isAvailable());
        QCOMPARE(speech.lastStatus(), SpeechRecognition::statusUnavailable);
    }

    void speechListeningFailsAndStopIsHarmless() {
        UnavailableSpeechRecognition speech;
        QStringList failures;
        int results = 0;
        speech.listen(
            QStringLiteral("fa_IR"), [&](const SpeechRecognition::Result&) { ++results; },
            [&](const QString& f) { failures << f; });
        QVERIFY(failures.isEmpty());
        QTRY_COMPARE(failures, QStringList{UnavailableSpeechRecognition::notAvailableMessage});
        // Stopping after the failed attempt must not bring another failure or a result. The extra
        // event pass gives such a late callback the chance to show up before the counts are
        // checked.
        speech.stop();
        QCoreApplication::processEvents();
        QCOMPARE(results, 0);
        QCOMPARE(failures.size(), 1);
        QVERIFY(!speech.isListening());
        QVERIFY(speech.recognizedWords().isEmpty());
        QCOMPARE(speech.lastError(), UnavailableSpeechRecognition::notAvailableMessage);
    }

    void locationIsOffAndPositionFails() {
        UnavailableLocationService location;
        QVERIFY(!location.isLocationServiceEnabled());
        // Asking for permission changes nothing here: both the check and the request answer
        // Denied.
        QCOMPARE(location.checkPermission(), LocationPermission::Denied);
        QCOMPARE(location.requestPermission(), LocationPermission::Denied);
        int positions = 0;
        QStringList errors;
        location.getCurrentPosition([&](const GeoPosition&) { ++positions; },
                                    [&](const QString& e) { errors << e; });
        QVERIFY(errors.isEmpty());
        QTRY_COMPARE(errors, QStringList{UnavailableLocationService::notAvailableMessage});
        // One more event pass after the first error would reveal a second one, or a stray
        // position.
        QCoreApplication::processEvents();
        QCOMPARE(positions, 0);
        QCOMPARE(errors.size(), 1);
        // No handler at all is not a fault.
        location.getCurrentPosition(nullptr, nullptr);
        QCoreApplication::processEvents();
    }

    // The fakes other tests drive: a listening session from start to final result.
    void recordingSpeechPlaysASession() {
        RecordingSpeechRecognition speech;
        QStringList statuses, words;
        bool sawFinal = false;
        // Null callbacks are accepted for the error and failure handlers, which this session does
        // not need.
        speech.initialize(
            nullptr, [&](const QString& s) { statuses << s; },
            [](bool available) { QVERIFY(available); }, nullptr);
        speech.listen(
            QStringLiteral("fa_IR"),
            [&](const SpeechRecognition::Result& r) {
                words << r.recognizedWords;
                sawFinal = sawFinal || r.finalResult;
            },
            nullptr);
        QVERIFY(speech.isListening());
        // An interim result reaches the handler and leaves the session open. The final one is
        // delivered the same way, then ends listening and adds the status "done".
        speech.deliverResult(QStringLiteral("سه تا"), false);
        speech.deliverResult(QStringLiteral("سه تا آبمیوه"), true);
        QVERIFY(sawFinal);
        QVERIFY(!speech.isListening());
        // Each result carries the whole text heard so far, so the second entry repeats the words
        // of the first.
        QCOMPARE(words, (QStringList{"سه تا", "سه تا آبمیوه"}));
        QCOMPARE(statuses, (QStringList{"listening", "done"}));
        // The log holds the calls made by the code under test, with the locale appended to
        // "listen"; results delivered by the test are not logged.
        QCOMPARE(speech.operations, (QStringList{"initialize", "listen fa_IR"}));
    }

    void recordingLocationAnswersLater() {
        RecordingLocationService location;
        location.position.latitude = 35.7;
        location.position.longitude = 51.4;
        double latitude = 0;
        location.getCurrentPosition([&](const GeoPosition& p) { latitude = p.latitude; }, nullptr);
        // Latitude is still 0 straight after the call and becomes 35.7 only once the event loop
        // runs, so the fake keeps the same delayed timing as the unavailable service.
        QCOMPARE(latitude, 0.0);
        QTRY_COMPARE(latitude, 35.7);
    }
};

QTEST_GUILESS_MAIN(SpeechAndLocationTest)
#include "speech_and_location_test.moc"
