#include "services/order_entry.h"

#include <QKeyEvent>
#include <QKeySequence>

#include "db/db.h"
#include "db/customer_match_store.h"
#include "db/db_record_helpers.h"
#include "services/table_cart.h"
#include "util/digits.h"

QString keyCodeCharacter(const QKeyEvent& event) {
    const QString text = event.text();
    if (!text.isEmpty() && text.at(0).unicode() >= 32) {
        return text.left(1);
    }
    // Keypad keys carry the keypad modifier, not a name of their own: their digit is their name.
    const QString label = QKeySequence(event.key()).toString(QKeySequence::PortableText);
    if (label.size() == 1) {
        return label;
    }
    for (const QLatin1String prefix : {QLatin1String("Numpad "), QLatin1String("Digit ")}) {
        if (label.startsWith(prefix) && label.size() == prefix.size() + 1) {
            return label.right(1);
        }
    }
    return {};
}

bool isIgnoredCodeKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_Meta:
        case Qt::Key_CapsLock:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return true;
        default:
            return false;
    }
}

std::optional<QString> OrderKeyBuffer::handle(const QKeyEvent& event) {
    if (event.type() != QEvent::KeyPress || event.isAutoRepeat()) {
        return std::nullopt;
    }
    switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            const QString code = orderentry::cleanCode(_buffer);
            _buffer.clear();
            return code;
        }
        case Qt::Key_Backspace:
            if (!_buffer.isEmpty()) {
                _buffer.chop(1);
            }
            return std::nullopt;
        case Qt::Key_Escape:
            return std::nullopt;
        default:
            break;
    }
    if (!isIgnoredCodeKey(event.key())) {
        _buffer += keyCodeCharacter(event);
    }
    return std::nullopt;
}

int ProductCodeIndex::find(const QList<StoreProducts>& products, const QString& code) {
    if (!_built || _size != products.size()) {
        _firstByCode.clear();
        _firstByCode.reserve(products.size());
        // Backwards, so that the first product holding a code is the one kept.
        for (qsizetype i = products.size() - 1; i >= 0; --i) {
            if (!products.at(i).kID.isEmpty()) {
                _firstByCode.insert(orderentry::foldedCode(products.at(i).kID), int(i));
            }
        }
        _size = products.size();
        _built = true;
    }
    const int index = _firstByCode.value(code.toLower(), -1);
    if (index >= 0 && orderentry::foldedCode(products.at(index).kID) != code.toLower()) {
        // A barcode changed in place without notice: answer by the walk and start again.
        _built = false;
        return orderentry::findByCode(products, code);
    }
    return index;
}

namespace orderentry {

namespace {

bool isWeighed(const StoreProducts& product) {
    return TableCart::isWeighed(product);
}

void startLine(StoreProducts& line, OrderSheet sheet) {
    const bool weighed = isWeighed(line);
    line.pSaleCount = weighed ? 0.0 : 1.0;
    line.pCount = weighed ? line.count : line.count - 1;
    line.quantityText = weighed ? QStringLiteral("0.0") : QStringLiteral("1");
    line.activePastPrice = 0;
    // Nothing of a line added on the sheet is reserved by the stored order yet.
    line.saleCount = 0;
    if (sheet == OrderSheet::Checkout) {
        line.isNew = 1;
        line.addedCount = 0;
    }
}

}  // namespace

QString foldedCode(const QString& kid) {
    return asciiDigits(kid.trimmed()).toLower();
}

QString cleanCode(const QString& buffer) {
    QString code = buffer;
    code.remove(QStringLiteral("Backspace"));
    return asciiDigits(code).trimmed();
}

int findByCode(const QList<StoreProducts>& products, const QString& code) {
    // Compared in place, character by character: a scan walks the whole list when the code is
    // only in the database, so no barcode is copied.
    const QString wanted = code.toLower();
    const auto fold = [](QChar c) { return asciiDigit(c).toLower(); };
    for (int i = 0; i < products.size(); ++i) {
        const QString& kid = products.at(i).kID;
        qsizetype first = 0;
        qsizetype last = kid.size();
        while (first < last && kid.at(first).isSpace()) {
            ++first;
        }
        while (last > first && kid.at(last - 1).isSpace()) {
            --last;
        }
        if (last - first != wanted.size() || wanted.isEmpty()) {
            continue;
        }
        bool same = true;
        for (qsizetype k = 0; same && k < wanted.size(); ++k) {
            same = fold(kid.at(first + k)) == wanted.at(k);
        }
        if (same) {
            return i;
        }
    }
    return -1;
}

QList<StoreProducts> searchProducts(const QList<StoreProducts>& products, const QString& text,
                                    int limit) {
    QList<StoreProducts> hits;
    const QString wanted = text.toLower();
    for (const StoreProducts& product : products) {
        if (hits.size() >= limit) {
            break;
        }
        if (product.name.contains(wanted, Qt::CaseInsensitive) ||
            product.kID.contains(wanted, Qt::CaseInsensitive)) {
            hits.append(product);
        }
    }
    return hits;
}

int searchMinimum(OrderSheet sheet) {
    return sheet == OrderSheet::Checkout ? 3 : 2;
}

bool addScanned(TableCart& cart, const StoreProducts& product, OrderSheet sheet) {
    QList<StoreProducts>& lines = cart.lines();
    const auto existing = std::find_if(lines.begin(), lines.end(),
                                       [&](const StoreProducts& l) { return l.id == product.id; });
    bool changed = false;
    if (existing == lines.end()) {
        StoreProducts line = product;
        startLine(line, sheet);
        lines.append(line);
        changed = true;
    } else if (existing->pCount > 0 || existing->count > existing->pSaleCount) {
        // One more of it, through the cart's one entry of quantities (past a checkout's stock
        // the line counts the stock and is held).
        const int row = int(existing - lines.begin());
        changed = cart.setQuantity(row, existing->pSaleCount + 1).changed;
        if (sheet == OrderSheet::NewOrder && existing->pCount > 0) {
            // The new order's cart reserves nothing; the sheet still shows one fewer left.
            existing->pCount -= 1;
        }
        // A scanned weight is written with its decimal ("2.0").
        existing->quantityText = isWeighed(*existing)
                                     ? QString::number(existing->pSaleCount, 'f', 1)
                                     : QString::number(qint64(existing->pSaleCount));
    }
    cart.calculateInvoice();
    return changed;
}

bool addChosen(TableCart& cart, const StoreProducts& product, OrderSheet sheet) {
    if (cart.containsProduct(product.id)) {
        return false;
    }
    StoreProducts line = product;
    startLine(line, sheet);
    cart.lines().append(line);
    return true;
}

StoreProducts chosenCopy(const StoreProducts& hit, const QString& siteApi) {
    QString image = hit.image;
    if (!image.isEmpty() && !image.startsWith(QLatin1String("http"))) {
        QString base = siteApi;
        if (base.endsWith(u'/')) {
            base.chop(1);
        }
        image = base + image;
    }
    return StoreProducts(hit.id, hit.name, hit.count, hit.unit, hit.expired, hit.price,
                         hit.pastPrice, hit.off, hit.productionPrice, hit.pastProductionPrice,
                         hit.finalPrice, hit.saleCount, hit.kID, image);
}

QList<spokenorder::Message> addSpoken(TableCart& cart, const QList<StoreProducts>& products,
                                      const QString& heard, OrderSheet sheet,
                                      const QString& siteApi) {
    spokenorder::AddOptions options;
    options.announceAdded = true;
    options.makeLine = [&](const StoreProducts& product) {
        StoreProducts line = chosenCopy(product, siteApi);
        // Nothing of a line added on the sheet is reserved by the stored order yet.
        line.saleCount = 0;
        if (sheet == OrderSheet::Checkout) {
            line.isNew = 1;
            line.addedCount = 0;
        }
        return line;
    };
    // A line already there grows through the cart's one entry of quantities.
    options.setQuantity = [&cart](int row, double quantity) { cart.setQuantity(row, quantity); };
    QList<spokenorder::Message> messages =
        spokenorder::addToLines(cart.lines(), products, heard, options);
    cart.calculateInvoice();
    return messages;
}

bool customerSearchStarts(const QString& text, OrderSheet sheet) {
    if (sheet == OrderSheet::NewOrder) {
        return text.size() > 4;
    }
    return text.size() >= 3;
}

namespace {

// What the text searches for (a LIKE pattern) and how, or nothing when it is too short to search.
struct CustomerSearch {
    QString pattern;
    CustomerMatchStore::IdAs idAs = CustomerMatchStore::IdAs::Stored;
    int limit = 20;
};

std::optional<CustomerSearch> customerSearchOf(const QString& text, OrderSheet sheet) {
    CustomerSearch search;
    QString wanted = text;
    if (sheet == OrderSheet::Checkout) {
        wanted = asciiDigits(text.trimmed());
        if (wanted.size() < 3) {
            return std::nullopt;
        }
        search.idAs = CustomerMatchStore::IdAs::Text;
        search.limit = 10;
    } else if (!customerSearchStarts(text, sheet)) {
        return std::nullopt;
    }
    // LIKE already ignores ASCII case, and the pattern is in small letters: the name needs no
    // LOWER() of its own.
    search.pattern = u'%' + wanted.toLower() + u'%';
    return search;
}

}  // namespace

ReadResult<QList<StoreUser>> searchCustomersOn(QSqlDatabase connection, const QString& text,
                                               OrderSheet sheet) {
    const std::optional<CustomerSearch> search = customerSearchOf(text, sheet);
    if (!search) {
        return ReadResult<QList<StoreUser>>::success({});
    }
    const ReadResult<QList<QVariantMap>> rows =
        CustomerMatchStore(connection).matching(search->pattern, search->idAs, search->limit);
    if (!rows.ok) {
        return ReadResult<QList<StoreUser>>::failure(rows.error);
    }
    QList<StoreUser> users;
    for (const QVariantMap& row : rows.value) {
        users.append(StoreUser::fromMap(row, false));
    }
    return ReadResult<QList<StoreUser>>::success(users);
}

QList<StoreUser> searchCustomers(const QString& text, OrderSheet sheet) {
    return searchCustomersOn(DB::instance().database(), text, sheet).value;
}

QFuture<ReadResult<QList<StoreUser>>> searchCustomersAsync(DB& db, const QString& text,
                                                           OrderSheet sheet) {
    return dbrecords::readOnWorker(db, [text, sheet](QSqlDatabase connection) {
        return searchCustomersOn(connection, text, sheet);
    });
}

}  // namespace orderentry
