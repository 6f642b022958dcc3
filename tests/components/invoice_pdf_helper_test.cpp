/*
 * Lays out invoices, writes them as PDF and checks what other programs read back from the result.
 * In the rendering tests sampleArgs gives a small invoice, the test changes some fields, render
 * lays it out at a fixed time, and readPdf turns the bytes into a PdfFacts to compare. Page
 * formats, size tiers, line reading and amount texts are also checked directly on the helper's
 * functions. The logo test alone takes the asynchronous path through generate and a local HTTP
 * server; it changes the helper's clock and timeout and an environment variable, which later tests
 * share, and so puts them back.
 */
#include <QBuffer>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include "components/invoice_pdf_helper.h"
#include "platform/clock.h"
#include "support/printed_pdf.h"
#include "support/test_env.h"
#include "util/money.h"

namespace {

// A fixed moment, so that the date "1403/7/9" and the time "9:05" can be compared as literal
// texts.
const QDateTime kNow(QDate(2024, 9, 30), QTime(9, 5));  // 1403/7/9 in the Jalali calendar

// What the poppler tools read from a PDF.
struct PdfFacts {
    // In points, as pdfinfo prints it; 0 x 0 when its output has no such line.
    QSizeF pageSize;
    int pages = 0;
    // The whole pdffonts table, one line for each font.
    QString fonts;
    QString text;        // NFKC-normalised, direction marks removed
    QStringList images;  // "width x height" of each picture
};

using printedpdf::run;

// Writes the bytes to a file and runs four command line tools on it: pdfinfo, pdffonts, pdftotext
// and pdfimages. Where a pattern finds nothing the captured text is empty and the number becomes
// 0, so a failed reading shows up in the callers' comparisons.
PdfFacts readPdf(const QByteArray& pdf) {
    // Numbers the directories across calls, since one test may read several documents: pageFormats
    // reads two for a roll.
    static int count = 0;
    const QString path = testenv::freshDir(QStringLiteral("invoice_pdf_%1").arg(++count)) +
                         QStringLiteral("/invoice.pdf");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(pdf);
    // Closing flushes the data, which has to be on disk before another process opens the file.
    file.close();
    PdfFacts facts;
    const QString info = run(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)")).match(info);
    facts.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    facts.pages =
        QRegularExpression(QStringLiteral(R"(Pages:\s+(\d+))")).match(info).captured(1).toInt();
    facts.fonts = run(QStringLiteral("pdffonts"), {path});
    // "-" sends the text to standard output and -layout keeps the cells of a row on one line. Form
    // KC folds the joined Arabic letter shapes back to the plain letters that the expected texts
    // are written in.
    QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"})
                       .normalized(QString::NormalizationForm_KC);
    // Direction marks are invisible but would still split a word or number for contains().
    text.remove(QRegularExpression(QStringLiteral("[\u200E\u200F\u202A-\u202E]")));
    facts.text = text;
    const QStringList list =
        run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), path}).split('\n');
    // The first two lines are the column titles and a rule. After them the cells are page, number,
    // type, width and height, so index 2 tells a picture from a mask and 3 and 4 give its size.
    for (const QString& line : list.mid(2)) {
        const QStringList cells = line.simplified().split(' ');
        if (cells.size() > 4 && cells[2] == QLatin1String("image")) {  // not its alpha mask
            facts.images.append(cells[3] + QStringLiteral("x") + cells[4]);
        }
    }
    return facts;
}

// Calls layoutInvoice directly with a picture already in hand and the fixed time, so the result is
// there at once, with no event loop to run and no logo to fetch.
PdfFacts render(const InvoicePdfArgs& args, const QImage& logo = QImage()) {
    const PrintDocument document = InvoicePdfHelper::layoutInvoice(args, logo, kNow);
    return readPdf(document.toPdf());
}

// The amounts agree with each other: 2 x 15,000 less 10% is 27,000, and with the cake's 30,000
// that makes the finalPrice of 57,000. One price is text and the other a number, so both forms are
// read. Date, time and turn are left unset, which the printed text rows rely on.
InvoicePdfArgs sampleArgs() {
    InvoicePdfArgs args;
    args.factorId = QStringLiteral("4821");
    args.storeName = QStringLiteral("کافه نمونه");
    args.finalPrice = 57000;
    args.paperSize = QStringLiteral("80mm");
    args.orders = {QVariantMap{{"name", "چای"}, {"price", "15000"}, {"count", 2}, {"off", "10"}},
                   QVariantMap{{"name", "کیک"}, {"price", 30000}, {"count", 1}}};
    return args;
}

// A logo server on 127.0.0.1: it answers every request with `body` (status 200), or never.
class LogoServer : public QTcpServer {
public:
    // Set body and silent before the request is made; they are read when it arrives.
    QByteArray body;
    bool silent = false;
    // The first line of each request received, such as "GET /media/logo/7.png HTTP/1.1", kept in
    // silent mode too.
    QStringList requests;

    LogoServer() {
        // With no port given the system picks a free one, which url() reads back through
        // serverPort().
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    requests.append(QString::fromLatin1(request.left(request.indexOf('\r'))));
                    // The connection stays open without an answer, so the wait ends only when the
                    // client gives up.
                    if (silent) {
                        return;
                    }
                    socket->write(
                        "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
                    // Closes only after the pending bytes are written, so the body still goes out
                    // whole.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(serverPort()).arg(path);
    }
};

// The format has no alpha channel, so the picture brings no transparency of its own into the PDF.
QByteArray pngOf(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Runs generateInvoicePdf to its end.
PrintDocument generate(const InvoicePdfArgs& args) {
    // Declared before context and so destroyed after it: the callback writes here, and its context
    // object is gone first when the function returns.
    std::optional<PrintDocument> result;
    QObject context;
    InvoicePdfHelper::generateInvoicePdf(args, &context,
                                         [&](const PrintDocument& document) { result = document; });
    // A document that never comes is an empty one, which the callers' checks fail on.
    (void)QTest::qWaitFor([&] { return result.has_value(); }, 20000);
    return result.value_or(PrintDocument{});
}

}  // namespace

class InvoicePdfHelperTest : public QObject {
    Q_OBJECT
private slots:
    void pageFormats_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");          // 0: a roll
        QTest::addColumn<QList<double>>("margins");  // top, bottom, left, right
        QTest::addColumn<int>("tier");
        // Sizes are in points, 72 to the inch: 80 mm / 25.4 x 72 = 226.77, and the 8.50 margin is
        // 3 mm.
        QTest::newRow("80mm") << "80mm" << 226.77 << 0.0 << QList<double>{8.50, 8.50, 1.42, 22.68}
                              << int(InvoiceSizeTier::Small);
        QTest::newRow("58mm") << "58mm" << 164.41 << 0.0 << QList<double>{5.67, 5.67, 9.92, 14.17}
                              << int(InvoiceSizeTier::Tiny);
        QTest::newRow("A4 in capitals with blanks")
            << " A4 " << 595.28 << 841.89 << QList<double>{28.35, 28.35, 1.42, 22.68}
            << int(InvoiceSizeTier::Large);
        QTest::newRow("a5") << "a5" << 419.53 << 595.28 << QList<double>{22.68, 22.68, 1.42, 17.01}
                            << int(InvoiceSizeTier::Medium);
        // A paper name that is not known gets the same numbers as the 80mm roll.
        QTest::newRow("unknown text")
            << "letter" << 226.77 << 0.0 << QList<double>{8.50, 8.50, 1.42, 22.68}
            << int(InvoiceSizeTier::Small);
    }
    void pageFormats() {
        QFETCH(QString, paper);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QList<double>, margins);
        QFETCH(int, tier);
        const InvoicePageFormat format = InvoicePdfHelper::getPageFormat(paper);
        // Comparing hundredths as whole numbers lets the table give two decimals: a width of
        // 226.7717 and the row's 226.77 both become 22677.
        QCOMPARE(qRound(format.width * 100), qRound(width * 100));
        QCOMPARE(qRound(format.height * 100), qRound(height * 100));
        const QList<double> got{format.marginTop, format.marginBottom, format.marginLeft,
                                format.marginRight};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(qRound(got[i] * 100), qRound(margins[i] * 100));
        }
        // The tier follows from the width between the side margins, not from the paper's name:
        // 80mm leaves 226.77 - 1.42 - 22.68 = 202.67, which is Small, and 58mm leaves 164.41 -
        // 9.92 - 14.17 = 140.32, which is Tiny.
        QCOMPARE(int(InvoicePdfHelper::tierFor(format.printableWidth())), tier);

        // The PDF's page is that size; a roll is as tall as its content and grows with lines.
        InvoicePdfArgs args = sampleArgs();
        args.paperSize = paper;
        const PdfFacts two = render(args);
        QCOMPARE(qRound(two.pageSize.width() * 100), qRound(width * 100));
        QCOMPARE(two.pages, 1);
        // A sheet's height is fixed and settled here; the growth checks below are for rolls, whose
        // height is 0 in the table.
        if (height > 0) {
            QCOMPARE(qRound(two.pageSize.height() * 100), qRound(height * 100));
            return;
        }
        // Two lines become six, which is why the growth is divided by 4 below.
        for (int i = 0; i < 4; ++i) {
            args.orders.append(args.orders.first());
        }
        const PdfFacts six = render(args);
        const InvoicePageFormat roll = InvoicePdfHelper::getPageFormat(paper);
        // For the 80mm roll this asks for more than 8.50 + 8.50 + 100 = 117 points, so a page that
        // is little more than its margins fails.
        QVERIFY(two.pageSize.height() > roll.marginTop + roll.marginBottom + 100);
        const double perLine = (six.pageSize.height() - two.pageSize.height()) / 4;
        QVERIFY2(perLine > 5 && perLine < 30, qPrintable(QString::number(perLine)));
        // The height the layout reports has to be the one the PDF carries, for a roll too, where
        // it is worked out from the content.
        const PrintDocument document = InvoicePdfHelper::layoutInvoice(args, QImage(), kNow);
        QCOMPARE(qRound(document.pageSize.size(QPageSize::Point).height() * 100),
                 qRound(six.pageSize.height() * 100));
    }

    // The widths sit on the tier borders and just past them: 170 is still Tiny, 300 still Small
    // and 450 still Medium, while 300.5 and 450.5 belong to the next tier. The column shows at
    // Medium and Large even without a discount, but at Small only when a line has one.
    void tiersAndDiscountColumn_data() {
        QTest::addColumn<double>("printable");
        QTest::addColumn<bool>("lineDiscount");
        QTest::addColumn<int>("tier");
        QTest::addColumn<bool>("column");
        QTest::newRow("170 tiny") << 170.0 << false << int(InvoiceSizeTier::Tiny) << false;
        QTest::newRow("300 small, no discount")
            << 300.0 << false << int(InvoiceSizeTier::Small) << false;
        QTest::newRow("300 small, a discount")
            << 300.0 << true << int(InvoiceSizeTier::Small) << true;
        QTest::newRow("300.5 medium") << 300.5 << false << int(InvoiceSizeTier::Medium) << true;
        QTest::newRow("450 medium") << 450.0 << false << int(InvoiceSizeTier::Medium) << true;
        QTest::newRow("450.5 large") << 450.5 << false << int(InvoiceSizeTier::Large) << true;
    }
    void tiersAndDiscountColumn() {
        QFETCH(double, printable);
        QFETCH(bool, lineDiscount);
        QFETCH(int, tier);
        QFETCH(bool, column);
        QCOMPARE(int(InvoicePdfHelper::tierFor(printable)), tier);
        // The discount "abc" cannot be read as a number and must not count as one; otherwise the
        // row for 300 without a discount would show the column.
        QList<InvoiceLine> lines{QVariantMap{{"name", "a"}, {"off", "abc"}},
                                 QVariantMap{{"name", "b"}}};
        if (lineDiscount) {
            StoreProducts record;
            record.off = 5;
            lines.append(record);
        }
        QCOMPARE(InvoicePdfHelper::showsDiscountColumn(printable, lines), column);

        // A dialog's page format of that printable width draws that tier's header size.
        InvoicePdfArgs args = sampleArgs();
        args.orders = lines;
        // With 10 on each side the printable width comes out as the row's value again: 300 gives a
        // page of 320, less 20. All margins are equal, so their order does not matter here.
        args.customPageFormat = InvoicePageFormat{printable + 20, 600, 10, 10, 10, 10};
        const PdfFacts facts = render(args);
        // The totals have labels beginning with the same letters, such as "تخفیف فاکتور".
        // sampleArgs sets no invoice or club discount, so a match here comes from the table's
        // heading; keep those two unset in this test.
        QCOMPARE(facts.text.contains(QStringLiteral("تخفی")), column);
        QCOMPARE(qRound(facts.pageSize.width()), qRound(printable + 20));
    }

    void readsLines_data() {
        QTest::addColumn<QVariant>("line");      // a map, or a StoreProducts in a QVariant
        QTest::addColumn<QStringList>("cells");  // total, quantity, discount, unit price, name
        const auto map = [](const QVariantMap& m) { return QVariant(m); };
        QTest::newRow("texts and a number")
            << map({{"name", "چای"}, {"price", "15000"}, {"count", 2}, {"off", "10"}})
            << QStringList{"27,000", "2", "10%", "15,000", "چای"};
        // A count of 0 gives way to the next key that holds a positive one: saleCount 2 is used,
        // and 2 x 1,000 is the total.
        QTest::newRow("pSaleCount 0 falls to saleCount")
            << map({{"price", 1000}, {"pSaleCount", 0}, {"saleCount", 2}})
            << QStringList{"2,000", "2", "-", "1,000", ""};
        QTest::newRow("all counts 0") << map({{"price", 1000}, {"pSaleCount", 0}, {"count", 0}})
                                      << QStringList{"0", "0", "-", "1,000", ""};
        // The given total is printed although the count of 0 would make it 0, and 4500.5 rounds up
        // to 4,501.
        QTest::newRow("finalPrice given wins")
            << map({{"price", 1000}, {"count", 0}, {"finalPrice", "4500.5"}})
            << QStringList{"4,501", "0", "-", "1,000", ""};
        QTest::newRow("unparsable finalPrice is 0")
            << map({{"price", 1000}, {"count", 3}, {"finalPrice", "n/a"}})
            << QStringList{"0", "3", "-", "1,000", ""};
        // 2,000 x 1.25 is 2,500, less 12.5% is 2,187.5, which rounds to 2,188. The salePrice of 9
        // is not looked at, since basePrice is there.
        QTest::newRow("basePrice then salePrice; fraction quantity; 12.5%")
            << map({{"basePrice", "2000"}, {"salePrice", 9}, {"count", "1.25"}, {"off", 12.5}})
            << QStringList{"2,188", "1.25", "12.5%", "2,000", ""};
        QTest::newRow("present but unparsable price is 0, not the next key")
            << map({{"price", "x"}, {"basePrice", 500}, {"count", 1}})
            << QStringList{"0", "1", "-", "0", ""};
        QTest::newRow("nothing at all") << map({}) << QStringList{"0", "0", "-", "0", ""};
        // The total 100 x -2 stands between the marks U+2066 and U+2069, which keep the minus
        // before the digits in right-to-left text; the quantity is expected without them.
        QTest::newRow("negative count stands when nothing is positive")
            << map({{"price", 100}, {"count", -2}})
            << QStringList{QStringLiteral("\u2066-200\u2069"), "-2", "-", "100", ""};
        StoreProducts typed;
        typed.name = QStringLiteral("نان");
        typed.price = 12000;
        typed.off = 0;
        typed.pSaleCount = 1;
        typed.quantityText = QStringLiteral("3");
        typed.finalPrice = 36000;
        // The sheet prints the held quantity, not the field's text (which may be mid-typing).
        QTest::newRow("record: held quantity over typed text")
            << QVariant::fromValue(typed) << QStringList{"36,000", "1", "-", "12,000", "نان"};
        StoreProducts noTyped = typed;
        noTyped.quantityText = QStringLiteral("abc");
        noTyped.pSaleCount = 0;
        noTyped.count = 4;
        noTyped.off = 50;
        // The pSaleCount of 0 gives way to count 4. The total is still the stored 36,000, not 4 x
        // 12,000 less 50%, because a record's finalPrice is taken as it stands.
        QTest::newRow("record: unreadable box, stock count next")
            << QVariant::fromValue(noTyped) << QStringList{"36,000", "4", "50%", "12,000", "نان"};
    }
    void readsLines() {
        QFETCH(QVariant, line);
        QFETCH(QStringList, cells);
        // An InvoiceLine holds either a map or a record, and the type inside the QVariant decides
        // which one is built.
        const InvoiceLine input = line.typeId() == QMetaType::QVariantMap
                                      ? InvoiceLine(line.toMap())
                                      : InvoiceLine(line.value<StoreProducts>());
        const InvoiceRow row = InvoicePdfHelper::readLine(input);
        // The extra parentheses are needed: the preprocessor would take the commas inside the
        // braces as separators between macro arguments.
        QCOMPARE((QStringList{row.total, row.quantity, row.discount, row.unitPrice, row.name}),
                 cells);
    }

    void amountsAreGroupedAndRoundedAwayFromZero() {
        // Halves such as 2.5 and -2.5 are exact in binary, so these are true ties and show the
        // direction of rounding.
        const QList<std::pair<double, QString>> cases{
            {0, "0"},
            {999, "999"},
            {1000, "1,000"},
            {1234567, "1,234,567"},
            // A negative amount is kept left to right, its minus before the digits.
            {2.5, "3"},
            {-2.5, QStringLiteral("\u2066-3\u2069")},
            {1499.49, "1,499"},
            {-1234567.5, QStringLiteral("\u2066-1,234,568\u2069")},
            {100000, "100,000"}};
        for (const auto& [value, text] : cases) {
            QCOMPARE(invoiceAmountText(value), text);
        }
    }

    // The printed page read back: header, badge, date, customer, table and totals.
    void printedText_data() {
        QTest::addColumn<QVariantMap>("change");  // fields of sampleArgs() changed
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Nothing is changed, so date and time both come from kNow, and with no turn set its label
        // must be missing.
        QTest::newRow("80mm lines, no discount column cell for kek")
            << QVariantMap{} << QStringList{"کافه نمونه", "4821",
                                            "27,000",     "15,000",
                                            "10%",        "30,000",
                                            "57,000",     "1403/7/9",
                                            "9:05",       "نرم افزار حسابداری سولوان"}
            << QStringList{"نوبت"};
        QTest::newRow("A4: '-' where a line has no discount")
            << QVariantMap{{"paperSize", "a4"}} << QStringList{"10%", "-"} << QStringList{};
        // The turn is read from text as well as from a number, but only a positive one is printed:
        // 0, -1 and "abc" leave the label out.
        QTest::newRow("turn as text prints")
            << QVariantMap{{"turn", "7"}} << QStringList{"نوبت: 7"} << QStringList{};
        QTest::newRow("turn 0") << QVariantMap{{"turn", 0}} << QStringList{} << QStringList{"نوبت"};
        QTest::newRow("turn -1") << QVariantMap{{"turn", -1}} << QStringList{}
                                 << QStringList{"نوبت"};
        QTest::newRow("turn abc") << QVariantMap{{"turn", "abc"}} << QStringList{}
                                  << QStringList{"نوبت"};
        // Empty is not the same as unset: the first row leaves both unset and gets "9:05", while
        // an empty time prints none. The empty date still becomes today's.
        QTest::newRow("date empty, time empty: today, no time")
            << QVariantMap{{"date", ""}, {"time", ""}} << QStringList{"1403/7/9"}
            << QStringList{"9:05", "ساعت"};
        // A given date is printed as written, and kNow's time is not added to it, since that would
        // join two different moments.
        QTest::newRow("date given as is, time missing")
            << QVariantMap{{"date", "1402/01/05"}} << QStringList{"1402/01/05"}
            << QStringList{"1403/7/9", "ساعت"};
        // The name "0" stands for no name, so the phone takes its place instead of following it in
        // brackets.
        QTest::newRow("customer 0 with a phone")
            << QVariantMap{{"userName", "0"}, {"userPhone", "09121234567"}}
            << QStringList{"مشتری: 09121234567", "خریدار:", "شماره خریدار:"}
            << QStringList{"مشتری: 0 (09121234567)"};
        QTest::newRow("name and phone") << QVariantMap{{"userName", "سارا"}, {"userPhone", "0912"}}
                                        << QStringList{"مشتری: سارا (0912)"} << QStringList{};
        // The 43,500 is 57,000 less 1,500, 2,000 and 10,000, but it is handed in as remindPrice.
        // The debt of 10000.4 is made whole first and prints as 10,000.
        QTest::newRow("discounts, credit and payable")
            << QVariantMap{{"invoiceOff", 1500},
                           {"clubOff", 2000},
                           {"deptPricing", true},
                           {"debt", 10000.4},
                           {"remindPrice", 43500}}
            << QStringList{"تخفیف فاکتور", "1,500",  "تخفیف باشگاه",        "2,000",
                           "پرداخت نقدی",  "10,000", "پرداخت نسیه / مانده", "مبلغ قابل",
                           "43,500"}
            << QStringList{};
        // Nothing paid at the sale: all of it is left on credit, and no cash row.
        QTest::newRow("credit with debt 0, payable equal to total")
            << QVariantMap{{"deptPricing", true}, {"debt", 0}, {"remindPrice", 57000}}
            << QStringList{"پرداخت نسیه / مانده"} << QStringList{"پرداخت نقدی", "قابل پرداخت"};
        QTest::newRow("closing text and empty store name")
            << QVariantMap{{"defaultText", "  با سپاس  "}, {"storeName", ""}}
            << QStringList{"با سپاس", "فروشگاه"} << QStringList{};
    }
    void printedText() {
        QFETCH(QVariantMap, change);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        InvoicePdfArgs args = sampleArgs();
        // A key without a branch below changes nothing and gives no error, so a row that needs
        // another field needs a branch here as well.
        for (auto it = change.cbegin(); it != change.cend(); ++it) {
            const QString key = it.key();
            const QVariant v = it.value();
            if (key == "paperSize")
                args.paperSize = v.toString();
            // Passed on as the QVariant it is, so that the row's choice of text or number reaches
            // the helper.
            if (key == "turn")
                args.turn = v;
            if (key == "date")
                args.date = v.toString();
            if (key == "time")
                args.time = v.toString();
            if (key == "userName")
                args.userName = v.toString();
            if (key == "userPhone")
                args.userPhone = v.toString();
            if (key == "invoiceOff")
                args.invoiceOff = money::whole(v.toDouble());
            if (key == "clubOff")
                args.clubOff = money::whole(v.toDouble());
            if (key == "deptPricing")
                args.deptPricing = v.toBool();
            if (key == "debt")
                args.debt = money::whole(v.toDouble());
            if (key == "remindPrice")
                args.remindPrice = money::whole(v.toDouble());
            if (key == "defaultText")
                args.defaultText = v.toString();
            if (key == "storeName")
                args.storeName = v.toString();
        }
        const PdfFacts facts = render(args);
        // The text layer keeps the words but not always their order around digits and signs.
        const auto canonical = [](QString text) {
            return text.remove(QRegularExpression(QStringLiteral("[\\s:()]")));
        };
        for (const QString& text : present) {
            QVERIFY2(canonical(facts.text).contains(canonical(text)),
                     qPrintable(text + "\n" + facts.text));
        }
        for (const QString& text : absent) {
            QVERIFY2(!canonical(facts.text).contains(canonical(text)),
                     qPrintable(text + "\n" + facts.text));
        }
    }

    void bothFacesEmbedded() {
        const PdfFacts facts = render(sampleArgs());
        for (const QString face : {"SolvantaPrint-Regular", "SolvantaPrint-Bold"}) {
            const QStringList line = facts.fonts.split('\n').filter(face);
            QCOMPARE(line.size(), 1);
            // In the pdffonts table the column after the encoding tells whether the font is
            // embedded, so "Identity-H yes" means that the PDF carries the face itself.
            QVERIFY2(line.first().contains(QRegularExpression("Identity-H\\s+yes")),
                     qPrintable(line.first()));
        }
    }

    // A weighed line's quantity stays whole in the narrow roll's count column: "0.375", never
    // "0." over "375"; with the discount column too, where the column is narrowest.
    void weighedQuantityStaysOnOneLine() {
        for (const bool discounted : {false, true}) {
            InvoicePdfArgs args = sampleArgs();
            // The first line decides whether the discount column takes its share of the width; the
            // second has no discount in either pass and brings the longer quantity, 12.125.
            args.orders = {QVariantMap{{"name", "پنیر"},
                                       {"price", 48000},
                                       {"count", 0.375},
                                       {"off", discounted ? "10" : "0"}},
                           QVariantMap{{"name", "زعفران"}, {"price", 90000}, {"count", 12.125}}};
            const PdfFacts facts = render(args);
            QVERIFY2(facts.text.contains(QStringLiteral("0.375")), qPrintable(facts.text));
            QVERIFY2(facts.text.contains(QStringLiteral("12.125")), qPrintable(facts.text));
        }
    }

    void noLinesGiveHeaderOnlyTable() {
        InvoicePdfArgs args = sampleArgs();
        args.orders.clear();
        args.finalPrice = 0;
        const PdfFacts facts = render(args);
        QVERIFY(facts.text.contains(QStringLiteral("نام کالا")));
        // In the extracted text the number comes before its label. The \b keeps the 0 from
        // matching as the end of a number such as 10.
        QVERIFY(facts.text.contains(QRegularExpression(QStringLiteral("\\b0\\s+تعداد اقلام"))));
        QCOMPARE(facts.pages, 1);
    }

    // A sheet with more lines than fit continues on a next page, the header repeated.
    void longSheetContinuesWithTheHeaderRepeated() {
        InvoicePdfArgs args = sampleArgs();
        // A roll would grow taller instead of breaking, so the test needs a paper of fixed height.
        args.paperSize = QStringLiteral("a5");
        args.orders.clear();
        for (int i = 1; i <= 60; ++i) {
            args.orders.append(QVariantMap{
                {"name", QStringLiteral("کالا %1").arg(i)}, {"price", 1000 * i}, {"count", 1}});
        }
        const PdfFacts facts = render(args);
        QVERIFY(facts.pages >= 2);
        // The item names hold the word "کالا" but not the whole heading "نام کالا", so the count
        // is that of the headers, one for each page.
        QCOMPARE(facts.text.count(QStringLiteral("نام کالا")), facts.pages);
        for (int i = 1; i <= 60; ++i) {
            QVERIFY2(facts.text.contains(QStringLiteral("کالا %1").arg(i)),
                     qPrintable(QString::number(i)));
        }
        QVERIFY(facts.text.contains(QStringLiteral("تعداد اقلام")));
    }

    // The logo: fetched, a non-image answer, a server that never answers, a relative path.
    void logoSources_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("image");  // the picture in the PDF
        QTest::newRow("fetched picture") << "png"
                                         << "20x10";
        QTest::newRow("answer not an image: built-in mark") << "text"
                                                            << "48x48";
        QTest::newRow("never answers: built-in mark") << "silent"
                                                      << "48x48";
        QTest::newRow("relative path behind the server base") << "relative"
                                                              << "20x10";
        QTest::newRow("no address: built-in mark") << "none"
                                                   << "48x48";
    }
    void logoSources() {
        QFETCH(QString, mode);
        QFETCH(QString, image);
        LogoServer server;
        server.body = mode == "text" ? QByteArray("<html>not found</html>") : pngOf(20, 10);
        server.silent = mode == "silent";
        // Keeps the silent case short: the fetch gives up after 300 ms, well within the 20 seconds
        // that generate waits.
        InvoicePdfHelper::setLogoTimeoutMs(300);
        FakeClock clock(kNow);
        InvoicePdfHelper::setClock(&clock);
        // Set only now because the port is known once the server listens; the relative path is
        // resolved against this address.
        qputenv("SOLVANTA_SITE_API", server.url(QString()).toUtf8());
        InvoicePdfArgs args = sampleArgs();
        args.logoUrl = mode == "relative" ? QStringLiteral("/media/logo/7.png")
                       : mode == "none"   ? QString()
                                          : server.url(QStringLiteral("logo.png"));
        const PrintDocument document = generate(args);
        // Put back before the first check, because a failed check returns from the function at
        // once. Later tests would then keep the short timeout and a pointer to a clock that no
        // longer exists.
        InvoicePdfHelper::setLogoTimeoutMs(4000);
        InvoicePdfHelper::setClock(nullptr);
        qunsetenv("SOLVANTA_SITE_API");
        QVERIFY(document.isValid());
        const PdfFacts facts = readPdf(document.toPdf());
        // Exactly one picture is expected, so a document holding both the fetched logo and the
        // built-in mark fails too.
        QCOMPARE(facts.images, QStringList{image});
        QVERIFY(facts.text.contains(QStringLiteral("1403/7/9")));
        if (mode == "relative") {
            // The base ends in a slash and the path begins with one, yet the request must have
            // just one between them, and it must be the only request made.
            QCOMPARE(server.requests, QStringList{"GET /media/logo/7.png HTTP/1.1"});
        }
    }
};

Q_DECLARE_METATYPE(StoreProducts)

QTEST_MAIN(InvoicePdfHelperTest)
#include "invoice_pdf_helper_test.moc"
