/*
 * Answers the HTTP requests about a store's profile: province and county lists, the logo, delivery
 * addresses, and stored pictures and map tiles. The profile endpoints, apart from the county
 * lookup, first find the signed store, then read the request's fields and change the shared
 * HttpState or the store's memory. A logo goes into the media map under the same path the media
 * route later looks up, so both sides must spell that path alike. Addresses are kept per store
 * phone and found again by the id handed out when they were added.
 */
#include "server/store_profile_routes.h"

#include "server/store_account_memory.h"
#include "server/test_server.h"

#include <QFile>
#include <QJsonArray>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace testserver {

namespace {

// The provinces the double knows, each with its counties, in order.
const QList<QPair<QString, QStringList>>& provinceCounties() {
    // Built once, on the first call. A list rather than a hash keeps the provinces in this order
    // in the answer.
    static const QList<QPair<QString, QStringList>> table = {
        {QStringLiteral("تهران"),
         {QStringLiteral("تهران"), QStringLiteral("ری"), QStringLiteral("شمیرانات"),
          QStringLiteral("اسلامشهر")}},
        {QStringLiteral("اصفهان"),
         {QStringLiteral("اصفهان"), QStringLiteral("کاشان"), QStringLiteral("نجف‌آباد")}},
        {QStringLiteral("فارس"),
         {QStringLiteral("شیراز"), QStringLiteral("مرودشت"), QStringLiteral("کازرون")}},
        {QStringLiteral("خراسان رضوی"),
         {QStringLiteral("مشهد"), QStringLiteral("نیشابور"), QStringLiteral("سبزوار")}},
    };
    return table;
}

// The provinces answer sends this list under "status".
const QStringList& activityKinds() {
    static const QStringList kinds = {QStringLiteral("سوپرمارکت"), QStringLiteral("کافه"),
                                      QStringLiteral("رستوران"), QStringLiteral("پوشاک"),
                                      QStringLiteral("داروخانه")};
    return kinds;
}

// An unknown province gives nullopt rather than an empty list, so cities can answer "check" false
// for it, while provinces turns it into an empty list. The name must match the table exactly.
std::optional<QStringList> countiesOf(const QString& province) {
    for (const auto& [name, counties] : provinceCounties()) {
        if (name == province) {
            return counties;
        }
    }
    return std::nullopt;
}

QJsonArray texts(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// The position of the store's address with the request's "id", or -1.
qsizetype addressIndex(const LoggedRequest& request, HttpState& state, StoreFixture* store) {
    if (!store) {
        return -1;
    }
    bool ok = false;
    // A missing or non-numeric id leaves ok false, which keeps the loop below from running, so the
    // 0 it yields is never compared with an address.
    const qint64 id = request.field(QStringLiteral("id")).toLongLong(&ok);
    // value() looks the phone up without adding an empty list for a store that has no addresses.
    const QList<QJsonObject>& list = state.addresses.value(store->phone);
    for (qsizetype i = 0; ok && i < list.size(); ++i) {
        if (list[i].value(QStringLiteral("id")).toInteger() == id) {
            return i;
        }
    }
    return -1;
}

QHttpServerResponse notFound() {
    return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
}

}  // namespace

// A store that is not signed in gets refused() here, not the "check" false that the logo and
// address endpoints give.
QHttpServerResponse provinces(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return refused(QStringLiteral("دسترسی غیرمجاز"));
    }
    QStringList names;
    for (const auto& entry : provinceCounties()) {
        names << entry.first;
    }
    // "city" holds the counties of the store's own province.
    const QString own = accountNow(store->account, state.server().storeMemory(store->userId))
                            .value(QStringLiteral("storeProvince"))
                            .toString();
    // A store whose province is not in the table gets an empty "city" list, and the rest of the
    // answer is unchanged.
    return json({{QStringLiteral("provinces"), texts(names)},
                 {QStringLiteral("city"), texts(countiesOf(own).value_or(QStringList()))},
                 {QStringLiteral("area"), texts({QStringLiteral("حومه شهر")})},
                 {QStringLiteral("status"), texts(activityKinds())}});
}

QHttpServerResponse cities(const LoggedRequest& request, HttpState&) {
    const std::optional<QStringList> counties =
        countiesOf(request.field(QStringLiteral("province")));
    if (!counties) {
        return json({{QStringLiteral("check"), false}});
    }
    return json({{QStringLiteral("check"), true}, {QStringLiteral("allCity"), texts(*counties)}});
}

QHttpServerResponse editLogo(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    const auto logo = std::find_if(request.files.cbegin(), request.files.cend(),
                                   [](const LoggedFile& f) { return f.name == "logo"; });
    // The end check has to come before logo->data is read. An empty upload is turned away as well,
    // so it never replaces the logo the store has.
    if (!store || logo == request.files.cend() || logo->data.isEmpty()) {
        return json({{QStringLiteral("check"), false}});
    }
    // The number is one more than the count of all stored media, not just this store's: store 7
    // with two pictures already in the map gets "media/logos/7-3.jpg".
    const QString path =
        QStringLiteral("media/logos/%1-%2.jpg").arg(store->userId).arg(state.media.size() + 1);
    // The key has no leading slash because mediaRoute strips it from the requested path. The
    // address given to the device has one.
    state.media.insert(path, logo->data);
    // The home check reports it from now on.
    keepLogo(state.server().storeMemory(store->userId), QLatin1Char('/') + path);
    return json(
        {{QStringLiteral("check"), true}, {QStringLiteral("logo"), QLatin1Char('/') + path}});
}

QHttpServerResponse addAddress(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    if (!store) {
        return json({{QStringLiteral("check"), false}});
    }
    // The id comes from one counter shared by all stores. The request's "storeName" and
    // "storePhone" are kept as "name" and "phone".
    const QJsonObject address{
        {QStringLiteral("id"), state.nextAddressId++},
        {QStringLiteral("name"), request.field(QStringLiteral("storeName"))},
        {QStringLiteral("address"), request.field(QStringLiteral("address"))},
        {QStringLiteral("receiver"), request.field(QStringLiteral("receiver"))},
        {QStringLiteral("phone"), request.field(QStringLiteral("storePhone"))},
        {QStringLiteral("lat"), request.field(QStringLiteral("lat"))},
        {QStringLiteral("lon"), request.field(QStringLiteral("lon"))},
    };
    // The [] creates the store's list when this is its first address.
    state.addresses[store->phone].append(address);
    return json({{QStringLiteral("check"), true}, {QStringLiteral("data"), address}});
}

QHttpServerResponse editAddress(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    // addressIndex gives -1 for a null store as well as for an unknown id, so the one check below
    // also guards the use of store after it.
    const qsizetype index = addressIndex(request, state, store);
    if (index < 0) {
        return json({{QStringLiteral("check"), false}});
    }
    // A reference into the kept list, so the inserts change the stored address in place. Its "id"
    // is not touched and keeps finding it. The name is read from "name" here, where addAddress
    // reads "storeName".
    QJsonObject& address = state.addresses[store->phone][index];
    // Every field is taken as sent: an empty one empties the stored value.
    address.insert(QStringLiteral("name"), request.field(QStringLiteral("name")));
    address.insert(QStringLiteral("address"), request.field(QStringLiteral("address")));
    address.insert(QStringLiteral("receiver"), request.field(QStringLiteral("receiver")));
    address.insert(QStringLiteral("phone"), request.field(QStringLiteral("storePhone")));
    address.insert(QStringLiteral("lat"), request.field(QStringLiteral("lat")));
    address.insert(QStringLiteral("lon"), request.field(QStringLiteral("lon")));
    return json({{QStringLiteral("check"), true}});
}

QHttpServerResponse deleteAddress(const LoggedRequest& request, HttpState& state) {
    StoreFixture* store = signedStore(request, state);
    const qsizetype index = addressIndex(request, state, store);
    if (index < 0) {
        return json({{QStringLiteral("check"), false}});
    }
    // The other addresses keep their ids; only their positions in the list shift, which is why
    // requests name an address by id.
    state.addresses[store->phone].removeAt(index);
    return json({{QStringLiteral("check"), true}});
}

// GET "media/...": a stored logo.
HttpRoute mediaRoute() {
    // The closing true makes this a prefix route: handleRequest then matches every path that
    // starts with "/media/".
    return {QStringLiteral("media/"), QHttpServerRequest::Method::Get,
            [](const QHttpServerRequest& request, TestServer& server) {
                HttpState& state = HttpState::of(server);
                const QString path = request.url().path().mid(1);
                // Logged before the forced failure and the lookup, so requests that end in an
                // error are logged too.
                state.log(path, request);
                // A status above 0 makes every picture request fail with it, whether or not the
                // picture is stored.
                if (state.mediaFailureStatus > 0) {
                    return QHttpServerResponse(
                        QHttpServerResponder::StatusCode(state.mediaFailureStatus));
                }
                const auto it = state.media.constFind(path);
                if (it == state.media.constEnd()) {
                    return notFound();
                }
                return QHttpServerResponse(QByteArrayLiteral("image/jpeg"), *it);
            },
            true};
}

// GET "tiles/<z>/<x>/<y>.png" from the tiles folder. Only the three numbers reach the file
// name, so no request can read outside the folder.
HttpRoute tilesRoute() {
    return {
        QStringLiteral("tiles/"), QHttpServerRequest::Method::Get,
        [](const QHttpServerRequest& request, TestServer& server) {
            HttpState& state = HttpState::of(server);
            const QString path = request.url().path().mid(1);
            state.log(path, request);
            // "tiles/3/5/2.png" splits into "tiles", "3", "5" and "2.png", so exactly four parts
            // are expected.
            const QStringList parts = path.split(QLatin1Char('/'));
            if (state.tilesFolder().isEmpty() || parts.size() != 4 ||
                !parts[3].endsWith(QLatin1String(".png"))) {
                return notFound();
            }
            bool okZ = false, okX = false, okY = false;
            const int z = parts[1].toInt(&okZ);
            const int x = parts[2].toInt(&okX);
            // chopped(4) drops ".png", so "2.png" gives 2.
            const int y = parts[3].chopped(4).toInt(&okY);
            if (!okZ || !okX || !okY || z < 0 || x < 0 || y < 0) {
                return notFound();
            }
            // The name is rebuilt from the parsed numbers, not from the request's text:
            // "tiles/03/5/2.png" opens the file of "tiles/3/5/2.png".
            QFile file(
                QStringLiteral("%1/%2/%3/%4.png").arg(state.tilesFolder()).arg(z).arg(x).arg(y));
            // A tile missing from the folder is answered as not found, like a malformed path.
            if (!file.open(QIODevice::ReadOnly)) {
                return notFound();
            }
            return QHttpServerResponse(QByteArrayLiteral("image/png"), file.readAll());
        },
        true};
}

}  // namespace testserver
