#pragma once

#include <QFrame>

#include <optional>

#include "services/table_cart.h"

class QCheckBox;
class QLabel;
class QLineEdit;

// One line of a table order sheet's cart: name and discount badge, stock, the previous-price
// box, unit and line figures, the weight of a weighed line and the quantity controls. The
// checkout's card also shows the picture, the new-order badge and the added quantity. It shows
// the line at `row` of the cart; its controls only report, the sheet changes the cart.
class TableCartLineCard : public QFrame {
    Q_OBJECT
public:
    TableCartLineCard(const TableCart& cart, CartRules rules, int row, QWidget* parent = nullptr);

    int row() const { return _row; }
    // Shows the line as the cart holds it now; the quantity field keeps what is being typed.
    void refresh();

    QLineEdit* quantityField() const { return _quantity; }
    QLabel* weightLabel() const { return _weight; }
    QLabel* totalLabel() const { return _total; }

signals:
    void plusClicked(int row);
    void minusClicked(int row);
    void quantityTyped(int row, const QString& text);
    void pastPriceClicked(int row);
    void deleteClicked(int row);
    // The quantity field was held or let go (a refused key, the person's edit): the sheet keeps
    // the hold with the line.
    void quantityHoldChanged(int row, const std::optional<QString>& message);

private:
    const TableCart& _cart;
    CartRules _rules;
    int _row;
    QLabel* _name = nullptr;
    QLabel* _badge = nullptr;
    QLabel* _newBadge = nullptr;
    QLabel* _stock = nullptr;
    QLabel* _pastPriceLabel = nullptr;
    QCheckBox* _pastPrice = nullptr;
    QLabel* _added = nullptr;
    QLabel* _buy = nullptr;
    QLabel* _sell = nullptr;
    QLabel* _total = nullptr;
    QLabel* _weight = nullptr;
    QLabel* _weightNote = nullptr;
    QLineEdit* _quantity = nullptr;
};
