#pragma once

#include "screens/store_products/form_creator.h"

#include <QFrame>

class QVBoxLayout;

// The card of a product's free properties, one "key … value" row each, shared by the add form
// and the edit sheet; hidden while there are none.
class ProductPropertiesCard : public QFrame {
public:
    explicit ProductPropertiesCard(QWidget* parent);
    void showEntries(const FormEntries& entries);

private:
    QVBoxLayout* _rows = nullptr;
};
