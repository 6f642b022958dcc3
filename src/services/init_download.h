#pragma once

#include "models/store_products.h"
#include "models/user_model.h"
#include "services/init_rows.h"

#include <QDate>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <optional>
#include <stdexcept>

class DB;
class HttpClient;
struct HttpAnswer;

// The account values of an accepted sign-in code, handed to the first download.
struct InitAccountValues {
    std::optional<qint64> userId;
    QString phone;     // the mobile number typed at login
    QString userCode;  // the account code: a credential, never logged
    std::optional<QString> status;
    std::optional<QString> city;
    std::optional<QString> province;
    std::optional<QString> storeName;
    std::optional<QString> area;
    std::optional<qint64> deviceNumber;
    std::optional<QString> deviceCode;
    std::optional<QString> managerName;
    std::optional<QString> address;
    QJsonValue currentTurn = QJsonValue::Undefined;    // as the answer gave it
    QJsonValue turnResetTime = QJsonValue::Undefined;  // as the answer gave it

    // Reads an accepted "apis/checkOtp-d" answer. Fails (with the reason in *error) when
    // "userCode" is not a text.
    static std::optional<InitAccountValues> fromCheckAnswer(const QString& phone,
                                                            const QJsonObject& answer,
                                                            QString* error = nullptr);
    // The values of an account already stored here, for downloading its store again: its
    // phone, code and every field the row keeps. The queue's number and reset time are left
    // to the download's summary.
    static InitAccountValues fromStoredAccount(const userModel& account);
};

// The status text and progress value (0 to 1) the download's dialog shows.
class SyncProgressController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString status() const { return _status; }
    double progress() const { return _progress; }
    void updateStatus(const QString& status, double progress);

signals:
    void changed();

private:
    QString _status;
    double _progress = 0.0;
};

// What the download needs of the rest of the program beyond the database and HTTP: the shared
// holders, the link and the signed-in account. Each may be left empty.
struct InitDownloadPorts {
    // Empties the shared product list (without a notification) as the download starts.
    std::function<void()> clearSharedProducts;
    // Hands every downloaded product to the shared product list.
    std::function<void(const QList<StoreProducts>& products)> setProducts;
    // After every page is stored: refresh the statistics and the shared waiting-order list.
    std::function<void()> refreshHolders;
    // Clears the link's flags and starts the link for the account row just written.
    std::function<void()> startLink;
    // Makes the account the signed-in one and marks this process's session as checked.
    std::function<void(const userModel& account)> signIn;
};

// The fifteen kinds of records, in the order they are downloaded.
struct InitKind {
    QString syncType;  // the request's "sync_type"
    QString label;     // shown in the status text
    double start = 0.0;
    double weight = 0.0;
    QString table;
};
const QList<InitKind>& initKinds();

// The first download of a store's data after an accepted sign-in code: the summary, then every
// kind page by page, each page written in one transaction. The account row and the replay
// marker are written only once every page is stored, so a download that fails half-way leaves
// no account row: the start gate then clears the partial data instead of opening the shell on
// it. One run at a time.
class InitDownload : public QObject {
    Q_OBJECT
public:
    InitDownload(HttpClient& http, DB& db, InitDownloadPorts ports = {}, QObject* parent = nullptr);
    ~InitDownload() override;

    // Starts the download; false (and nothing done) while one is running.
    bool start(const InitAccountValues& values);
    bool isRunning() const { return _running; }
    // Ends the run under way without a word: answers still to come are dropped and nothing more
    // is written (the store it was filling has been signed out).
    void abandon();

    SyncProgressController& progress() { return _progress; }

    // The pause after "تکمیل نهایی..." before the shell opens (500 ms; tests set 0).
    void setFinishDelayMs(int milliseconds) { _finishDelayMs = milliseconds; }
    // The device identity sent with the summary (globalDeviceId() by default).
    void setDeviceId(const QString& deviceId) { _deviceId = deviceId; }

    // The text shown when a download fails: the prefix and the reason.
    static QString failureText(const QString& reason);

signals:
    // Once per run. On failure `message` is the full text to show the user.
    void finished(bool ok, const QString& message);

private:
    struct PageState {
        int kindIndex = 0;
        int page = 1;
        int pages = 0;
        int attempt = 0;
    };

    void requestSummary();
    void onSummary(const HttpAnswer& answer);
    void nextKind();
    void requestPage();
    void onPage(const HttpAnswer& answer);
    bool storePage(const InitKind& kind, const QJsonArray& data, QString* reason);
    void completeKind();
    void finishPages();
    void succeed();
    void fail(const QString& reason, const QString& logDetail = QString());

    HttpClient& _http;
    DB& _db;
    InitDownloadPorts _ports;
    SyncProgressController _progress;
    int _finishDelayMs = 500;
    QString _deviceId;
    bool _running = false;
    quint64 _run = 0;  // tells a stale answer of an earlier run from the current one

    InitAccountValues _values;
    userModel _account;
    QHash<QString, qint64> _counts;
    qint64 _pageSize = 1000;
    qint64 _lastTempId = 0;
    std::optional<qint64> _storeTurn;  // the store's queue number, when the answers state one
    QString _dateFrom;
    initrows::RowContext _rows;
    QList<StoreProducts> _products;
    PageState _state;
};
