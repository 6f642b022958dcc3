#pragma once

#include <QFont>
#include <QHash>
#include <QList>
#include <QString>

// What a document made from a text in a face (its shaping, its measures), kept for the texts used
// lately: once `limit` texts have been made or used since the last turn, those become the older
// half and the rest goes, so a long report's memory stays bounded while its repeated texts are
// made once.
template <typename Value>
class RecentTextCache {
public:
    explicit RecentTextCache(qsizetype limit) : _limit(limit) {}

    // The value kept for `text` in `font`, or none: then the caller makes it and gives it to
    // keep(), for the same text and face, before asking for another.
    const Value* find(const QString& text, const QFont& font) {
        _slot = _fonts.indexOf(font);
        if (_slot < 0) {
            _fonts.append(font);
            _recent.emplaceBack();
            _older.emplaceBack();
            _slot = _fonts.size() - 1;
        }
        if (const auto found = _recent[_slot].constFind(text); found != _recent[_slot].cend()) {
            return &*found;
        }
        if (_size >= _limit) {
            _older.swap(_recent);
            for (QHash<QString, Value>& each : _recent) {
                each.clear();
            }
            _size = 0;
        }
        ++_size;
        if (const auto kept = _older[_slot].constFind(text); kept != _older[_slot].cend()) {
            return &*_recent[_slot].insert(text, *kept);
        }
        return nullptr;
    }

    const Value& keep(const QString& text, Value value) {
        return *_recent[_slot].insert(text, std::move(value));
    }

private:
    qsizetype _limit;
    qsizetype _size = 0;   // texts in _recent
    qsizetype _slot = -1;  // the face of the last find()
    QList<QFont> _fonts;
    // By index in _fonts: the texts used since the last turn, and those used only before it.
    QList<QHash<QString, Value>> _recent;
    QList<QHash<QString, Value>> _older;
};
