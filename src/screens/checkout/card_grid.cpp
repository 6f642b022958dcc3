/*
 * Places cards row by row in a grid whose column count comes from a callback on the current width.
 * Replacing the cards always rebuilds the layout, a resize does so only when the column count
 * changes, and appending just fills the next cells.
 */
#include "screens/checkout/card_grid.h"

#include <QGridLayout>
#include <QResizeEvent>

CardGrid::CardGrid(std::function<int(int)> columnsFor, int spacing, int rowHeight, QWidget* parent)
    : QWidget(parent),
      _columnsFor(std::move(columnsFor)),
      _rowHeight(rowHeight),
      _grid(new QGridLayout(this)) {
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(spacing);
}

// The new list must not repeat a card already held, since every old card is scheduled for
// deletion.
void CardGrid::setCards(const QList<QWidget*>& cards) {
    for (QWidget* card : std::as_const(_cards)) {
        _grid->removeWidget(card);
        card->hide();
        card->deleteLater();
    }
    _cards = cards;
    for (QWidget* card : std::as_const(_cards)) {
        card->setParent(this);
        if (_rowHeight > 0) {
            card->setFixedHeight(_rowHeight);
        }
    }
    _relayout(true);
}

void CardGrid::appendCards(const QList<QWidget*>& cards) {
    // The count is 0 until the first layout, and the divisions below need at least 1. With 3
    // columns, the card at index 5 lands in row 1, column 2.
    const int columns = std::max(1, _columns);
    for (QWidget* card : cards) {
        card->setParent(this);
        if (_rowHeight > 0) {
            card->setFixedHeight(_rowHeight);
        }
        const int at = int(_cards.size());
        _cards.append(card);
        _grid->addWidget(card, at / columns, at % columns);
        card->show();
    }
}

void CardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _relayout(false);
}

void CardGrid::_relayout(bool force) {
    const int columns = std::max(1, _columnsFor(width()));
    if (!force && columns == _columns) {
        return;
    }
    _columns = columns;
    // A fresh layout: a grid layout keeps the rows it once had, and empty rows would still be
    // spaced.
    const int spacing = _grid->spacing();
    // A widget takes only one layout, so the old one goes first; deleting it leaves the cards
    // alive as children of the grid.
    delete _grid;
    _grid = new QGridLayout(this);
    _grid->setContentsMargins(0, 0, 0, 0);
    _grid->setSpacing(spacing);
    _grid->setAlignment(Qt::AlignTop);
    for (int c = 0; c < columns; ++c) {
        _grid->setColumnStretch(c, 1);
    }
    for (int i = 0; i < _cards.size(); ++i) {
        _grid->addWidget(_cards[i], i / columns, i % columns);
        _cards[i]->show();
    }
}
