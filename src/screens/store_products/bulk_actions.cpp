/*
 * Keeps the selection twice, as a list for the order and as a set for quick lookup, and changes
 * both together so that they hold the same ids. Marking a kind as sent stores a copy of the
 * selected ids for that kind, and a later success is compared with this copy. A success that names
 * only sent ids ends the wait and empties the selection, while a deletion made elsewhere just
 * takes its ids out. The message texts are built from the ids passed in, not from the stored
 * selection.
 */
#include "screens/store_products/bulk_actions.h"

#include "util/json_number.h"

#include <QStringList>

void BulkActions::setSelectionMode(bool on) {
    _selectionMode = on;
    if (!on) {
        _selected.clear();
        _selectedSet.clear();
    }
}

void BulkActions::toggle(qint64 id) {
    setSelected(id, !_selectedSet.contains(id));
}

void BulkActions::setSelected(qint64 id, bool on) {
    // An id already in the wanted state changes neither container. The set's remove() tells
    // whether the id was there, so the list is searched only for an id it holds.
    if (on && !_selectedSet.contains(id)) {
        _selected.append(id);
        _selectedSet.insert(id);
    } else if (!on && _selectedSet.remove(id)) {
        _selected.removeOne(id);
    }
    // This check also runs when nothing changed: switching off an absent id with an empty
    // selection ends the mode too. Adding an id never turns the mode on.
    if (_selected.isEmpty()) {
        _selectionMode = false;
    }
}

void BulkActions::selectAll(const QList<qint64>& loadedIds) {
    _selected.reserve(loadedIds.size());
    _selectedSet.reserve(loadedIds.size());
    for (const qint64 id : loadedIds) {
        // Ids picked earlier keep their place: with 5, 3 selected and 3, 4, 5 loaded, the list
        // becomes 5, 3, 4.
        if (!_selectedSet.contains(id)) {
            _selectedSet.insert(id);
            _selected.append(id);
        }
    }
}

void BulkActions::clearSelection() {
    setSelectionMode(false);
}

void BulkActions::forget(const QSet<qint64>& ids) {
    if (ids.isEmpty()) {
        return;
    }
    QList<qint64> kept;
    kept.reserve(_selected.size());
    // One pass rebuilds the list in its old order and drops the same ids from the set.
    for (const qint64 id : std::as_const(_selected)) {
        if (!ids.contains(id)) {
            kept.append(id);
        } else {
            _selectedSet.remove(id);
        }
    }
    _selected = kept;
}

bool BulkActions::isPending(Kind kind) const {
    return kind == Kind::Price ? _sentPrice.has_value() : _sentDelete.has_value();
}

namespace {

QString idList(const QList<qint64>& ids) {
    QStringList parts;
    parts.reserve(ids.size());
    for (const qint64 id : ids) {
        parts.append(QString::number(id));
    }
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

}  // namespace

QString BulkActions::priceMessage(const QList<qint64>& ids, const QString& increaseType,
                                  double value) {
    // Written by hand: a JSON object of Qt would sort the keys and write 12500.0 as 12500.
    const QString type = increaseType == QLatin1String("amount") ? QStringLiteral("amount")
                                                                 : QStringLiteral("percentage");
    return QStringLiteral(
               R"({"productIds":%1,"increaseType":"%2","value":%3,"type":"bulkIncreasePrice"})")
        .arg(idList(ids), type, jsonnum::realText(value));
}

QString BulkActions::deleteMessage(const QList<qint64>& ids) {
    return QStringLiteral(R"({"productIds":%1,"type":"deleteMultipleStoreProducts"})")
        .arg(idList(ids));
}

void BulkActions::markSent(Kind kind) {
    // A copy, so ticking other rows while the answer is awaited does not change what the answer is
    // compared with.
    const QSet<qint64> ids(_selected.cbegin(), _selected.cend());
    (kind == Kind::Price ? _sentPrice : _sentDelete) = ids;
}

void BulkActions::cancel(Kind kind) {
    (kind == Kind::Price ? _sentPrice : _sentDelete).reset();
}

QList<qint64> BulkActions::answerIds(Kind kind, const QVariantMap& payload) {
    QList<qint64> ids;
    if (kind == Kind::Delete) {
        for (const QVariant& v : payload.value(QStringLiteral("productIds")).toList()) {
            // Entries that do not read as a whole number are skipped, and a missing key gives an
            // empty list.
            if (const auto id = jsonnum::readInt(v)) {
                ids.append(*id);
            }
        }
    } else {
        for (const QVariant& v : payload.value(QStringLiteral("updatedProducts")).toList()) {
            if (const auto id = jsonnum::readInt(v.toMap().value(QStringLiteral("id")))) {
                ids.append(*id);
            }
        }
    }
    return ids;
}

BulkActions::Answer BulkActions::onAnswer(Kind kind, const QVariantMap& payload) {
    // A reference to the member itself, so that the resets below really end the pending action.
    auto& sent = kind == Kind::Price ? _sentPrice : _sentDelete;
    if (payload.contains(QStringLiteral("error"))) {
        if (!sent) {
            return Answer::Ignored;
        }
        sent.reset();
        return Answer::OwnError;
    }
    const QList<qint64> ids = answerIds(kind, payload);
    bool ours = sent.has_value();
    if (ours) {
        // Every id it names must be one sent. An empty list (the server changed none of them)
        // still ends the wait: nothing else would.
        for (const qint64 id : ids) {
            // With 1, 2, 3 sent, an answer naming 1 and 3 is ours; one naming 1 and 9 is not, and
            // the sent ids stay pending.
            if (!sent->contains(id)) {
                ours = false;
                break;
            }
        }
    }
    if (ours) {
        sent.reset();
        clearSelection();
        return Answer::OwnSuccess;
    }
    // Only deleted rows have to leave the selection; a price change elsewhere leaves the selected
    // ids valid.
    if (kind == Kind::Delete) {
        forget(QSet<qint64>(ids.cbegin(), ids.cend()));
    }
    return Answer::OtherSuccess;
}
