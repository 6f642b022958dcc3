#pragma once

#include "screens/init_store_product/raw_material_form.h"

// The sheet that changes a raw material's name, price, stock and unit; it closes with the
// approved material.
class EditeStoreInitProduct : public RawMaterialForm {
    Q_OBJECT
public:
    EditeStoreInitProduct(qint64 id, const QString& name, qint64 price, double count,
                          const QString& unit, ConnectingState* connection = nullptr,
                          QWidget* parent = nullptr);
};
