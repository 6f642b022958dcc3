/*
 * Fills the shared raw-material form with one material's current name, price, stock and unit, then
 * names the approved-update event the form is to listen for; the rest of the sheet's behaviour
 * comes from RawMaterialForm.
 */
#include "screens/init_store_product/edite_store_init_product.h"

#include "bus/bus_events.h"
#include "components/decimal_field.h"
#include "util/json_number.h"

#include <QLineEdit>

EditeStoreInitProduct::EditeStoreInitProduct(qint64 id, const QString& name, qint64 price,
                                             double count, const QString& unit,
                                             ConnectingState* connection, QWidget* parent)
    : RawMaterialForm(QStringLiteral("ویرایش ماده اولیه"), QStringLiteral("ذخیره تغییرات"), false,
                      id, connection, parent) {
    nameField()->setText(name);
    // Plain digits until the price is next edited; the count as a real ("12.0").
    priceField()->setText(QString::number(price));
    countField()->setText(jsonnum::realText(count));
    chooseUnit(unit);
    listenFor(busevent::approvedUpdateInitStoreProduct);
}
