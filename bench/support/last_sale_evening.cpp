/*
 * Fixes the evening on the first call to clock(), so --days-ago has to be read before that.
 */
#include "support/last_sale_evening.h"
#include "db/db.h"
#include "platform/clock.h"
#include "support/store_generator.h"

FakeClock& LastSaleEvening::clock() {
    static FakeClock evening(QDateTime(StoreGenerator::lastSaleDay(), QTime(18, 0)));
    return evening;
}

bool LastSaleEvening::openStore(const QString& name) {
    // A later call with another name opens nothing.
    static const bool ready = [&name] {
        const bool opened = StoreGenerator::openPrivateCopy(name);
        DB::instance().setClock(&clock());
        return opened;
    }();
    return ready;
}
