// The printed invoice: a 50-line sale with the built-in logo laid out and written as PDF bytes,
// on the 80 mm roll and on an A4 sheet (fonts registered once per process, as in the program).
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "support/bench_main.h"
#include "components/invoice_pdf_helper.h"

namespace {

// The paper size is the one input that varies, so the roll and the A4 sheet are timed on identical
// content.
InvoicePdfArgs fiftyLines(const QString& paper) {
    InvoicePdfArgs args;
    args.factorId = QStringLiteral("482193");
    args.storeName = QStringLiteral("کافه نمونه");
    args.phone = QStringLiteral("02188776655");
    args.address = QStringLiteral("تهران، خیابان آزادی، پلاک ۱۲");
    args.turn = 17;
    args.userName = QStringLiteral("سارا احمدی");
    args.userPhone = QStringLiteral("09121234567");
    args.invoiceOff = 5000;
    args.clubOff = 2000;
    args.defaultText = QStringLiteral("از خرید شما سپاسگزاریم");
    args.paperSize = paper;
    double total = 0;
    for (int i = 1; i <= 50; ++i) {
        // Prices cycle between 3,000 and 19,000: i = 16 gives 19,000 and i = 17 gives 3,000.
        const int price = 1000 * (i % 17 + 3);
        args.orders.append(
            QVariantMap{{"name", QStringLiteral("کالای شماره %1 با نام بلند").arg(i)},
                        {"price", price},
                        {"count", i % 4 + 1},
                        {"off", i % 5 == 0 ? "10" : "0"}});
        // The sum is taken before any line's "off": i = 5 has price 8,000 and count 2 and adds
        // 16,000, although its "off" is "10".
        total += price * (i % 4 + 1);
    }
    args.finalPrice = total;
    // The 7,000 is invoiceOff plus clubOff, 5,000 + 2,000, so it has to change together with those
    // two.
    args.remindPrice = total - 7000;
    return args;
}

// Arguments, logo and timestamp are prepared once, so each iteration pays only for the layout and
// the PDF writing.
void pdfOf(benchmark::State& state, const QString& paper) {
    const InvoicePdfArgs args = fiftyLines(paper);
    const QImage logo = InvoicePdfHelper::builtInLogo();
    const QDateTime now = QDateTime::currentDateTime();
    qint64 bytes = 0;
    for (auto _ : state) {
        const QByteArray pdf = InvoicePdfHelper::layoutInvoice(args, logo, now).toPdf();
        // Each iteration overwrites the size, so the counter reports the last PDF rather than a
        // sum.
        bytes = pdf.size();
        benchmark::DoNotOptimize(pdf.data());
    }
    state.counters["pdf_bytes"] = double(bytes);
}

void BM_Receipt80mm(benchmark::State& state) {
    pdfOf(state, QStringLiteral("80mm"));
}
void BM_SheetA4(benchmark::State& state) {
    pdfOf(state, QStringLiteral("a4"));
}
BENCHMARK(BM_Receipt80mm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetA4)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Laying out text with fonts needs a QGuiApplication, but no widgets are involved.
    return runBenchmarks(argc, argv, BenchApp::Gui);
}
