/*
 * Supplies the working versions of the calls a product sheet makes to the outside: network, clock,
 * database, file dialog and further sheets. defaults builds the complete set, and filled copies a
 * partly set one and takes the rest from it. A sheet is expected to go through filled before it
 * calls a port, while busOf also copes with a set that names no bus. openProductSheet is the
 * shared way to show a view as a bottom sheet, and the chart port uses it too.
 */
#include "screens/store_products/product_sheet_ports.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/jalali_date_picker.h"
#include "constants.h"
#include "db/db.h"
#include "platform/clock.h"
#include "platform/file_selector.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "screens/init_store_product/add_product_count_from_init.h"
#include "screens/store_products/product_form_kit.h"
#include "screens/store_products/store_product_chart.h"
#include "services/http_client.h"
#include "db/product_store.h"

#include <QDir>
#include <QStandardPaths>

ProductSheetPorts ProductSheetPorts::defaults(DB& db) {
    ProductSheetPorts ports;
    ports.bus = &constants::newService();
    // The return type is spelled out because a lambda would otherwise deduce a plain value and try
    // to copy the client.
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
    ports.isOnline = productform::windowIsOnline;
    // This and the other ports that capture db keep a reference, so the database must outlive the
    // ports and their copies.
    ports.readProduct = [&db](qint64 id) { return ProductStore(db).getProductById(id); };
    ports.today = [] { return Clock::system().now().date(); };
    ports.downloadFolder = [] {
        // A fresh desktop profile may not have its Downloads folder yet; it is made on first use.
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // An empty location means the system names no such folder, and it is passed on as empty.
        // mkpath also succeeds on a folder that already exists, so it can run on each call.
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
        }
        return folder;
    };
    ports.pickImage = [](QWidget*) {
        return pickPictureFile(
            QStringLiteral("انتخاب تصویر محصول"),
            {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
             QStringLiteral("bmp"), QStringLiteral("webp"), QStringLiteral("gif"),
             QStringLiteral("tif"), QStringLiteral("tiff")});
    };
    ports.pickDate = [](QWidget* context, const QDate& initial, const QDate& first,
                        const QDate& last, std::function<void(std::optional<QDate>)> done) {
        showJalaliDatePicker(context, initial, first, last, std::move(done));
    };
    ports.editProperties = [](QWidget* context, const FormEntries& rows,
                              std::function<void(std::optional<FormEntries>)> done) {
        openDynamicFormPage(context, rows, 8, 0.86, std::move(done));
    };
    ports.produce = [&db](QWidget* context, qint64 productId,
                          std::function<void(std::optional<double>)> done) {
        openAddProductCountFromInit(db, context, productId, std::move(done));
    };
    ports.openChart = [&db](QWidget* context, qint64 productId) {
        // The chart is created without a parent and handed to the sheet.
        openProductSheet(context, new StoreProductChart(db, productId), 0.86);
    };
    return ports;
}

// Leaves the original set untouched. A port added to the struct needs its own line here and in
// defaults; otherwise it stays empty, and calling an empty std::function throws.
ProductSheetPorts ProductSheetPorts::filled(DB& db) const {
    ProductSheetPorts ports = *this;
    const ProductSheetPorts fallback = defaults(db);
    if (!ports.bus)
        ports.bus = fallback.bus;
    if (!ports.http)
        ports.http = fallback.http;
    if (!ports.isOnline)
        ports.isOnline = fallback.isOnline;
    if (!ports.readProduct)
        ports.readProduct = fallback.readProduct;
    if (!ports.today)
        ports.today = fallback.today;
    if (!ports.downloadFolder)
        ports.downloadFolder = fallback.downloadFolder;
    if (!ports.pickImage)
        ports.pickImage = fallback.pickImage;
    if (!ports.pickDate)
        ports.pickDate = fallback.pickDate;
    if (!ports.editProperties)
        ports.editProperties = fallback.editProperties;
    if (!ports.produce)
        ports.produce = fallback.produce;
    if (!ports.openChart)
        ports.openChart = fallback.openChart;
    return ports;
}

SafeBackgroundService& busOf(const ProductSheetPorts& ports) {
    return ports.bus ? *ports.bus : constants::newService();
}

void openProductSheet(QWidget* context, QWidget* view, qreal heightShare,
                      std::function<void(const QVariant&)> done) {
    BottomSheetOptions options;
    // Without a context the options keep their own default height. With a window 800 pixels high
    // and a share of 0.86 the sheet gets 688.
    if (context && context->window()) {
        options.height = context->window()->height() * heightShare;
    }
    // `done` is empty by default, so it is wrapped in a check before it is called.
    customModalBottomSheet(
        context, view,
        [done = std::move(done)](const QVariant& result) {
            if (done) {
                done(result);
            }
        },
        options);
}
