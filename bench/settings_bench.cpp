// The settings page on the large store: opening it while the print system takes 300 ms to list
// its printers (they arrive later, on a worker), and one template keystroke's save.
#include "support/bench_main.h"
#include "db/db.h"
#include "platform/print_service.h"
#include "screens/setting/settings.h"
#include "screens/setting/sms_template_selector_page.h"
#include "support/store_generator.h"

#include <benchmark/benchmark.h>

#include <QEventLoop>
#include <QPlainTextEdit>
#include <QThread>

namespace {

// A print system that is slow to answer.
class SlowPrintService : public RecordingPrintService {
public:
    QList<PrinterInfo> listPrinters() override {
        QThread::msleep(300);
        return {{QStringLiteral("Receipt printer"), QStringLiteral("ipp://r")}};
    }
};

bool openStore() {
    static bool ready = false;
    if (!ready) {
        ready = DB::instance().open(StoreGenerator::largeStoreFolder());
    }
    return ready;
}

// From construction to the first paint; the printers are not waited for.
void BM_SettingsPageOpensWithSlowPrinters(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("store");
        return;
    }
    PrintService::setInstance(std::make_shared<SlowPrintService>());
    for (auto _ : state) {
        auto* page = new Settings(DB::instance());
        page->resize(1200, 800);
        page->show();
        page->repaint();
        state.PauseTiming();
        QEventLoop loop;
        QObject::connect(page, &Settings::printersReady, &loop, &QEventLoop::quit);
        if (!page->printersLoaded()) {
            loop.exec();
        }
        delete page;
        state.ResumeTiming();
    }
    PrintService::setInstance(nullptr);
}
BENCHMARK(BM_SettingsPageOpensWithSlowPrinters)->Unit(benchmark::kMillisecond);

// One keystroke in the template editor: the whole text stored in its row.
void BM_TemplateKeystrokeSave(benchmark::State& state) {
    if (!openStore()) {
        state.SkipWithError("store");
        return;
    }
    SmsTemplateSelectorPage page(DB::instance());
    QString text = page.editor()->toPlainText();
    for (auto _ : state) {
        text += QLatin1Char('x');
        if (text.size() > 400) {
            text.truncate(100);
        }
        page.editor()->setPlainText(text);
    }
}
BENCHMARK(BM_TemplateKeystrokeSave)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv, BenchApp::Widgets);
}
