/*
 * Keeps running sums of sales, overall and by day, hour, product and category, so that sales can
 * be put in or taken out without reading the others again. add() works out the figures of one
 * sale, merge() combines two tallies, and both take a sign that turns adding into removing. The
 * serialized form can be read back whole or folded straight into an existing tally; the writer and
 * its two readers must agree on the order of fields. Day, product and category entries carry a
 * count, and the adding and merging paths drop an entry when its count returns to zero.
 */
#include "services/sales_tallies.h"

#include <QDataStream>
#include <QHashFunctions>
#include <QIODevice>

#include <cmath>

#include "util/json_number.h"

namespace {

// A missing or unreadable number counts as zero, so one bad field does not stop a sale from being
// tallied. This overload serves database values, the next one the JSON lines.
double real(const QVariant& value) {
    return jsonnum::realOr(value, 0.0);
}

double real(const QJsonValue& value) {
    return jsonnum::realOr(value, 0.0);
}

// The amount may itself be negative, as a loss is, so the direction comes from sign alone and not
// from the amount.
void put(money::Total& total, money::Toman amount, int sign) {
    if (sign < 0) {
        total.subtract(amount);
    } else {
        total.add(amount);
    }
}

// A sale at list price, from its lines, so a sale counts the same whichever path stored it (the
// counter stores its lines after their discounts, a broadcast sale at list price); unreadable
// lines leave the stored total.
money::Toman listedOf(const QList<QJsonObject>& lines, const QVariant& finalPrice) {
    // Uses "basePrice" and "count" only, leaving out the line's "price" and "off": two pieces at
    // 100 and three at 50 list at 350 whatever was paid.
    money::Total listed;
    for (const QJsonObject& line : lines) {
        listed.add(money::lineGross(money::whole(real(line.value(QLatin1String("basePrice")))),
                                    real(line.value(QLatin1String("count")))));
    }
    // The stored price steps in only when there are no lines at all; lines that add up to nothing
    // give 0.
    return lines.isEmpty() ? money::whole(real(finalPrice)) : listed.value();
}

// The hour of a stored time ("09:30"), or -1.
int hourOf(const QVariant& time) {
    const QString text = time.isNull() ? QString() : time.toString();
    const qsizetype colon = text.indexOf(u':');
    // Only the text before the first colon is read, and it must be a plain number from 0 to 23:
    // "9:05" gives 9, while "24:10" and "2024-05-01 09:30" give -1.
    if (colon < 0) {
        return -1;
    }
    bool ok = false;
    const int hour = text.left(colon).toInt(&ok);
    return ok && hour >= 0 && hour <= 23 ? hour : -1;
}

// A sale's line after its own discount, and the entry it is credited to.
struct CreditedLine {
    // Points into the tally's own category map, so the entry must not be erased until the discount
    // has been spread.
    SalesTallies::CategorySums* category;
    money::Toman net;
};

// Credits each line's entry with the line's net less its share of `discount`, shared in
// proportion to the lines' nets (the last line takes what rounding leaves, so nothing is lost).
// Lines that sum to nothing share it equally.
void spreadInvoiceDiscount(const QList<CreditedLine>& lines, money::Toman discount, int sign) {
    // With no lines there is no entry to credit, and the equal split below would have nothing to
    // divide by.
    if (lines.isEmpty()) {
        return;
    }
    money::Total sum;
    for (const CreditedLine& line : lines) {
        sum.add(line.net);
    }
    const double whole = double(sum.value());
    money::Total given;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const CreditedLine& line = lines.at(i);
        money::Toman share = 0;
        // The last line takes the discount less what was already given, so the shares add up
        // exactly. A discount of 100 over three nets of 100 gives shares of 33, 33 and 34, and
        // credits of 67, 67 and 66, together the 200 that came in.
        if (i == lines.size() - 1) {
            share = money::Total(discount).subtract(given.value()).value();
        } else {
            // Nets that sum to zero would make the proportion a division by zero, hence the equal
            // split.
            share = money::whole(whole != 0.0 ? double(discount) * double(line.net) / whole
                                              : double(discount) / double(lines.size()));
            given.add(share);
        }
        put(line.category->revenue, money::Total(line.net).subtract(share).value(), sign);
    }
}

constexpr quint32 kMagic = 0x53544c59;  // the tallies' own mark
// 2: the store's book keeps its days beside its whole-period tallies.
constexpr quint32 kVersion = 2;

QDataStream& operator<<(QDataStream& out, const money::Total& total) {
    return out << qint64(total.value());
}

// On bytes that end too soon the stream yields 0 and marks its status, so callers have to check
// the status before they rely on what was read.
money::Total readTotal(QDataStream& in) {
    qint64 value = 0;
    in >> value;
    return money::Total(value);
}

}  // namespace

// May hash only fields that key equality also compares; otherwise equal keys could hash
// differently and one category be held twice.
size_t SalesTallies::CategoryKeyHash::operator()(const CategoryKey& key) const {
    return qHashMulti(0, key.hasProduct, key.productId, key.lineCategory);
}

// Works out two views of the same sale: the listed figures from "basePrice" and the statement's
// figures from "price". Taking a sale out recomputes all its amounts, so it must be given the same
// figures, day and lines as when the sale was put in, or remainders stay behind.
void SalesTallies::add(const analyticsreads::InvoiceFigures& q, const QDate& day,
                       const QList<QJsonObject>& lines, int sign) {
    // Brought to 1 or -1 because it is also used as a factor below; 0 counts as adding.
    sign = sign < 0 ? -1 : 1;
    _invoiceCount += sign;
    const money::Toman off = money::whole(real(q.off));
    const money::Toman clubOff = money::whole(real(q.clubOff));
    const money::Toman listed = listedOf(lines, q.finalPrice);

    // The analytics page: every line at its "basePrice".
    money::Total listedDiscounts(off);
    listedDiscounts.add(clubOff);
    // The profit-and-loss page: every line at its "price" where it names one.
    money::Total lineListed;
    money::Total lineDiscounts;
    money::Total cost;
    // Collected first and credited after the loop, since a line's share of the invoice discount
    // depends on the sum of all the nets.
    QList<CreditedLine> credited;
    // Entries whose count reached zero during the loop. They are erased only after the spreading,
    // because credited still points at them.
    QList<CategoryKey> emptied;
    for (const QJsonObject& line : lines) {
        const double quantity = real(line.value(QLatin1String("count")));
        const money::Toman basePrice = money::whole(real(line.value(QLatin1String("basePrice"))));
        const money::Toman unitCost =
            money::whole(real(line.value(QLatin1String("productionPrice"))));
        // A line's "off" is a percent of the line, as the counter applied it.
        const double percentOff = real(line.value(QLatin1String("off")));
        const money::Toman lineCost = money::lineGross(unitCost, quantity);
        cost.add(lineCost);
        // The line's own discount joins the invoice and club discounts: off 50, club 20 and a line
        // of two at 100 with 10 percent make 90.
        listedDiscounts.add(money::lineDiscount(basePrice, quantity, percentOff));

        // Best sellers, by product id.
        if (_scope == Scope::Everything) {
            // Lines without a product id fall to 0 and share one entry.
            const qint64 id =
                jsonnum::truncatedOr(line.value(QLatin1String("productId")).toVariant(), 0);
            auto product = _products.find(id);
            if (product == _products.end()) {
                const QJsonValue name = line.value(QLatin1String("name"));
                ProductSums first;
                // The name comes from the line that creates the entry; later lines with another
                // name do not change it.
                first.name = name.isString() ? name.toString() : QStringLiteral("کالای نامشخص");
                product = _products.emplace(id, std::move(first)).first;
            }
            // After the line's own percent but before any invoice or club discount, so product
            // revenue is not the statement's revenue. Two pieces at 100 with 10 percent off and a
            // unit cost of 60 give 180 sold and 60 profit.
            const money::Toman sold = money::lineAmount(basePrice, quantity, percentOff);
            product->second.lines += sign;
            product->second.quantity += sign * quantity;
            put(product->second.revenue, sold, sign);
            put(product->second.profit, money::Total(sold).subtract(lineCost).value(), sign);
            // The line count decides, because revenue or profit can be zero for a product still in
            // use and quantity is a floating-point sum. A removal that arrives before its addition
            // leaves a count of -1, which the addition then cancels.
            if (product->second.lines == 0) {
                _products.erase(product);
            }
        }

        // What the line came to on the statement, and what it is credited to.
        const QJsonValue price = line.value(QLatin1String("price"));
        // Only a missing or null "price" falls back to the base price; a price of 0 stands, as for
        // a line given away.
        const money::Toman unitPrice =
            price.isUndefined() || price.isNull() ? basePrice : money::whole(real(price));
        const money::Toman gross = money::lineGross(unitPrice, quantity);
        const money::Toman lineOff = money::lineDiscount(unitPrice, quantity, percentOff);
        lineListed.add(gross);
        lineDiscounts.add(lineOff);
        const QJsonValue productId = line.value(QLatin1String("productId"));
        CategoryKey key;
        // Keeps a line without a product apart from a product whose id reads as 0, since both have
        // productId 0 in the key.
        key.hasProduct = !productId.isUndefined() && !productId.isNull();
        key.productId = key.hasProduct ? jsonnum::truncatedOr(productId.toVariant(), 0) : 0;
        key.lineCategory = line.value(QLatin1String("category")).toVariant().toString().trimmed();
        CategorySums& category = _categories[key];
        category.lines += sign;
        if (category.lines == 0) {
            emptied.append(key);
        }
        put(category.costOfGoods, lineCost, sign);
        // Fractions are cut line by line, so two lines of 1.5 count as 2 units and not 3. Removal
        // cuts the same way and cancels exactly.
        category.unitsSold += sign * qint64(std::trunc(quantity));
        credited.append({&category, money::Total(gross).subtract(lineOff).value()});
    }
    put(_listed, listed, sign);
    put(_cost, cost.value(), sign);
    put(_listedDiscounts, listedDiscounts.value(), sign);

    // Each entry is credited what came in for it: its lines after their discounts, less its share
    // of the invoice and club discounts, so the entries add up to the statement's net sales.
    spreadInvoiceDiscount(credited, money::Total(off).add(clubOff).value(), sign);
    for (const CategoryKey& key : emptied) {
        const auto entry = _categories.find(key);
        // The count is looked at again because it can pass through zero: an entry at -1 that
        // receives two lines goes to 0 and then to 1, and must stay.
        if (entry != _categories.end() && entry->second.lines == 0) {
            _categories.erase(entry);
        }
    }
    // A sale keeps its lines at list price; what came in is that less every discount. Lines that
    // cannot be read leave the stored total as the best figure there is.
    const money::Toman gross =
        lines.isEmpty() ? money::whole(real(q.finalPrice)) : lineListed.value();
    const money::Toman discounts =
        money::Total(off).add(clubOff).add(lineDiscounts.value()).value();
    // Two pieces at 200 with 10 percent off, 30 off the invoice and 10 from the club: gross 400,
    // discounts 30 + 10 + 40 = 80, revenue 320.
    const money::Toman revenue = money::Total(gross).subtract(discounts).value();
    put(_gross, gross, sign);
    put(_grossDiscounts, discounts, sign);
    put(_netRevenue, revenue, sign);
    // Days are keyed by Julian day number, and a day leaves the map once its last invoice is taken
    // out.
    DaySums& daySums = _days[day.toJulianDay()];
    daySums.invoices += sign;
    put(daySums.revenue, revenue, sign);
    put(daySums.costOfGoods, cost.value(), sign);
    if (daySums.invoices == 0) {
        _days.erase(day.toJulianDay());
    }

    const int hour = hourOf(q.time);
    // A sale with no usable time is in all the other sums but in no hour, so the hour counts can
    // add up to less than the invoice count. Hours hold the listed value, whereas days hold net
    // revenue.
    if (hour >= 0) {
        put(_hours.at(hour).sales, listed, sign);
        _hours.at(hour).count += sign;
    }
}

// Adds or takes out another tally figure by figure; merging the same one with -1 undoes an earlier
// merge. The other tally has to be a separate object, because entries here may be erased while its
// maps are being walked.
void SalesTallies::merge(const SalesTallies& other, int sign) {
    sign = sign < 0 ? -1 : 1;
    _invoiceCount += sign * other._invoiceCount;
    put(_listed, other._listed.value(), sign);
    put(_cost, other._cost.value(), sign);
    put(_listedDiscounts, other._listedDiscounts.value(), sign);
    put(_gross, other._gross.value(), sign);
    put(_grossDiscounts, other._grossDiscounts.value(), sign);
    put(_netRevenue, other._netRevenue.value(), sign);
    for (const auto& [day, sums] : other._days) {
        DaySums& mine = _days[day];
        mine.invoices += sign * sums.invoices;
        put(mine.revenue, sums.revenue.value(), sign);
        put(mine.costOfGoods, sums.costOfGoods.value(), sign);
        if (mine.invoices == 0) {
            _days.erase(day);
        }
    }
    for (size_t hour = 0; hour < _hours.size(); ++hour) {
        put(_hours.at(hour).sales, other._hours.at(hour).sales.value(), sign);
        _hours.at(hour).count += sign * other._hours.at(hour).count;
    }
    // A tally of another scope keeps no products, even when the other one has them.
    if (_scope == Scope::Everything) {
        for (const auto& [id, sums] : other._products) {
            auto product = _products.find(id);
            if (product == _products.end()) {
                ProductSums first;
                // A new entry takes over the other tally's name; an entry already here keeps its
                // own.
                first.name = sums.name;
                product = _products.emplace(id, std::move(first)).first;
            }
            product->second.lines += sign * sums.lines;
            product->second.quantity += sign * sums.quantity;
            put(product->second.revenue, sums.revenue.value(), sign);
            put(product->second.profit, sums.profit.value(), sign);
            if (product->second.lines == 0) {
                _products.erase(product);
            }
        }
    }
    for (const auto& [key, sums] : other._categories) {
        auto entry = _categories.try_emplace(key).first;
        entry->second.lines += sign * sums.lines;
        put(entry->second.revenue, sums.revenue.value(), sign);
        put(entry->second.costOfGoods, sums.costOfGoods.value(), sign);
        entry->second.unitsSold += sign * sums.unitsSold;
        // Can be erased at once, unlike in add(), as nothing else points at the entry here.
        if (entry->second.lines == 0) {
            _categories.erase(entry);
        }
    }
}

QList<std::pair<SalesTallies::CategoryKey, SalesTallies::CategorySums>> SalesTallies::categories()
    const {
    QList<std::pair<CategoryKey, CategorySums>> entries;
    entries.reserve(_categories.size());
    for (const auto& [key, sums] : _categories) {
        // The paths that add or merge drop empty entries themselves, but deserialized() stores
        // entries as it reads them, so they are filtered here too.
        if (sums.lines != 0) {
            entries.append({key, sums});
        }
    }
    return entries;
}

// One total can overflow while the others hold, so each money total has to be asked; a new total
// in the tally needs its own check here.
bool SalesTallies::overflowed() const {
    bool any = _listed.overflowed() || _cost.overflowed() || _listedDiscounts.overflowed() ||
               _gross.overflowed() || _grossDiscounts.overflowed() || _netRevenue.overflowed();
    for (const auto& [day, sums] : _days) {
        any = any || sums.revenue.overflowed() || sums.costOfGoods.overflowed();
    }
    for (const HourSums& hour : _hours) {
        any = any || hour.sales.overflowed();
    }
    for (const auto& [id, product] : _products) {
        any = any || product.revenue.overflowed() || product.profit.overflowed();
    }
    for (const auto& [key, category] : _categories) {
        any = any || category.revenue.overflowed() || category.costOfGoods.overflowed();
    }
    return any;
}

// The order is mark, version, invoice count, six totals, then days, hours, products and
// categories. mergeSerialized() and deserialized() read in this very order, so the three have to
// change together.
QByteArray SalesTallies::serialized() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Pins how the stream encodes strings and numbers, so the bytes do not vary with the Qt
    // release in use; the readers set the same version.
    out.setVersion(QDataStream::Qt_6_4);
    out << kMagic << kVersion << _invoiceCount << _listed << _cost << _listedDiscounts << _gross
        << _grossDiscounts << _netRevenue;
    out << quint32(_days.size());
    for (const auto& [day, sums] : _days) {
        out << qint64(day) << sums.invoices << sums.revenue << sums.costOfGoods;
    }
    // Written without a leading count, unlike the maps, because the readers walk their own hours,
    // which are the same number.
    for (const HourSums& hour : _hours) {
        out << hour.sales << hour.count;
    }
    out << quint32(_products.size());
    for (const auto& [id, product] : _products) {
        out << id << product.name << product.lines << product.quantity << product.revenue
            << product.profit;
    }
    out << quint32(_categories.size());
    for (const auto& [key, sums] : _categories) {
        out << key.hasProduct << key.productId << key.lineCategory << sums.lines << sums.revenue
            << sums.costOfGoods << sums.unitsSold;
    }
    return bytes;
}

// Folds stored bytes in without building a second tally. A wrong mark or version returns false
// before anything is touched, but a false from the last line comes after figures have already gone
// in, so the caller cannot go on using the sums as they were.
bool SalesTallies::mergeSerialized(const QByteArray& bytes, int sign) {
    sign = sign < 0 ? -1 : 1;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (magic != kMagic || version != kVersion) {
        return false;
    }
    qint64 invoices = 0;
    in >> invoices;
    _invoiceCount += sign * invoices;
    // Listed in the order serialized() wrote them, since the stream has no names to match by.
    for (money::Total* total :
         {&_listed, &_cost, &_listedDiscounts, &_gross, &_grossDiscounts, &_netRevenue}) {
        put(*total, readTotal(in).value(), sign);
    }
    quint32 count = 0;
    in >> count;
    // The status test ends the loop soon after the bytes run out, whatever the count said.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint64 day = 0;
        qint64 dayInvoices = 0;
        in >> day >> dayInvoices;
        DaySums& sums = _days[day];
        sums.invoices += sign * dayInvoices;
        put(sums.revenue, readTotal(in).value(), sign);
        put(sums.costOfGoods, readTotal(in).value(), sign);
        if (sums.invoices == 0) {
            _days.erase(day);
        }
    }
    for (HourSums& hour : _hours) {
        put(hour.sales, readTotal(in).value(), sign);
        qint64 hourCount = 0;
        in >> hourCount;
        hour.count += sign * hourCount;
    }
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint64 id = 0;
        ProductSums read;
        in >> id >> read.name >> read.lines >> read.quantity;
        read.revenue = readTotal(in);
        read.profit = readTotal(in);
        // The fields are read before this test on purpose: skipping them would leave the stream in
        // the middle of the products and spoil the categories that follow.
        if (_scope != Scope::Everything) {
            continue;
        }
        auto product = _products.try_emplace(id).first;
        // A count of 0 marks an entry just made by try_emplace, which still needs its name.
        if (product->second.lines == 0) {
            product->second.name = read.name;
        }
        product->second.lines += sign * read.lines;
        product->second.quantity += sign * read.quantity;
        put(product->second.revenue, read.revenue.value(), sign);
        put(product->second.profit, read.profit.value(), sign);
        if (product->second.lines == 0) {
            _products.erase(product);
        }
    }
    in >> count;
    CategoryKey key;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint64 lines = 0;
        in >> key.hasProduct >> key.productId >> key.lineCategory >> lines;
        // Taken in separate statements to hold the written order of revenue, cost and units.
        const money::Toman revenue = readTotal(in).value();
        const money::Toman costOfGoods = readTotal(in).value();
        qint64 units = 0;
        in >> units;
        auto entry = _categories.try_emplace(key).first;
        entry->second.lines += sign * lines;
        put(entry->second.revenue, revenue, sign);
        put(entry->second.costOfGoods, costOfGoods, sign);
        entry->second.unitsSold += sign * units;
        if (entry->second.lines == 0) {
            _categories.erase(entry);
        }
    }
    // Bytes that ended too soon fail the status test, and bytes left over fail atEnd().
    return in.status() == QDataStream::Ok && in.atEnd();
}

// Gives a complete tally or none at all. The scope is not among the bytes, so the result has the
// scope of a default-built tally, and the products are kept as read.
std::optional<SalesTallies> SalesTallies::deserialized(const QByteArray& bytes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint32 version = 0;
    in >> magic >> version;
    if (magic != kMagic || version != kVersion) {
        return std::nullopt;
    }
    SalesTallies t;
    in >> t._invoiceCount;
    t._listed = readTotal(in);
    t._cost = readTotal(in);
    t._listedDiscounts = readTotal(in);
    t._gross = readTotal(in);
    t._grossDiscounts = readTotal(in);
    t._netRevenue = readTotal(in);
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint64 day = 0;
        DaySums sums;
        in >> day >> sums.invoices;
        sums.revenue = readTotal(in);
        sums.costOfGoods = readTotal(in);
        // The entries go in as they are, with no sign and no merging, because the tally starts out
        // empty and serialized() writes each day once.
        t._days.emplace(day, sums);
    }
    for (HourSums& hour : t._hours) {
        hour.sales = readTotal(in);
        in >> hour.count;
    }
    in >> count;
    t._products.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        qint64 id = 0;
        ProductSums product;
        in >> id >> product.name >> product.lines >> product.quantity;
        product.revenue = readTotal(in);
        product.profit = readTotal(in);
        t._products.emplace(id, std::move(product));
    }
    in >> count;
    t._categories.reserve(count);
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        CategoryKey key;
        CategorySums sums;
        in >> key.hasProduct >> key.productId >> key.lineCategory >> sums.lines;
        sums.revenue = readTotal(in);
        sums.costOfGoods = readTotal(in);
        in >> sums.unitsSold;
        t._categories.emplace(std::move(key), sums);
    }
    // Checked once at the end, which is enough because t is local: a half-read tally is dropped
    // here and does not reach the caller.
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        return std::nullopt;
    }
    return t;
}
