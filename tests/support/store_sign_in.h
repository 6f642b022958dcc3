#pragma once

#include "server/store_fixtures.h"
#include "services/init_download.h"

#include <QJsonObject>

class HttpClient;

// Signing this device in to a store of the server double, as the sign-in screens do.
namespace storesignin {

// The double's answer to the right sign-in code of the store.
QJsonObject codeCheckAnswer(const StoreFixture& store);

// The first download of the store over `http`, then the account in memory (`ports.signIn`, this
// device's account in memory when it has none). True once the download has finished well and
// the store's account is the one in memory.
bool byDownload(HttpClient& http, const StoreFixture& store, InitDownloadPorts ports = {});

}  // namespace storesignin
