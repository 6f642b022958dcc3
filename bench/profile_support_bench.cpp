// The account pages on a large store: the profile hub opening and a tap's access-flag read, the
// support conversation of 2,000 messages shown after its answer and scrolled, and the store QR's
// A4 PDF.
#include "support/bench_main.h"
#include "constants.h"
#include "db/db.h"
#include "providers/connecting_state.h"
#include "screens/components/qr_modal_widget.h"
#include "providers/access_gate.h"
#include "screens/messanger/help_message.h"
#include "screens/messanger/help_message_list.h"
#include "screens/profile_screen/profile_screen.h"
#include "support/store_generator.h"
#include "util/qr_code.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPainter>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

// Opens the large store if no database is open yet; one that is already open is taken as it is,
// whatever folder it came from. On failure the benchmark is marked as skipped and false comes
// back. The caller then has to return at once, since SkipWithError does not leave the function.
bool openLargeStore(benchmark::State& state) {
    static const QString folder = StoreGenerator::largeStoreFolder();
    if (!DB::instance().isOpen() && !DB::instance().open(folder)) {
        state.SkipWithError("cannot open the large store");
        return false;
    }
    return true;
}

// Puts one fixed account into the process-wide constants. Nothing here takes it back, so it stays
// set for benchmarks that run later in the same process.
void signIn() {
    userModel user;
    user.id = 25;
    user.userName = QStringLiteral("09120000001");
    user.userCode = QStringLiteral("SC-25");
    user.name = QStringLiteral("کافه نمونه");
    user.status = QStringLiteral("کافه");
    constants::setUser(user);
    constants::setSmsCount(120);
    constants::setActiveProvider(true);
}

// From the route's page being made to its first frame painted.
void BM_ProfileHubOpens(benchmark::State& state) {
    if (!openLargeStore(state)) {
        return;
    }
    signIn();
    ConnectingState connection;
    for (auto _ : state) {
        // Timed by hand so that the figure stops at the painted frame: the hub is destroyed at the
        // end of the loop body, after SetIterationTime has taken the reading.
        QElapsedTimer clock;
        clock.start();
        ProfileScreenPorts ports = defaultProfileScreenPorts(DB::instance());
        ports.connectingState = &connection;
        ProfileScreen hub(ports);
        hub.resize(1400, 900);
        QImage frame(hub.size(), QImage::Format_ARGB32_Premultiplied);
        // The hub is never shown. QWidget::render polishes and lays out a hidden widget before it
        // paints, so that work is in the figure too.
        hub.render(&frame);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ProfileHubOpens)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// What a tap on a gated entry reads before anything opens.
void BM_TapFlagRead(benchmark::State& state) {
    if (!openLargeStore(state)) {
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(accessgate::read(AccessFlag::ViewReports));
    }
}
BENCHMARK(BM_TapFlagRead)->Unit(benchmark::kMicrosecond);

// Builds the bytes of a load answer with ids running down from count to 1. Id 1998 gets the long
// text (1998 % 3 is 0), type 0 and day 11 (1 + 1998 % 28); id 1999 gets the short text and type 1.
// The day stays within 1 to 28, so the date is valid, but it does not follow the order of the ids.
QByteArray conversation(int count) {
    QJsonArray messages;
    for (int i = count; i > 0; --i) {
        messages.append(QJsonObject{
            {QStringLiteral("id"), i},
            {QStringLiteral("text"),
             i % 3 == 0
                 ? QStringLiteral(
                       "سلام، فاکتور شماره %1 چاپ نمی‌شود. لطفاً راهنمایی کنید که از کدام بخش تنظیمات باید چاپگر را انتخاب کنم؟")
                       .arg(i)
                 : QStringLiteral("پیام کوتاه %1").arg(i)},
            {QStringLiteral("date"),
             QStringLiteral("2024-03-%1 10:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
            {QStringLiteral("type"), i % 2}});
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("check"), true}, {QStringLiteral("messages"), messages}})
        .toJson(QJsonDocument::Compact);
}

// From the load answer's bytes to the newest messages painted at the bottom.
void BM_ConversationShown(benchmark::State& state) {
    const QByteArray answer = conversation(int(state.range(0)));
    HelpMessageList list;
    list.resize(1100, 760);
    list.show();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const QJsonObject json = QJsonDocument::fromJson(answer).object();
        std::optional<QList<HelpMessage>> messages = help_messages::readLoadAnswer(json);
        // The first pass fills an empty model and later passes replace the messages of the pass
        // before. The model has to hold them before the scroll, and the scroll has to come before
        // the render, or the frame would not show the newest ones.
        list.messageModel()->setMessages(std::move(*messages));
        list.scrollToNewest();
        list.viewport()->render(&frame);
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
    }
}
BENCHMARK(BM_ConversationShown)
    ->Arg(2000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

// The load answer read into messages, the part of the above before anything is drawn.
void BM_ConversationReadOnly(benchmark::State& state) {
    const QByteArray answer = conversation(2000);
    for (auto _ : state) {
        const QJsonObject json = QJsonDocument::fromJson(answer).object();
        benchmark::DoNotOptimize(help_messages::readLoadAnswer(json));
    }
}
BENCHMARK(BM_ConversationReadOnly)->Unit(benchmark::kMillisecond);

// One scroll step up through the shown conversation, repainted: what each wheel notch costs.
void BM_ConversationScrollStep(benchmark::State& state) {
    const QByteArray answer = conversation(2000);
    HelpMessageList list;
    list.resize(1100, 760);
    list.show();
    list.messageModel()->setMessages(
        *help_messages::readLoadAnswer(QJsonDocument::fromJson(answer).object()));
    list.scrollToNewest();
    QScrollBar* bar = list.verticalScrollBar();
    QImage frame(list.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The step is 72 scroll-bar units and setValue clamps at the minimum, so from 50 above it
        // the bar stops at the minimum; the next pass then jumps to the bottom before stepping.
        // Without the jump, later passes would repaint an unmoved view.
        if (bar->value() <= bar->minimum()) {
            bar->setValue(bar->maximum());
        }
        bar->setValue(bar->value() - 72);
        list.viewport()->render(&frame);
    }
}
BENCHMARK(BM_ConversationScrollStep)->Unit(benchmark::kMicrosecond);

// The A4 export: the code painted into its PNG and laid on the page, PDF bytes out.
void BM_QrPdfBuilt(benchmark::State& state) {
    const QString link = QStringLiteral("https://api.solvanta.app/apis/store/25");
    for (auto _ : state) {
        const qrcode::QrMatrix matrix = qrcode::encode(link);
        const QImage painted =
            qrcode::render(matrix, QRModalWidget::kImageSide, QRModalWidget::codeColour());
        // The PNG round trip is part of the timed work: the painted code is written into png
        // through the buffer and decoded again for the page. png is declared before the buffer
        // because the buffer writes into it.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        painted.save(&buffer, "PNG");
        const QByteArray pdf = QRModalWidget::pageDocument(QImage::fromData(png, "PNG"))
                                   .toPdf(QStringLiteral("qr_code"));
        benchmark::DoNotOptimize(pdf.size());
    }
}
BENCHMARK(BM_QrPdfBuilt)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
