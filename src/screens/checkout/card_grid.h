#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QGridLayout;

// Cards in as many columns as the grid's width allows (`columnsFor`), laid out again when the
// width changes. With a fixed row height every card gets it; otherwise each row is as high as
// its content.
class CardGrid : public QWidget {
    Q_OBJECT
public:
    CardGrid(std::function<int(int width)> columnsFor, int spacing, int rowHeight,
             QWidget* parent = nullptr);

    // Replaces the cards (the old ones are deleted); the grid owns the new ones.
    void setCards(const QList<QWidget*>& cards);
    // Adds cards after the ones there.
    void appendCards(const QList<QWidget*>& cards);
    const QList<QWidget*>& cards() const { return _cards; }
    int columns() const { return _columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _relayout(bool force);

    std::function<int(int)> _columnsFor;
    int _rowHeight;
    int _columns = 0;
    QGridLayout* _grid;
    QList<QWidget*> _cards;
};
