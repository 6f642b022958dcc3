/*
 * Exercises the process-wide registry of platform services and the host-facing function that fills
 * it. Services are stored under a name together with the interface type they were registered as,
 * and a lookup has to match both. The registration function leaves occupied names alone, which
 * lets a test put its fake in first, while a direct registration replaces what is there. Since the
 * registry is one shared instance, it is emptied around each test.
 */
#include "platform/file_selector.h"
#include "platform/location_service.h"
#include "platform/platform_services.h"
#include "ui/register_platform_services.h"
#include "platform/speech_recognition.h"
#include "platform/url_launcher.h"
#include "support/recording_file_selector.h"
#include "support/recording_url_launcher.h"

#include <QtTest>

namespace names = platform_service_names;

// The registry of platform services and the registration the host calls.
class PlatformServicesTest : public QObject {
    Q_OBJECT
private slots:
    // Clearing beforehand matters because registration keeps what it finds, so a leftover service
    // would stay in place of the expected one.
    void init() { PlatformServices::instance().clear(); }
    void cleanup() { PlatformServices::instance().clear(); }

    void registersInTheFixedOrder() {
        QCOMPARE(platformServiceOrder(),
                 (QStringList{"notifications", "file_selector", "location", "printing",
                              "speech_recognition", "url_launcher"}));
        // Zero is the success result of the registration function.
        QCOMPARE(solvanta_register_platform_services(), 0);
        PlatformServices& services = PlatformServices::instance();

        QStringList expected;
        // The expected list is the fixed order reduced to the services actually present. A service
        // missing from this build therefore does not fail the order check, while two services in
        // swapped places do. The four lookups that follow name the services that must be there.
        for (const QString& name : platformServiceOrder()) {
            if (services.contains(name)) {
                expected.append(name);
            }
        }
        QCOMPARE(services.registrationOrder(), expected);
        QVERIFY(services.get<FileSelector>(names::fileSelector));
        QVERIFY(services.get<LocationService>(names::location));
        QVERIFY(services.get<SpeechRecognition>(names::speechRecognition));
        QVERIFY(services.get<UrlLauncher>(names::urlLauncher));
    }

    void registeringAgainChangesNothing() {
        solvanta_register_platform_services();
        PlatformServices& services = PlatformServices::instance();
        const QStringList order = services.registrationOrder();
        // The raw pointers are kept to compare identity: a second registration must leave the same
        // objects in place, since callers may still hold pointers to them.
        auto* launcher = services.get<UrlLauncher>(names::urlLauncher);
        auto* speech = services.get<SpeechRecognition>(names::speechRecognition);

        solvanta_register_platform_services();
        QCOMPARE(services.registrationOrder(), order);
        QCOMPARE(services.get<UrlLauncher>(names::urlLauncher), launcher);
        QCOMPARE(services.get<SpeechRecognition>(names::speechRecognition), speech);
    }

    void aFakePutInFirstIsKept() {
        PlatformServices& services = PlatformServices::instance();
        auto fake = std::make_unique<RecordingFileSelector>();
        // The pointer is taken before the move, because the unique_ptr is empty afterwards and the
        // registry owns the fake.
        RecordingFileSelector* fakePointer = fake.get();
        services.registerService<FileSelector>(names::fileSelector, std::move(fake));
        solvanta_register_platform_services();
        QCOMPARE(services.get<FileSelector>(names::fileSelector), fakePointer);
        // A name that is already taken does not stop the remaining services from being registered.
        QVERIFY(services.get<UrlLauncher>(names::urlLauncher));
    }

    void replacingKeepsThePlaceAndTakesTheNewObject() {
        PlatformServices& services = PlatformServices::instance();
        services.registerService<UrlLauncher>(names::urlLauncher,
                                              std::make_unique<RecordingUrlLauncher>());
        services.registerService<FileSelector>(names::fileSelector,
                                               std::make_unique<RecordingFileSelector>());
        auto second = std::make_unique<RecordingUrlLauncher>();
        UrlLauncher* secondPointer = second.get();
        services.registerService<UrlLauncher>(names::urlLauncher, std::move(second));

        // The launcher was registered first and replaced last, yet it still comes before the file
        // selector: replacing swaps the object and leaves its position in the order.
        QCOMPARE(services.registrationOrder(), (QStringList{"url_launcher", "file_selector"}));
        QCOMPARE(services.get<UrlLauncher>(names::urlLauncher), secondPointer);
    }

    void lookUpsThatDoNotFitGiveNothing() {
        PlatformServices& services = PlatformServices::instance();
        services.registerService<UrlLauncher>(names::urlLauncher,
                                              std::make_unique<RecordingUrlLauncher>());
        // Registered under its interface: asking by another type or another name gives nothing.
        QCOMPARE(services.get<FileSelector>(names::urlLauncher), nullptr);
        // The stored object really is a RecordingUrlLauncher, but the type that counts is the
        // template argument used at registration, here UrlLauncher.
        QCOMPARE(services.get<RecordingUrlLauncher>(names::urlLauncher), nullptr);
        QCOMPARE(services.get<UrlLauncher>(names::location), nullptr);
        // An empty object is not registered.
        services.registerService<FileSelector>(names::fileSelector, nullptr);
        // A null object leaves no trace, neither under its name nor in the order.
        QVERIFY(!services.contains(names::fileSelector));
        QCOMPARE(services.registrationOrder(), QStringList{"url_launcher"});
    }
};

QTEST_MAIN(PlatformServicesTest)
#include "platform_services_test.moc"
