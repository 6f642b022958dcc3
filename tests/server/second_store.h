#pragma once

#include "server/store_fixtures.h"

#include <QDate>

// A second demo store, of another account and phone, for signing a device in to one account
// after another: a bakery with one customer (the first demo store's customer's phone under
// another name), two products (one under the id of the first store's cake) and no other rows.
namespace secondstore {

StoreFixture fixture(const QDate& today);

}  // namespace secondstore
