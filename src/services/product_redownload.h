#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QList>
#include <QString>

#include "models/store_products.h"

#include <functional>
#include <optional>

class Clock;
class HttpClient;

// The home page's re-download of every product of the store from the server ("apis/init",
// "sync_type" "products"), page by page, each page written in one transaction. Allowed once per
// 10 minutes after a run that finished; a failed run may be tried again at once. The wait and a
// run under way belong to the signed-in store: a sign-out ends the run and forgets the wait.
class ProductReDownload : public QObject {
    Q_OBJECT
public:
    // `http` sends the requests (its base address is the server's); `clock` times the wait.
    ProductReDownload(HttpClient* http, const Clock* clock, QObject* parent = nullptr);

    bool isSyncing() const { return _syncing; }
    // Every product after the last finished run, lowest stock first.
    const QList<StoreProducts>& readProducts() const { return _all; }
    // Starts a run unless one is running or the wait has not passed (then `refused` tells why).
    void start();

    // The wait text for the time left: "3 دقیقه و 5 ثانیه", "3 دقیقه", "45 ثانیه".
    static QString waitText(qint64 remainingMs);
    // When the signed-in store's last run finished, shared by every home page of the process;
    // forgotten at every sign-out (tests reset it).
    static std::optional<QDateTime>& lastProductSync();
    // Writes one product object of a page: the row of its id updated, or a new row inserted,
    // its picture's address made from `serverBase` as the first download makes it. False (and
    // *error) when its "id" is no whole number or the database refused.
    static bool writeProduct(const QJsonObject& object, const QString& serverBase, QString* error);

    static constexpr int kRequestTimeoutMs = 20000;
    static constexpr qint64 kWaitMs = 10 * 60 * 1000;

signals:
    void syncingChanged(bool syncing);
    // The run ended and the list was read again (readProducts()): `products` were written.
    void finished(int products);
    void refused(const QString& message);
    void failed(const QString& message);

private:
    void _requestPage();
    void _fail(const QString& error, bool withMessage = true);
    void _finish();
    void _setSyncing(bool syncing);

    HttpClient* _http;
    const Clock* _clock;
    bool _syncing = false;
    int _page = 1;
    int _written = 0;
    quint64 _run = 0;  // answers of an ended run are dropped
    QString _userCode;
    QString _userName;
    QList<StoreProducts> _all;
};
