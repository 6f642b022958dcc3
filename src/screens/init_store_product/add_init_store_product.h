#pragma once

#include "screens/init_store_product/raw_material_form.h"

// The sheet that defines a new raw material. The server gives it its id; the sheet closes with
// the approved material.
class AddInitStoreProduct : public RawMaterialForm {
    Q_OBJECT
public:
    explicit AddInitStoreProduct(ConnectingState* connection = nullptr, QWidget* parent = nullptr);
};
