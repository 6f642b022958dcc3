/*
 * Keeps a product's stored stock in step with the counts that server broadcasts carry, less what
 * this device has sold but not yet sent. ServerStock::store compares running numbers first, then
 * has localCount subtract the unsent units and hands the result to writeStock, which stores it and
 * raises the screens' event. The unsent totals stay in the object, so it must not outlive its
 * broadcast.
 */
#include "link/server_stock.h"

#include "bus/bus_events.h"
#include "db/applied_broadcast_store.h"
#include "db/db.h"
#include "db/invoice_queue_store.h"
#include "link/broadcast_reading.h"
#include "util/json_number.h"
#include "db/product_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace broadcast {

namespace {

// What the unsent sales take of each product, from their lines; none when the read failed.
// They are few (the partial index of unregistered sales serves the read).
std::optional<QHash<qint64, double>> unsentSaleQuantities() {
    const ReadResult<QStringList> texts = InvoiceQueueStore(DB::instance()).unsentOrderTexts();
    if (!texts.ok) {
        return std::nullopt;
    }
    QHash<qint64, double> taken;
    for (const QString& text : texts.value) {
        const QJsonArray lines = QJsonDocument::fromJson(text.toUtf8()).array();
        for (const QJsonValue& value : lines) {
            const QJsonObject line = value.toObject();
            const auto productId = jsonnum::readWhole(line.value(QStringLiteral("productId")));
            const auto count = jsonnum::readReal(line.value(QStringLiteral("count")));
            // A product found in several lines or sales is summed: lines of 2 and 3 leave 5. A
            // line without a readable id and count is passed over and does not fail the read.
            if (productId && count) {
                taken[*productId] += *count;
            }
        }
    }
    return taken;
}

}  // namespace

void writeStock(const BroadcastContext& ctx, qint64 productId, double count) {
    need(ProductStore(DB::instance()).updateProductCount(productId, count), "updateProductCount");
    ctx.service.invoke(busevent::changeProductCount, {{"productId", productId}, {"count", count}});
}

double ServerStock::localCount(qint64 productId, double serverCount) {
    if (!_unsent) {
        _unsent = unsentSaleQuantities();
        need(_unsent.has_value(), "unsentSaleQuantities");
    }
    // A product with no unsent sale keeps the server's count; with 3 units unsent, a server count
    // of 10 becomes 7.
    return serverCount - _unsent->value(productId, 0.0);
}

double ServerStock::store(qint64 productId, double serverCount) {
    DB& db = DB::instance();
    if (_runningNumber > 0) {
        const ReadResult<qint64> newest = AppliedBroadcastStore(db).countOrder(productId);
        need(newest.ok, "countOrder");
        // Only a strictly newer number counts: with 8 recorded, broadcast 7 returns the kept
        // count, while 8 writes again. Where the product holds no count, this one is written after
        // all.
        if (newest.value > _runningNumber) {
            // A newer count is kept; one that cannot be read must not be written over.
            bool read = false;
            const auto kept = ProductStore(db).getProductCount(productId, &read);
            need(read, "getProductCount");
            if (kept)
                return *kept;
        }
    }
    const double count = localCount(productId, serverCount);
    writeStock(_ctx, productId, count);
    if (_runningNumber > 0)
        need(AppliedBroadcastStore(db).storeCountOrder(productId, _runningNumber),
             "storeCountOrder");
    return count;
}

}  // namespace broadcast
