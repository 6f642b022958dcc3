#pragma once

#include "models/product_check_model.h"

class QFrame;
class QLabel;
class QLineEdit;
class QToolButton;

// The widgets of one purchase line's card, for the purchase screen to wire up and refresh.
struct PurchaseLineCard {
    QFrame* card = nullptr;
    QLabel* position = nullptr;  // filled in by the screen as lines come and go
    QLabel* stock = nullptr;     // likewise
    QLineEdit* quantity = nullptr;
    QLineEdit* buy = nullptr;
    QLineEdit* sale = nullptr;
    QToolButton* minus = nullptr;
    QToolButton* plus = nullptr;
    QToolButton* remove = nullptr;
};

// The card of `line`: its name, stock and product code, the quantity stepper with delete, and
// the buy and sale prices each above the previous one.
PurchaseLineCard buildPurchaseLineCard(const ProductCheckModel& line);
