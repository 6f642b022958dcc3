#pragma once

#include <QFrame>

#include "models/store_products.h"

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class SearchedBarcodeState;

// One line of the open invoice: picture, name, stock left and discount badge, the previous-price
// box, the unit and line figures, the weight of a weighed line, the quantity controls and a
// context menu with the three edit dialogs. It shows the line at `row` of the state and changes
// it only through the state.
class InvoiceLineCard : public QFrame {
    Q_OBJECT
public:
    InvoiceLineCard(SearchedBarcodeState& state, int row, QWidget* parent = nullptr);

    int row() const { return _row; }
    // Shows the line at `row` instead: a hidden card is taken again for another line.
    void showLine(int row);
    qint64 productId() const { return _productId; }
    // Shows the line as the state holds it now. The quantity field keeps what is being typed.
    void refresh();

    QLineEdit* quantityField() const { return _quantity; }
    QLabel* weightLabel() const { return _weight; }
    QLabel* discountBadge() const { return _badge; }

    // The weight text of a weighed line: "1.50 کیلو" from 1 up, else grams ("750 گرم").
    static QString weightText(double quantity);
    // The menu's choices, by value ("edit_qty", "edit_off", ...).
    void choose(const QString& value);

private:
    const StoreProducts* _line() const;
    // The line's picture at the start, when it has one.
    void _placePicture();

    // What the card shows now; a refresh that would show the same changes nothing.
    struct Shown {
        qint64 id = -1;
        double pSaleCount = 0, pCount = 0, finalPrice = 0;
        qint64 price = 0, pastPrice = 0, off = 0, activePastPrice = 0;
        QString quantityText;
        bool usePastPrice = false, frozen = false;
        bool operator==(const Shown&) const = default;
    };
    Shown _shown;

    SearchedBarcodeState& _state;
    int _row;
    qint64 _productId = 0;
    QHBoxLayout* _outer = nullptr;
    QWidget* _picture = nullptr;
    QString _pictureUrl;
    QLabel* _name = nullptr;
    QLabel* _stock = nullptr;
    QLabel* _badge = nullptr;
    QCheckBox* _pastPrice = nullptr;
    QLabel* _pastPriceLabel = nullptr;
    QLabel* _buy = nullptr;
    QLabel* _sell = nullptr;
    QLabel* _total = nullptr;
    QLabel* _weight = nullptr;
    QLineEdit* _quantity = nullptr;
};
