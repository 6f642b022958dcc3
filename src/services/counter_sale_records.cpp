#include "services/counter_sale_records.h"

#include <QHash>

#include <algorithm>

#include "constants.h"
#include "db/customer_store.h"
#include "db/db.h"
#include "db/product_store.h"
#include "db/sale_invoice_store.h"
#include "db/sent_sale_match.h"
#include "services/counter_sent_sale.h"
#include "util/json_number.h"
#include "util/money.h"

CounterSaleRecords::Stored CounterSaleRecords::storeOffline(const CounterSentSale& sale,
                                                            const QDateTime& now) {
    DB& db = DB::instance();
    StoreMainInvoice row;
    row.id = now.toMSecsSinceEpoch() * 1000;
    row.seqId = sale.seqId;
    row.turn = sale.turn;
    row.off = sale.off;
    row.clubOff = sale.clubOff;
    row.phone = sale.phone;
    row.date = sale.date;
    row.time = sale.time;
    row.allOrders = sale.linesText;
    row.debt = sale.cashPart;
    row.hasDebt = sale.hasDept;
    // The stored totals by the rule of every stored sale, which its registration keeps.
    money::ExactGrossTotal listed;
    for (const QVariant& item : sale.lines) {
        const QVariantMap line = item.toMap();
        listed.add(jsonnum::intOr(line.value(QStringLiteral("basePrice"))),
                   jsonnum::realOr(line.value(QStringLiteral("count")), 0.0));
    }
    row.finalPrice = listed.value();
    row.remindPrice = StoreMainInvoice::remindFor(row.finalPrice, row.debt, row.hasDebt);
    row.selected = false;
    row.paymentItems = sale.payId;
    row.isRegistered = false;
    row.deviceCode = sale.deviceCode;

    // The row and the stock it takes are written together or not at all. The stock is lowered
    // from what is stored now, so sales stored meanwhile are not undone.
    Stored stored;
    stored.written = db.transaction([&] {
        // A failed read is no free id: the row would replace the invoice it could not see.
        bool read = false;
        while (SaleInvoiceStore(db).getStoreMainInvoiceById(row.id, &read)) {
            ++row.id;
        }
        if (!read) {
            stored.failure = db.lastError();
            return false;
        }
        // The sale's one payable rule, and the club credit as stored now, inside this write:
        // a sale whose discounts pass its total, or that spends credit another device has
        // spent meanwhile, is not stored.
        if (!money::saleDiscounts(sale.total, row.off, row.clubOff).fits) {
            stored.failure = QStringLiteral("discounts above the sale's total");
            return false;
        }
        const CustomerStore::ClubCreditTake club =
            CustomerStore(db).checkClubCreditTake(row.phone, row.clubOff);
        if (!club.fits()) {
            stored.failure = club.read ? QStringLiteral("club discount above the stored credit")
                                       : db.lastError();
            return false;
        }
        // The club discount is spent with the sale that takes it, so it is not offered again.
        if (!SaleInvoiceStore(db).insertStoreMainInvoice(row) ||
            !CustomerStore(db).spendUserLottery(row.phone, row.clubOff)) {
            stored.failure = db.lastError();
            return false;
        }
        for (const QVariant& item : sale.lines) {
            const QVariantMap line = item.toMap();
            const qint64 productId = line.value(QStringLiteral("productId")).toLongLong();
            bool read = false;
            const auto stock = ProductStore(db).getProductCount(productId, &read);
            if (!read) {
                stored.failure = db.lastError();
                return false;
            }
            if (!stock) {
                continue;  // A product deleted meanwhile has no stock to lower.
            }
            const double left =
                std::max(0.0, *stock - line.value(QStringLiteral("count")).toDouble());
            if (!ProductStore(db).updateProductCount(productId, left)) {
                stored.failure = db.lastError();
                return false;
            }
            stored.newStock.append({productId, left});
        }
        return true;
    });
    if (!stored.written && stored.failure.isEmpty()) {
        stored.failure = db.lastError();
    }
    stored.rowId = row.id;
    return stored;
}

std::optional<qint64> CounterSaleRecords::storedSaleNumber(const QString& payId, qint64 sentSeqId,
                                                           const QList<StoreProducts>& lines) {
    if (payId.isEmpty()) {
        return std::nullopt;
    }
    // Local ids of offline sales are far above any server id; those are known by their number.
    constexpr qint64 kLocalIdsFrom = 10'000'000'000LL;
    auto numberOf = [](qint64 id, qint64 seqId) {
        return id > 0 && id < kLocalIdsFrom ? id : seqId;
    };
    DB& db = DB::instance();
    if (const auto kept = SaleInvoiceStore(db).getInvoiceByPaymentItem(payId)) {
        return numberOf(kept->id, kept->seqId);
    }
    if (sentSeqId <= 0) {
        return std::nullopt;
    }
    // Registration drops the pay id from the row; the device's sequence number and the same
    // products in the same quantities tell the sale apart from a later one that took the number.
    QHash<qint64, double> wanted;
    for (const StoreProducts& line : lines) {
        wanted[line.id] += line.pSaleCount;
    }
    const QString deviceCode = constants::user().deviceCode.value_or(QString());
    if (const auto row = sentsale::find(db, deviceCode, sentSeqId, wanted)) {
        return numberOf(jsonnum::intOr(row->value(QStringLiteral("id")), 0),
                        jsonnum::intOr(row->value(QStringLiteral("seqId")), 0));
    }
    return std::nullopt;
}
