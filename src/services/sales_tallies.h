#pragma once

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <array>
#include <map>
#include <optional>
#include <unordered_map>

#include "db/analytics_reads.h"
#include "util/money.h"

// What the management dashboards add up of a period's sales, one invoice at a time: the
// analytics page's figures (sales at list price, cost, discounts, best sellers, hours) and the
// profit-and-loss page's (sales, discounts, cost by day and by what each line is credited to).
// An invoice can be taken away again with the same rule (sign -1), so a kept whole-period tally
// follows an edited or deleted sale exactly; the tallies keep how many invoices or lines make
// each entry, and an entry left with none is as if it had never been.
class SalesTallies {
public:
    // What a sale line is credited to on the profit-and-loss page: its product's category when
    // the product is found at reading time (by the line's "productId"), else the category the
    // line carries, else the general one. The product is looked up when the figures are read,
    // so a product filed anew moves its past sales with it.
    struct CategoryKey {
        bool hasProduct = false;
        qint64 productId = 0;
        QString lineCategory;
        bool operator==(const CategoryKey& other) const {
            return hasProduct == other.hasProduct && productId == other.productId &&
                   lineCategory == other.lineCategory;
        }
    };
    struct CategorySums {
        qint64 lines = 0;
        money::Total revenue;  // after the line's and its share of the invoice's discounts
        money::Total costOfGoods;
        qint64 unitsSold = 0;
    };
    struct DaySums {
        qint64 invoices = 0;
        money::Total revenue;  // after every discount
        money::Total costOfGoods;
    };
    struct ProductSums {
        QString name;  // as the first line counted names it
        qint64 lines = 0;
        double quantity = 0;
        money::Total revenue;  // after the line's own discount
        money::Total profit;
    };
    struct HourSums {
        money::Total sales;
        qint64 count = 0;
    };

    // What the tallies keep: everything, or all but the best sellers (a day of the store's
    // book, which the profit-and-loss statement of a range of days adds up).
    enum class Scope { Everything, WithoutProducts };

    explicit SalesTallies(Scope scope = Scope::Everything) : _scope(scope) {}

    // Adds (`sign` 1) or takes away (-1) one invoice dated `day` with its object lines.
    void add(const analyticsreads::InvoiceFigures& invoice, const QDate& day,
             const QList<QJsonObject>& lines, int sign = 1);
    // Adds (`sign` 1) or takes away (-1) every invoice `other` holds, as if each were added here.
    void merge(const SalesTallies& other, int sign = 1);

    qint64 invoiceCount() const { return _invoiceCount; }
    // The analytics page's sums: sales at list price, production cost, every discount.
    const money::Total& listedSales() const { return _listed; }
    const money::Total& cost() const { return _cost; }
    const money::Total& listedDiscounts() const { return _listedDiscounts; }
    // The profit-and-loss sums: sales at the lines' own prices, every discount, what came in.
    const money::Total& grossSales() const { return _gross; }
    const money::Total& grossDiscounts() const { return _grossDiscounts; }
    const money::Total& netRevenue() const { return _netRevenue; }

    // Entries with no invoice or line left are skipped by the readers below.
    const std::map<qint64, DaySums>& days() const { return _days; }  // by Julian day
    const std::array<HourSums, 24>& hours() const { return _hours; }
    const std::unordered_map<qint64, ProductSums>& products() const { return _products; }
    QList<std::pair<CategoryKey, CategorySums>> categories() const;

    // Whether a sum passed the money bound: it then holds the bound, and a taken-away invoice
    // cannot be taken back out of it.
    bool overflowed() const;

    QByteArray serialized() const;
    // merge() of the tallies `bytes` holds, read straight into these (no tallies made between);
    // false when `bytes` is no tally this build wrote (these are then partly merged).
    bool mergeSerialized(const QByteArray& bytes, int sign = 1);
    // Nothing when `bytes` is no tally this build wrote.
    static std::optional<SalesTallies> deserialized(const QByteArray& bytes);

private:
    Scope _scope = Scope::Everything;
    qint64 _invoiceCount = 0;
    money::Total _listed;
    money::Total _cost;
    money::Total _listedDiscounts;
    money::Total _gross;
    money::Total _grossDiscounts;
    money::Total _netRevenue;
    std::map<qint64, DaySums> _days;
    std::array<HourSums, 24> _hours{};
    std::unordered_map<qint64, ProductSums> _products;
    struct CategoryKeyHash {
        size_t operator()(const CategoryKey& key) const;
    };
    // Node-based: a line's entry stays where it is while the invoice's later lines add theirs.
    std::unordered_map<CategoryKey, CategorySums, CategoryKeyHash> _categories;
};
