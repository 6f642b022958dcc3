// The first download of a large store (20k products, 50k invoices of the last 90 days) from the
// server double into a fresh database.
//
// BM_InitDownloadLargeStore: everything, the double building its pages included.
// BM_InitDownloadLocalWork: the program's own work only. The double's answers are recorded once
// and handed back as stored bytes, so what is timed is the requests over the loopback, parsing
// the answers, turning rows into table rows and the page writes.
#include "db/db.h"
#include "platform/clock.h"
#include "services/http_client.h"
#include "services/init_download.h"

#include "server/http_routes.h"
#include "server/store_fixtures.h"
#include "server/test_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

const QDate kToday(2025, 3, 7);

QCoreApplication& application() {
    static int argc = 0;
    static QCoreApplication* app = QCoreApplication::instance()
                                       ? QCoreApplication::instance()
                                       : new QCoreApplication(argc, nullptr);
    return *app;
}

// The double serving the large store, and the sign-in values of that store.
struct Served {
    TestServer server;
    StoreFixture store;
    HttpClient http;
    InitAccountValues values;

    Served(int products, int invoices) : store(StoreFixture::large(kToday, products, invoices)) {
        server.start(0);
        testserver::HttpState::of(server).addStore(store);
        http.setBaseAddress([this] { return server.baseAddress(); });
        QJsonObject answer = store.account;
        answer.insert(QStringLiteral("userCode"), store.userCode);
        answer.insert(QStringLiteral("userId"), store.userId);
        values = *InitAccountValues::fromCheckAnswer(store.phone, answer);
    }
};

// One download into a fresh database; false when it failed.
bool downloadOnce(Served& served, FakeClock& clock, benchmark::State* state) {
    if (state) {
        state->PauseTiming();
    }
    QTemporaryDir folder;
    DB::instance().open(folder.path());
    DB::instance().setClock(&clock);
    bool ok = false;
    {
        InitDownload download(served.http, DB::instance());
        download.setFinishDelayMs(0);
        download.setDeviceId(QStringLiteral("WIN_BENCH_user"));
        QEventLoop loop;
        QObject::connect(&download, &InitDownload::finished, &loop, [&](bool done, const QString&) {
            ok = done;
            loop.quit();
        });
        if (state) {
            state->ResumeTiming();
        }
        download.start(served.values);
        loop.exec();
        if (state) {
            state->PauseTiming();
        }
    }
    DB::instance().setClock(nullptr);
    DB::instance().close();
    if (state) {
        state->ResumeTiming();
    }
    return ok;
}

void BM_InitDownloadLargeStore(benchmark::State& state) {
    application();
    FakeClock clock(QDateTime(kToday, QTime(12, 0)));
    Served served(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        if (!downloadOnce(served, clock, &state)) {
            state.SkipWithError("the download failed");
        }
    }
}

struct RecordedAnswer {
    QString path;
    QByteArray body;
};

// Every answer of one download, in the order the download asked for them.
QList<RecordedAnswer> recordAnswers(Served& served, FakeClock& clock) {
    testserver::HttpState& state = testserver::HttpState::of(served.server);
    state.clearRequests();
    if (!downloadOnce(served, clock, nullptr)) {
        return {};
    }
    const QList<testserver::LoggedRequest> requests = state.requests();
    QList<RecordedAnswer> answers;
    for (const testserver::LoggedRequest& request : requests) {
        QEventLoop loop;
        QByteArray body;
        served.http.postForm(request.path, request.fields, &loop, [&](const HttpAnswer& answer) {
            body = QJsonDocument(answer.json).toJson(QJsonDocument::Compact);
            loop.quit();
        });
        loop.exec();
        answers.append({request.path, body});
    }
    state.clearRequests();
    return answers;
}

void BM_InitDownloadLocalWork(benchmark::State& state) {
    application();
    FakeClock clock(QDateTime(kToday, QTime(12, 0)));
    Served served(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const QList<RecordedAnswer> answers = recordAnswers(served, clock);
    if (answers.isEmpty()) {
        state.SkipWithError("the recording download failed");
        return;
    }
    testserver::HttpState& http = testserver::HttpState::of(served.server);
    for (auto _ : state) {
        state.PauseTiming();
        for (const RecordedAnswer& answer : answers) {
            http.answerNext(answer.path, answer.body);
        }
        state.ResumeTiming();
        if (!downloadOnce(served, clock, &state)) {
            state.SkipWithError("the download failed");
        }
    }
    state.counters["requests"] = static_cast<double>(answers.size());
}

}  // namespace

BENCHMARK(BM_InitDownloadLargeStore)
    ->Args({20000, 50000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->UseRealTime();

BENCHMARK(BM_InitDownloadLocalWork)
    ->Args({20000, 50000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

BENCHMARK_MAIN();
