#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QVariantMap>

#include <optional>

// The product list's selection and its two bulk actions, without a widget: which ids are
// selected (in the order they were picked), what was sent, and how an answer event is matched to
// what this page sent.
class BulkActions {
public:
    enum class Kind { Price, Delete };

    // What the page does with an answer event.
    enum class Answer {
        OwnSuccess,    // this page's action came back: message, selection emptied, reload
        OwnError,      // this page's action was refused: message, selection kept
        OtherSuccess,  // another device's action: reload, keep the selection (less deleted ids)
        Ignored,       // an error answer for an action this page did not send
    };

    // ---- Selection ----
    bool selectionMode() const { return _selectionMode; }
    void setSelectionMode(bool on);  // off empties the selection
    const QList<qint64>& selected() const { return _selected; }
    bool isSelected(qint64 id) const { return _selectedSet.contains(id); }
    int selectedCount() const { return int(_selected.size()); }
    // Adds the id when absent, removes it when present; an empty selection ends the mode.
    void toggle(qint64 id);
    // Adds or removes (the checkbox); an empty selection ends the mode.
    void setSelected(qint64 id, bool on);
    // Appends the ids not yet selected, in the order given.
    void selectAll(const QList<qint64>& loadedIds);
    void clearSelection();
    // Removes ids (deleted elsewhere); the mode stays as it is.
    void forget(const QSet<qint64>& ids);

    // ---- Pending actions ----
    bool isPending(Kind kind) const;
    bool isBusy() const { return isPending(Kind::Price) || isPending(Kind::Delete); }
    // The message texts, keys in the order the server reads them; "value" always shows a point.
    static QString priceMessage(const QList<qint64>& ids, const QString& increaseType,
                                double value);
    static QString deleteMessage(const QList<qint64>& ids);
    // Marks the kind as sent with the current selection.
    void markSent(Kind kind);
    // Ends the kind without an answer (the send failed before leaving).
    void cancel(Kind kind);

    // Matches an answer event of the kind. A success ends this page's action only when every id
    // it names was sent by this page; an error ends the pending action of its kind.
    Answer onAnswer(Kind kind, const QVariantMap& payload);
    // The ids a success answer names (deleted ids, or the ids whose price changed).
    static QList<qint64> answerIds(Kind kind, const QVariantMap& payload);

private:
    bool _selectionMode = false;
    QList<qint64> _selected;
    QSet<qint64> _selectedSet;
    std::optional<QSet<qint64>> _sentPrice;
    std::optional<QSet<qint64>> _sentDelete;
};
