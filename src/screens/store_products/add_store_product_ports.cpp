/*
 * Supplies the add-product form's outside functions: network, clock, pickers and stored-serial
 * lookup. defaults() builds the program's own set, and filled() completes a partly filled set from
 * it, leaving whatever the caller did provide.
 */
#include "screens/store_products/add_store_product_ports.h"

#include "components/jalali_date_picker.h"
#include "constants.h"
#include "db/db.h"
#include "db/product_store.h"
#include "platform/clock.h"
#include "platform/file_selector.h"
#include "screens/store_products/add_new_store_product.h"
#include "screens/store_products/product_form_kit.h"
#include "services/http_client.h"

AddStoreProductPorts AddStoreProductPorts::defaults(DB& db) {
    AddStoreProductPorts ports;
    // The return type is spelled out because a lambda would otherwise deduce a plain HttpClient
    // and try to copy the instance.
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
    ports.isOnline = productform::windowIsOnline;
    // Holds a reference to the database, so `db` must outlive the returned ports. The store is
    // queried at the moment of the call.
    ports.serialTaken = [&db](const QString& serial) {
        return ProductStore(db).productExistsByKId(serial);
    };
    ports.pickImage = [](QWidget*) {
        return pickPictureFile(
            QStringLiteral("انتخاب تصویر محصول"),
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
             QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif"),
             QStringLiteral("tif"), QStringLiteral("tiff"), QStringLiteral("apng")});
    };
    ports.pickDate = [](QWidget* context, const QDate& initial, const QDate& first,
                        const QDate& last, std::function<void(std::optional<QDate>)> done) {
        showJalaliDatePicker(context, initial, first, last, std::move(done));
    };
    ports.editProperties = [](QWidget* context, const FormEntries& rows,
                              std::function<void(std::optional<FormEntries>)> done) {
        openDynamicFormPage(context, rows, AddStoreProduct::kMaxProperties,
                            AddStoreProduct::kPropertiesHeightShare, std::move(done));
    };
    ports.today = [] { return Clock::system().now().date(); };
    return ports;
}

// Works on a copy, so the ports it is called on stay as they were.
AddStoreProductPorts AddStoreProductPorts::filled(DB& db) const {
    AddStoreProductPorts ports = *this;
    const AddStoreProductPorts fallback = defaults(db);
    if (!ports.http)
        ports.http = fallback.http;
    if (!ports.isOnline)
        ports.isOnline = fallback.isOnline;
    if (!ports.serialTaken)
        ports.serialTaken = fallback.serialTaken;
    if (!ports.pickImage)
        ports.pickImage = fallback.pickImage;
    if (!ports.pickDate)
        ports.pickDate = fallback.pickDate;
    if (!ports.editProperties)
        ports.editProperties = fallback.editProperties;
    if (!ports.today)
        ports.today = fallback.today;
    // defaults() leaves the bus null, so it is resolved here rather than copied from the fallback.
    if (!ports.bus)
        ports.bus = &constants::newService();
    return ports;
}
