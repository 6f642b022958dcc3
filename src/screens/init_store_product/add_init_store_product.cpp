/*
 * Configures the shared RawMaterialForm with titles for adding and makes it listen for the bus
 * event approvedAddInitStoreProduct.
 */
#include "screens/init_store_product/add_init_store_product.h"

#include "bus/bus_events.h"

AddInitStoreProduct::AddInitStoreProduct(ConnectingState* connection, QWidget* parent)
    : RawMaterialForm(QStringLiteral("افزودن ماده اولیه"), QStringLiteral("ثبت و افزودن به انبار"),
                      true, std::nullopt, connection, parent) {
    listenFor(busevent::approvedAddInitStoreProduct);
}
