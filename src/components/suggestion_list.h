#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

// A floating list of suggestions under a search field: as wide as the field, 6 px below it,
// raised with a shadow, at most 280 px high and scrolling inside. It opens when the field is
// tapped, 150 ms after the last typed change, and when the field's clear button empties it; it
// follows the field when the page scrolls and closes on a tap anywhere outside it and the field.
// The owner filters its own items in memory and builds one row per hit; a tap on a row reports
// the row's index. Worked with the pointer only.
class SuggestionList : public QObject {
    Q_OBJECT
public:
    static constexpr int kFilterDelayMs = 150;
    static constexpr int kGap = 6;
    static constexpr int kMaxHeight = 280;

    // `filter` gets the query (the field's text trimmed and in lower case) and answers how many
    // rows match; `buildRow` then builds the row of each index.
    using Filter = std::function<int(const QString& query)>;
    using RowBuilder = std::function<QWidget*(int index)>;

    SuggestionList(QLineEdit* field, Filter filter, RowBuilder buildRow, const QString& emptyText);
    ~SuggestionList() override;

    // Filters with the field's text now and shows the panel (closing an open one first).
    void open();
    void close();
    bool isOpen() const { return _panel; }
    QFrame* panel() const { return _panel; }
    int rowCount() const { return _rowCount; }
    // What a tap on row `index` does (tests pick rows this way too).
    void pick(int index);

    // The text as the filters compare it.
    static QString queryOf(const QString& text);

signals:
    void picked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _place();
    void _watchAncestors(bool on);
    void _updateClearAction();

    QPointer<QLineEdit> _field;
    // The same field, only ever compared with: never read through.
    const QObject* _fieldObject = nullptr;
    Filter _filter;
    RowBuilder _buildRow;
    QString _emptyText;
    QPointer<QFrame> _panel;
    QTimer _delay;
    QAction* _clear = nullptr;
    QObject* _pressWatcher = nullptr;
    QList<QPointer<QObject>> _watched;
    int _rowCount = 0;
};
