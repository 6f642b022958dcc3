/*
 * Feeds tables of inputs to small host functions and compares what comes back. Qt Test runs a
 * _data method first, then calls the test of the same name once per row, which fetches the row's
 * columns by name. The argv tests build on the rule of the string tests: malformed text gives an
 * empty string, not a partial one. The tests share no state, so rows can be added or moved freely.
 */
#include "command_line.h"
#include "host_paths.h"
#include "host_platform.h"
#include "text_conversion.h"
#include "title_bar_theme.h"
#include "window_placement.h"

#include <QDir>
#include <QtTest>

using Arguments = std::vector<std::string>;
// Table columns of these types travel through QVariant, so each must be known to the meta-type
// system before addColumn or QFETCH uses it.
Q_DECLARE_METATYPE(std::u16string)
Q_DECLARE_METATYPE(std::string)
Q_DECLARE_METATYPE(Arguments)
Q_DECLARE_METATYPE(WindowRect)
Q_DECLARE_METATYPE(std::optional<std::uint32_t>)
Q_DECLARE_METATYPE(std::optional<bool>)

// The host's own logic: arguments to UTF-8, DPI scaling, the title bar flag, the data folder.
class HostLogicTest : public QObject {
    Q_OBJECT
private slots:
    void utf16ToUtf8_data() {
        QTest::addColumn<std::u16string>("text");
        QTest::addColumn<std::string>("expected");
        QTest::newRow("empty") << std::u16string() << std::string();
        QTest::newRow("ascii") << std::u16string(u"b c") << std::string("b c");
        QTest::newRow("persian") << std::u16string(u"\u0641\u0631\u0648\u0634")
                                 << std::string("\xD9\x81\xD8\xB1\xD9\x88\xD8\xB4");
        // U+200C, the zero-width non-joiner, takes three bytes and must survive. The expected
        // literal is split because b is a hex digit and would otherwise be read as part of \x8C.
        QTest::newRow("half space kept") << std::u16string(u"a\u200Cb")
                                         << std::string(
                                                "a\xE2\x80\x8C"
                                                "b");
        // UTF-16 holds U+1F600 as D83D DE00; the pair must join into one four-byte sequence, not
        // two of three bytes.
        QTest::newRow("surrogate pair")
            << std::u16string(u"\U0001F600") << std::string("\xF0\x9F\x98\x80");
        QTest::newRow("lone high surrogate at end") << std::u16string(u"ab\xD83D") << std::string();
        QTest::newRow("high surrogate then letter") << std::u16string(
                                                           u"\xD83D"
                                                           u"a")
                                                    << std::string();
        QTest::newRow("lone low surrogate") << std::u16string(u"a\xDE00") << std::string();
    }
    void utf16ToUtf8() {
        QFETCH(std::u16string, text);
        QFETCH(std::string, expected);
        // The leading :: is needed, since inside the class the plain name finds this slot, which
        // takes no arguments.
        QCOMPARE(::utf16ToUtf8(text), expected);
    }

    void argumentToUtf8_data() {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<std::string>("expected");
        QTest::newRow("empty") << QByteArray() << std::string();
        QTest::newRow("ascii") << QByteArray("--store=1") << std::string("--store=1");
        QTest::newRow("non-ascii letter") << QByteArray("\xC3\xA9") << std::string("\xC3\xA9");
        QTest::newRow("persian") << QByteArray("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85")
                                 << std::string("\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85");
        QTest::newRow("stray byte") << QByteArray("ab\xFF") << std::string();
        QTest::newRow("truncated sequence") << QByteArray("a\xD8") << std::string();
        // C0 AF would decode to 2F, a slash, which fits in one byte; UTF-8 forbids such longer
        // forms.
        QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << std::string();
        QTest::newRow("encoded surrogate") << QByteArray("\xED\xA0\x80") << std::string();
    }
    void argumentToUtf8() {
        QFETCH(QByteArray, raw);
        QFETCH(std::string, expected);
        QCOMPARE(::argumentToUtf8(raw), expected);
    }

    void argumentsSkipTheProgramName_data() {
        QTest::addColumn<QList<QByteArray>>("argv");
        QTest::addColumn<Arguments>("expected");
        QTest::newRow("program alone") << QList<QByteArray>{"solvanta"} << Arguments{};
        QTest::newRow("three in order") << QList<QByteArray>{"solvanta", "a", "b c", "\xC3\xA9"}
                                        << Arguments{"a", "b c", "\xC3\xA9"};
        // A malformed argument leaves an empty string in its place, so y stays third instead of
        // moving up to second.
        QTest::newRow("bad one becomes empty, the rest stay")
            << QList<QByteArray>{"solvanta", "x", "\xFF\xFE", "y"} << Arguments{"x", "", "y"};
        QTest::newRow("empty argument kept")
            << QList<QByteArray>{"solvanta", "", "z"} << Arguments{"", "z"};
    }
    void argumentsSkipTheProgramName() {
        QFETCH(QList<QByteArray>, argv);
        QFETCH(Arguments, expected);
        // Holds borrowed pointers into argv's byte arrays, which therefore must stay unchanged
        // until both calls below are done.
        std::vector<const char*> raw;
        for (const QByteArray& argument : argv) {
            raw.push_back(argument.constData());
        }
        // A real argv ends in a null pointer, which the count passed below leaves out.
        raw.push_back(nullptr);
        QCOMPARE(argumentsAfterProgramName(int(argv.size()), raw.data()), expected);
        // The platform's collection is the same on this system.
        QCOMPARE(createHostPlatform()->collectArguments(int(argv.size()), raw.data()), expected);
    }

    void noArgvGivesNoArguments() {
        QVERIFY(argumentsAfterProgramName(0, nullptr).empty());
        // Even with a count of 3 a null array yields an empty list, so the pointer has to be
        // checked before the count is used.
        QVERIFY(argumentsAfterProgramName(3, nullptr).empty());
    }

    void scaleToDpi_data() {
        QTest::addColumn<unsigned>("dpi");
        QTest::addColumn<WindowRect>("expected");
        QTest::newRow("96") << 96u << WindowRect{10, 10, 1280, 720};
        QTest::newRow("120") << 120u << WindowRect{12, 12, 1600, 900};
        // 144 / 96 = 1.5, so 10 becomes 15 and 1280 becomes 1920; position and size scale alike.
        QTest::newRow("144") << 144u << WindowRect{15, 15, 1920, 1080};
        QTest::newRow("192") << 192u << WindowRect{20, 20, 2560, 1440};
        // 110 / 96 = 1.1458...: every value truncated, never rounded up.
        QTest::newRow("110 truncates") << 110u << WindowRect{11, 11, 1466, 825};
        QTest::newRow("72 shrinks") << 72u << WindowRect{7, 7, 960, 540};
        // A DPI of 0 leaves the rectangle as it is; used as a factor it would collapse everything
        // to zero.
        QTest::newRow("no answer counts as 96") << 0u << WindowRect{10, 10, 1280, 720};
    }
    void scaleToDpi() {
        QFETCH(unsigned, dpi);
        QFETCH(WindowRect, expected);
        QCOMPARE(::scaleToDpi(mainWindowLogicalRect, dpi), expected);
    }

    void titleBarFromRegistryValue_data() {
        QTest::addColumn<std::optional<std::uint32_t>>("value");
        QTest::addColumn<std::optional<bool>>("dark");
        // No value in means no decision out: the empty optional is distinct from false, which asks
        // for a light bar.
        QTest::newRow("value missing keeps the look")
            << std::optional<std::uint32_t>() << std::optional<bool>();
        QTest::newRow("0 is dark") << std::optional<std::uint32_t>(0u) << std::optional<bool>(true);
        QTest::newRow("1 is light")
            << std::optional<std::uint32_t>(1u) << std::optional<bool>(false);
        QTest::newRow("other numbers are light")
            << std::optional<std::uint32_t>(0xFFFFFFFFu) << std::optional<bool>(false);
    }
    void titleBarFromRegistryValue() {
        QFETCH(std::optional<std::uint32_t>, value);
        QFETCH(std::optional<bool>, dark);
        QCOMPARE(darkTitleBarFor(value), dark);
    }

    void dataFolderBesideTheProgram_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("expected");
        // Relative program paths resolve against the current directory, so it must not change
        // between building these rows and running them.
        const QString current = QDir::currentPath();
        QTest::newRow("absolute") << "/opt/solvanta/solvanta"
                                  << "/opt/solvanta/data";
        QTest::newRow("blanks and persian letters")
            << QString::fromUtf8("/home/\u06A9\u0627\u0631\u0628\u0631/My Shop/bin/solvanta")
            << QString::fromUtf8("/home/\u06A9\u0627\u0631\u0628\u0631/My Shop/bin/data");
        QTest::newRow("dot-dot folded") << "/usr/bin/../lib/solvanta/solvanta"
                                        << "/usr/lib/solvanta/data";
        QTest::newRow("relative") << "bin/solvanta" << current + "/bin/data";
        QTest::newRow("bare name") << "solvanta" << current + "/data";
#ifdef Q_OS_WIN
        // Backslashes come out as forward slashes. The row is limited to Windows because elsewhere
        // a backslash is an ordinary file name character.
        QTest::newRow("windows") << "C:\\Program Files\\Solvanta\\solvanta.exe"
                                 << "C:/Program Files/Solvanta/data";
#endif
    }
    void dataFolderBesideTheProgram() {
        QFETCH(QString, program);
        QFETCH(QString, expected);
        QCOMPARE(dataFolderFor(program), expected);
    }

    void libraryInsideTheDataFolder() {
        const QString path = appLibraryPath(QStringLiteral("/opt/solvanta/data"));
        QCOMPARE(path, QStringLiteral("/opt/solvanta/data/") + appLibraryFileName());
#if defined(Q_OS_LINUX)
        QCOMPARE(appLibraryFileName(), QStringLiteral("libapp.so"));
#endif
    }
};

// Creates only a QCoreApplication, so nothing tested here may need a window or a display.
QTEST_GUILESS_MAIN(HostLogicTest)
#include "host_logic_test.moc"
