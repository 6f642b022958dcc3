/*
 * Checks the sheet that offers a store's link as a QR code on screen, as an A4 PDF and as text to
 * copy. Codes are judged by decoding the drawn pixels, and the PDF by running pdfinfo and pdftoppm
 * on the bytes handed to the print service. Before each test, init() sets the base address and the
 * user, and installs recorders for print jobs and messages; ports() connects a sheet to the print
 * recorder, and shownCards() turns the messages into comparable strings.
 */
#include "db/db.h"
#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "platform/print_service.h"
#include "screens/components/qr_modal_widget.h"
#include "screens/entry_point/entry_point.h"
#include "support/qr_reader.h"
#include "support/recording_messages.h"
#include "support/test_env.h"
#include "util/qr_code.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QtTest>

#include <memory>

namespace {

// Runs a poppler tool; its standard output, or a failed test.
QByteArray run(const QString& program, const QStringList& arguments, bool* ok) {
    // ok turns false when the program cannot start, runs past 60 seconds, crashes or exits with a
    // nonzero code. Output is returned in all these cases, so the caller has to check ok.
    QProcess process;
    process.start(program, arguments);
    *ok = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
          process.exitCode() == 0;
    return process.readAllStandardOutput();
}

userModel account(qint64 id, const QString& status) {
    userModel user;
    user.id = id;
    user.userName = QStringLiteral("09120000001");
    user.userCode = QStringLiteral("SC-7-f3a9c1");
    user.status = status;
    return user;
}

}  // namespace

class QrModalWidgetTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and before each row of a data-driven one, so a
    // base address or user changed by one row does not leak into the next.
    void init() {
        qputenv("SOLVANTA_SITE_API", "http://127.0.0.1:8123/");
        constants::setUser(account(25, QStringLiteral("رستوران")));
        // The test and PrintService share this one object, so a test can set its outcome
        // beforehand and read its jobs afterwards.
        _print = std::make_shared<RecordingPrintService>();
        PrintService::setInstance(_print);
        _messages = std::make_unique<RecordingMessages>();
    }
    void cleanup() {
        PrintService::setInstance(nullptr);
        // Without this reset, the next init() would construct its new recorder while the old one
        // was still alive, since make_unique runs before the assignment frees the old object.
        _messages.reset();
    }

    void linkIsBaseAddressApisStoreAndId_data() {
        QTest::addColumn<QByteArray>("base");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("link");
        QTest::newRow("id 25") << QByteArray("http://127.0.0.1:8123/") << qint64(25)
                               << "http://127.0.0.1:8123/apis/store/25";
        // A missing final slash is added, so "/api" and "apis" do not run together.
        QTest::newRow("base without its slash")
            << QByteArray("https://example.test/api") << qint64(25)
            << "https://example.test/api/apis/store/25";
        QTest::newRow("large id") << QByteArray("http://127.0.0.1:8123/") << qint64(1234567)
                                  << "http://127.0.0.1:8123/apis/store/1234567";
    }
    void linkIsBaseAddressApisStoreAndId() {
        QFETCH(QByteArray, base);
        QFETCH(qint64, id);
        QFETCH(QString, link);
        qputenv("SOLVANTA_SITE_API", base);
        constants::setUser(account(id, QStringLiteral("کافه")));
        QCOMPARE(QRModalWidget::storeLink(), link);
        // The link is checked twice, from the static function and from the tooltip of the box in a
        // built sheet. Both need the environment and user set above.
        QRModalWidget sheet(ports());
        QCOMPARE(sheet.findChild<QWidget*>("linkBox")->toolTip(), link);
    }

    // The smallest version at level L: a version-n code is 17 + 4n modules wide, and at L its
    // byte capacity is 17, 32, 53, 78 for n = 1..4.
    void codeIsSmallestVersionAtLevelL_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modules");
        // The rows sit on the capacity limits: 17 bytes still fit version 1, 17 + 4 = 21 modules,
        // while one byte more needs version 2 with 25.
        QTest::newRow("17 bytes: version 1") << QString(17, QLatin1Char('a')) << 21;
        QTest::newRow("18 bytes: version 2") << QString(18, QLatin1Char('a')) << 25;
        QTest::newRow("32 bytes: version 2") << QString(32, QLatin1Char('a')) << 25;
        QTest::newRow("33 bytes: version 3") << QString(33, QLatin1Char('a')) << 29;
        // The link has 35 bytes, more than the 32 of version 2 and within the 53 of version 3,
        // hence 17 + 12 = 29 modules.
        QTest::newRow("store link: version 3") << "http://127.0.0.1:8123/apis/store/25" << 29;
        QTest::newRow("54 bytes: version 4") << QString(54, QLatin1Char('a')) << 33;
    }
    void codeIsSmallestVersionAtLevelL() {
        QFETCH(QString, text);
        QFETCH(int, modules);
        const qrcode::QrMatrix matrix = qrcode::encode(text);
        QCOMPARE(matrix.size, modules);
        // Eight whole pixels per module keep the module edges on pixel borders, so version 1 is
        // drawn at 168 pixels.
        const DecodedQr read =
            readQr(qrcode::render(matrix, modules * 8, QRModalWidget::codeColour()));
        QCOMPARE(read.text, text);
        QCOMPARE(read.ecLevel, QStringLiteral("L"));
    }

    void screenCodeIsTealDotsOnTransparentGround() {
        QRModalWidget sheet(ports());
        auto* view = sheet.findChild<QrCodeView*>();
        QVERIFY(view);
        QCOMPARE(view->size(), QSize(220, 220));
        QImage grab(view->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before its transparency can mean
        // anything.
        grab.fill(Qt::transparent);
        // Passing DrawChildren alone leaves out DrawWindowBackground, which would otherwise paint
        // the window's background under the code and hide whether the ground is transparent.
        view->render(&grab, QPoint(), QRegion(), QWidget::DrawChildren);
        // Only teal on the transparent ground (antialiased edges aside): the ring of the upper
        // finder is teal on its top edge, and its round shape leaves the square's corner empty.
        int opaque = 0;
        for (int y = 0; y < grab.height(); ++y) {
            for (int x = 0; x < grab.width(); ++x) {
                const QRgb pixel = grab.pixel(x, y);
                // Partly transparent pixels are edge smoothing and are skipped; each fully opaque
                // one must be exactly teal.
                if (qAlpha(pixel) == 255) {
                    ++opaque;
                    QCOMPARE(pixel, QRgb(0xFF009688));
                }
            }
        }
        // The loop above would also pass on an empty image, so at least a fifth of the 48,400
        // pixels, more than 9,680, must be opaque.
        QVERIFY(opaque > 220 * 220 / 5);
        // With 29 modules over 220 pixels, a module is about 7.6 pixels and the finder's seven
        // about 53. Pixel (26, 4) is therefore midway along the finder's top edge, inside its
        // first module.
        QCOMPARE(grab.pixel(26, 4), QRgb(0xFF009688));
        QCOMPARE(qAlpha(grab.pixel(0, 0)), 0);
        QCOMPARE(readQr(grab).text, QStringLiteral("http://127.0.0.1:8123/apis/store/25"));
    }

    void pdfIsOneA4PageDecodingToTheLink() {
        QRModalWidget sheet(ports());
        sheet.findChild<QPushButton*>("printA4")->click();
        QCOMPARE(_print->jobs.size(), 1);
        const RecordingPrintService::Job job = _print->jobs.first();
        QCOMPARE(job.kind, QStringLiteral("share"));
        QCOMPARE(job.jobName, QStringLiteral("qr_code.pdf"));
        QVERIFY(job.pdf.startsWith("%PDF"));
        // A share that succeeds shows no message at all.
        QVERIFY2(shownCards().isEmpty(), qPrintable(shownCards().join('\n')));

        const QString dir = testenv::freshDir(QStringLiteral("qr-pdf"));
        const QString file = QDir(dir).filePath(QStringLiteral("qr_code.pdf"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(job.pdf);
        // Closing flushes the buffer, so the external tools find the whole file on disk.
        out.close();

        bool ok = false;
        const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {file}, &ok));
        QVERIFY2(ok, "pdfinfo (poppler-utils) must be installed: scripts/setup.sh");
        // The line break in the pattern stops a count such as 10 from matching as 1.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info));
        // A4 is about 595.28 by 841.89 points, so the height is accepted as 841 or 842, with or
        // without decimals.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral(
                     "Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));

        const QString prefix = QDir(dir).filePath(QStringLiteral("page"));
        // With -singlefile, pdftoppm adds only ".png" to the prefix and no page number, which
        // gives the name loaded below.
        run(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-png"),
             QStringLiteral("-singlefile"), file, prefix},
            &ok);
        QVERIFY(ok);
        const QImage page(prefix + QStringLiteral(".png"));
        QVERIFY(!page.isNull());
        QCOMPARE(page.size(), QSize(595, 842));
        const DecodedQr read = readQr(page);
        QCOMPARE(read.text, QStringLiteral("http://127.0.0.1:8123/apis/store/25"));
        QCOMPARE(read.ecLevel, QStringLiteral("L"));

        // At 72 dpi one pixel is one point: the code fills the 481.89 pt between the margins,
        // centred on the page.
        QRect inked;
        // Grows a bounding box around the dark pixels. The first union with the null rectangle
        // gives just that pixel, and the limit of 200 separates teal, whose green is 150, from
        // white at 255.
        for (int y = 0; y < page.height(); ++y) {
            for (int x = 0; x < page.width(); ++x) {
                const QColor colour(page.pixel(x, y));
                if (colour.green() < 200) {
                    inked |= QRect(x, y, 1, 1);
                }
            }
        }
        QVERIFY(qAbs(inked.width() - 482) <= 6);
        QVERIFY(qAbs(inked.height() - 482) <= 6);
        // Half of 595 by 842 is about 297 by 421, the centre of the page.
        QVERIFY(qAbs(inked.center().x() - 297) <= 3);
        QVERIFY(qAbs(inked.center().y() - 421) <= 3);
    }

    void shareFailureIsReported_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("shared") << int(ShareOutcome::shared) << QStringList();
        // Cancelling is the user's own choice, so it stays as silent as success; only a failure
        // shows a card.
        QTest::newRow("cancelled in the dialog") << int(ShareOutcome::cancelled) << QStringList();
        QTest::newRow("failed") << int(ShareOutcome::failed)
                                << QStringList{"error|ذخیره فایل PDF بارکد با مشکل مواجه شد|3"};
    }
    void shareFailureIsReported() {
        QFETCH(int, outcome);
        QFETCH(QStringList, shown);
        // The outcome travels through the data table as an int and becomes the enum again here. It
        // must be set before generatePDF() asks the service to share.
        _print->shareOutcome = ShareOutcome(outcome);
        QRModalWidget sheet(ports());
        sheet.generatePDF();
        QCOMPARE(shownCards(), shown);
    }

    void tapOnLinkBoxCopies() {
        // Clearing first ensures that text left on the clipboard earlier cannot satisfy the check
        // below.
        QGuiApplication::clipboard()->clear();
        QrModalPorts p = ports();
        // ports() supplies a copy function that only reports success, so the default one is put
        // back to reach the actual clipboard.
        p.copyText = defaultQrModalPorts().copyText;
        QRModalWidget sheet(p);
        sheet.resize(600, 800);
        sheet.show();
        auto* box = sheet.findChild<QWidget*>("linkBox");
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QStringLiteral("http://127.0.0.1:8123/apis/store/25"));
        QCOMPARE(shownCards(), QStringList{"success|لینک رستوران کپی شد|4"});
        QCOMPARE(sheet.findChild<QLabel*>("qrHeading")->text(), QStringLiteral("بارکد رستوران من"));
    }

    void refusingClipboardShowsError() {
        QrModalPorts p = ports();
        // A copy function returning false stands for a clipboard that refuses the text; the sheet
        // must then show the error card and no success card.
        p.copyText = [](const QString&) { return false; };
        QRModalWidget sheet(p);
        sheet.copyLink();
        QCOMPARE(shownCards(), QStringList{"error|کپی کردن لینک با مشکل مواجه شد|3"});
    }

    void shellButtonOpensTheSheetAtNinetyFivePercent() {
        QWidget window;
        window.resize(1200, 800);
        auto* shell = new QWidget(&window);
        window.show();
        defaultDesktopShellPorts(DB::instance()).openStoreQr(shell);
        // The sheet is opened from the inner shell widget but looked up on its top-level window.
        const auto sheets = CustomModalBottomSheet::openSheets(&window);
        QCOMPARE(sheets.size(), 1);
        QVERIFY(qobject_cast<QRModalWidget*>(sheets.first()->view()));
        // 95 percent of the window's 800 pixels is 760.
        QCOMPARE(sheets.first()->panel()->height(), 760);
        sheets.first()->closeWith();
    }

private:
    // Gives a sheet working defaults without touching the clipboard or a printer. The print lambda
    // captures this and looks up _print when called, so the sheet must not use it after cleanup.
    QrModalPorts ports() {
        QrModalPorts p;
        p.copyText = [](const QString&) { return true; };
        p.printService = [this]() -> PrintService& { return *_print; };
        return p;
    }

    // The cards shown, as "kind|text|seconds".
    QStringList shownCards() const {
        QStringList lines;
        for (const ShownMessage& message : _messages->shown) {
            lines
                << QStringLiteral("%1|%2|%3").arg(message.kind, message.text).arg(message.seconds);
        }
        return lines;
    }

    std::shared_ptr<RecordingPrintService> _print;
    std::unique_ptr<RecordingMessages> _messages;
};

QTEST_MAIN(QrModalWidgetTest)
#include "qr_modal_widget_test.moc"
