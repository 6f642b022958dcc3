/*
 * Reads and writes the Settings row through small SQL statements. The on/off switches share one
 * reader and one writer, which address the row with id 1, while the first-run mark and the printer
 * settings are written to the row with the lowest id. insertDefaultSettings has to run before the
 * switches can be stored, because an UPDATE without a row changes nothing. Columns that an older
 * file may lack are added just before they are used.
 */
#include "db/db.h"

// The device's one Settings row: access flags, switches, printers and the invoice text.

namespace {

// Same value as the column default in the schema and in the two addColumnIfNotExists calls below;
// change them together.
const QString kPaperSizeDefault = QStringLiteral("80mm");
// With ids 3 and 7 this picks 3. On an empty table the subquery gives NULL, which equals nothing,
// so the update touches no row.
const QString kLowestRow = QStringLiteral("id = (SELECT id FROM Settings ORDER BY id LIMIT 1)");

}  // namespace

// False can mean an empty table or a failed query; the caller must look at ok to tell them apart.
bool DB::settingsRowExists(bool* ok) {
    const int count =
        selectValue(QStringLiteral("SELECT COUNT(*) as cnt FROM Settings"), {}, ok).toInt();
    return count > 0;
}

// Makes the row only when there is none. If one exists, both arguments are ignored and the result
// is still true.
bool DB::insertDefaultSettings(int currentTurn, const QString& turnResetTime) {
    // Must come first, since the INSERT names the turn columns.
    if (!addTurnColumns()) {
        return false;
    }
    bool ok = false;
    // The call on the left sets ok before the right side reads it. Returning ok then gives true
    // for an existing row and false for a failed count.
    if (settingsRowExists(&ok) || !ok) {
        return ok;
    }
    // The id is fixed at 1 because the flag readers ask for that row. activePastPrice starts at 1
    // here although its declared default is 0; columns not named, such as decreaseCount, take
    // their defaults.
    return exec(QStringLiteral("INSERT INTO Settings (id, sendNotification, sendSMS, printFactor, "
                               "activePastPrice, turnResetTime, lastTurnResetDate, currentTurn) "
                               "VALUES (1, 1, 1, 1, 1, ?, '', ?)"),
                {turnResetTime, currentTurn});
}

// Gives nullopt when the query fails or row 1 is missing, so callers can tell unknown from off. A
// column name cannot be bound as a parameter, hence the joined text; the callers below pass fixed
// names.
std::optional<bool> DB::readSettingsFlag(const QString& column) {
    bool ok = false;
    const std::optional<QVariantMap> row = selectFirst(
        QStringLiteral("SELECT ") + column + QStringLiteral(" AS flag FROM Settings WHERE id = 1"),
        {}, &ok);
    if (!ok || !row) {
        return std::nullopt;
    }
    // Only an integer 1 counts: 2, a text or NULL read as off.
    const QVariant flag = row->value(QStringLiteral("flag"));
    // The type is tested first because toLongLong would also turn the text "1" into 1.
    return flag.typeId() == QMetaType::LongLong || flag.typeId() == QMetaType::Int
               ? flag.toLongLong() == 1
               : false;
}

// Stores an integer 1 or 0, the form readSettingsFlag accepts.
WriteResult DB::writeSettingsFlag(const QString& column, bool value) {
    return run(QStringLiteral("UPDATE Settings SET ") + column +
                   QStringLiteral(" = ? WHERE id = ?"),
               {value ? 1 : 0, 1})
        .written();
}

// clang-format off
std::optional<bool> DB::getSendNotification() { return readSettingsFlag(QStringLiteral("sendNotification")); }
std::optional<bool> DB::getSendSMS() { return readSettingsFlag(QStringLiteral("sendSMS")); }
std::optional<bool> DB::getPrintFactor() { return readSettingsFlag(QStringLiteral("printFactor")); }
std::optional<bool> DB::getViewReports() { return readSettingsFlag(QStringLiteral("viewReports")); }
std::optional<bool> DB::getAddProduct() { return readSettingsFlag(QStringLiteral("addProduct")); }
std::optional<bool> DB::getEditProduct() { return readSettingsFlag(QStringLiteral("editProduct")); }
std::optional<bool> DB::getViewExpense() { return readSettingsFlag(QStringLiteral("viewExpense")); }
std::optional<bool> DB::getUpdateInvoice() { return readSettingsFlag(QStringLiteral("updateInvoice")); }
std::optional<bool> DB::getAddPurchaseOrder() { return readSettingsFlag(QStringLiteral("addPurchaseOrder")); }
std::optional<bool> DB::getOnlineApp() { return readSettingsFlag(QStringLiteral("onlineApp")); }
std::optional<bool> DB::getAddMainOrder() { return readSettingsFlag(QStringLiteral("addMainOrder")); }
std::optional<bool> DB::getDecreaseCount() { return readSettingsFlag(QStringLiteral("decreaseCount")); }
std::optional<bool> DB::viewInitProducts() { return readSettingsFlag(QStringLiteral("viewInitProducts")); }
std::optional<bool> DB::getPastPrice() { return readSettingsFlag(QStringLiteral("activePastPrice")); }
std::optional<bool> DB::getViewPersonnel() { return readSettingsFlag(QStringLiteral("viewPersonnel")); }

WriteResult DB::updateSendNotification(bool value) { return writeSettingsFlag(QStringLiteral("sendNotification"), value); }
WriteResult DB::updateSendSMS(bool value) { return writeSettingsFlag(QStringLiteral("sendSMS"), value); }
WriteResult DB::updatePrintFactor(bool value) { return writeSettingsFlag(QStringLiteral("printFactor"), value); }
WriteResult DB::updateViewReport(bool value) { return writeSettingsFlag(QStringLiteral("viewReports"), value); }
WriteResult DB::updateAddProduct(bool value) { return writeSettingsFlag(QStringLiteral("addProduct"), value); }
WriteResult DB::updateEditProduct(bool value) { return writeSettingsFlag(QStringLiteral("editProduct"), value); }
WriteResult DB::updateViewExpense(bool value) { return writeSettingsFlag(QStringLiteral("viewExpense"), value); }
WriteResult DB::updateUpdateInvoice(bool value) { return writeSettingsFlag(QStringLiteral("updateInvoice"), value); }
WriteResult DB::updateAddPurchaseOrder(bool value) { return writeSettingsFlag(QStringLiteral("addPurchaseOrder"), value); }
WriteResult DB::updateOnlineApp(bool value) { return writeSettingsFlag(QStringLiteral("onlineApp"), value); }
WriteResult DB::updateAddMainOrder(bool value) { return writeSettingsFlag(QStringLiteral("addMainOrder"), value); }
WriteResult DB::updateDecreaseCount(bool value) { return writeSettingsFlag(QStringLiteral("decreaseCount"), value); }
WriteResult DB::updateViewInitProduct(bool value) { return writeSettingsFlag(QStringLiteral("viewInitProducts"), value); }
WriteResult DB::updatePastPrice(bool value) { return writeSettingsFlag(QStringLiteral("activePastPrice"), value); }
WriteResult DB::updateViewPersonnel(bool value) { return writeSettingsFlag(QStringLiteral("viewPersonnel"), value); }
// clang-format on

WriteResult DB::updateFirstRun(int value) {
    return run(QStringLiteral("UPDATE Settings SET firstRun = ? WHERE ") + kLowestRow, {value})
        .written();
}

// Only 1 means the first run is still open, though updateFirstRun stores whatever integer it is
// given.
bool DB::getFirstRunOfFirstRecord() {
    // Without a row (after logout, before the next sign-in) there is no first run to finish.
    const QVariant value =
        selectValue(QStringLiteral("SELECT firstRun FROM Settings ORDER BY id ASC LIMIT 1"));
    return !value.isNull() && value.toLongLong() == 1;
}

// Read by id 1 but written through kLowestRow: both mean the same row as long as the lowest id is
// 1.
QString DB::getPrinterName() {
    return selectValue(QStringLiteral("SELECT printerName FROM Settings WHERE id = 1")).toString();
}

QString DB::getSecondPrinterName() {
    if (!addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("secondPrinterName"),
                              QStringLiteral("TEXT NOT NULL DEFAULT ''"))) {
        return QString();
    }
    return selectValue(QStringLiteral("SELECT secondPrinterName FROM Settings WHERE id = 1"))
        .toString();
}

QString DB::getPrinterPaperSize() {
    if (!addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("printerPaperSize"),
                              QStringLiteral("TEXT NOT NULL DEFAULT '80mm'"))) {
        return kPaperSizeDefault;
    }
    const QString size =
        selectValue(QStringLiteral("SELECT printerPaperSize FROM Settings WHERE id = 1"))
            .toString();
    // A missing row or a stored empty text both give 80mm; any other stored text is returned
    // unchanged.
    return size.isEmpty() ? kPaperSizeDefault : size;
}

WriteResult DB::updateFirstPrinterName(const QString& name) {
    return run(QStringLiteral("UPDATE Settings SET printerName = ? WHERE ") + kLowestRow, {name})
        .written();
}

WriteResult DB::updateSecondPrinterName(const QString& name) {
    if (!addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("secondPrinterName"),
                              QStringLiteral("TEXT NOT NULL DEFAULT ''"))) {
        // Without the column the UPDATE could not run, so the failure is reported here.
        return WriteResult::Failed;
    }
    return run(QStringLiteral("UPDATE Settings SET secondPrinterName = ? WHERE ") + kLowestRow,
               {name})
        .written();
}

WriteResult DB::updatePrinterPaperSize(const QString& size) {
    if (!addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("printerPaperSize"),
                              QStringLiteral("TEXT NOT NULL DEFAULT '80mm'"))) {
        return WriteResult::Failed;
    }
    return run(QStringLiteral("UPDATE Settings SET printerPaperSize = ? WHERE ") + kLowestRow,
               {size})
        .written();
}

// An empty string is a stored empty text; nullopt means no row 1 or a failed read.
std::optional<QString> DB::getDefaultInvoiceText() {
    bool ok = false;
    const std::optional<QVariantMap> row = selectFirst(
        QStringLiteral("SELECT defaultInvoiceText FROM Settings WHERE id = 1 LIMIT 1"), {}, &ok);
    if (!ok || !row) {
        return std::nullopt;
    }
    return row->value(QStringLiteral("defaultInvoiceText")).toString();
}

// Creates the row if needed. insertDefaultSettings will then find it and add nothing, so the bare
// row's defaults stay.
bool DB::updateDefaultInvoiceText(const QString& text) {
    bool ok = false;
    const std::optional<QVariantMap> row =
        selectFirst(QStringLiteral("SELECT id FROM Settings ORDER BY id ASC LIMIT 1"), {}, &ok);
    if (!ok) {
        return false;
    }
    if (!row) {
        // A bare row: every other column takes its declared default (activePastPrice 0).
        return exec(QStringLiteral("INSERT INTO Settings (defaultInvoiceText) VALUES (?)"), {text});
    }
    // Uses the id just read, so the text goes to the lowest row.
    return exec(QStringLiteral("UPDATE Settings SET defaultInvoiceText = ? WHERE id = ?"),
                {text, row->value(QStringLiteral("id"))});
}
