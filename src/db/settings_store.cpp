/*
 * Turns typed reads and writes into SQL on the Settings table, holding no copy of the values. The
 * flags share one reader and one writer bound to row 1, while the first-run marker, the invoice
 * text and the printer writes go to the row with the lowest id. Columns for the second printer and
 * paper size are added on first use, before the statement that names them. The access rights are
 * also copied to a table keyed by account, from which a later sign-in puts them back.
 */
#include "db/settings_store.h"

#include "db/db.h"
#include "db/queue_number_store.h"
#include "db/reset_device_store.h"

// The device's one Settings row: access flags, switches, printers and the invoice text.

namespace {

const QString kPaperSizeDefault = QStringLiteral("80mm");
// On an empty table the subquery gives NULL, which equals no id, so an update with this condition
// changes nothing.
const QString kLowestRow = QStringLiteral("id = (SELECT id FROM Settings ORDER BY id LIMIT 1)");

// The rights of the access page, in the Settings row and in the kept copies.
const QString kRightColumns = QStringLiteral(
    "viewReports, addProduct, editProduct, viewExpense, updateInvoice, addPurchaseOrder, "
    "addMainOrder, decreaseCount, viewInitProducts, viewPersonnel");

// Device data that outlives the account's data: made when first needed.
bool createKeptRights(DB& db) {
    // The primary key lets INSERT OR REPLACE hold one set of rights per account. IF NOT EXISTS
    // leaves an older table as it is, so a right added to kRightColumns needs its column added to
    // tables already made, not only to this statement.
    return db.exec(
        QStringLiteral("CREATE TABLE IF NOT EXISTS DeviceRights (accountId INTEGER PRIMARY KEY, "
                       "viewReports INTEGER, addProduct INTEGER, editProduct INTEGER, "
                       "viewExpense INTEGER, updateInvoice INTEGER, addPurchaseOrder INTEGER, "
                       "addMainOrder INTEGER, decreaseCount INTEGER, viewInitProducts INTEGER, "
                       "viewPersonnel INTEGER)"));
}

}  // namespace

SettingsStore::SettingsStore(DB& db) : _db(db) {}

// A false answer means an empty table only when `ok` is true.
bool SettingsStore::settingsRowExists(bool* ok) {
    const int count =
        _db.selectValue(QStringLiteral("SELECT COUNT(*) as cnt FROM Settings"), {}, ok).toInt();
    return count > 0;
}

bool SettingsStore::insertDefaultSettings(int currentTurn, const QString& turnResetTime) {
    // Comes first because the insert below names the turn columns.
    if (!QueueNumberStore(_db).addTurnColumns()) {
        return false;
    }
    bool ok = false;
    // The call on the left sets `ok` before the right side tests it. A row already there returns
    // true with nothing written, a failed count returns false, and only a proven empty table goes
    // on to the insert.
    if (settingsRowExists(&ok) || !ok) {
        return ok;
    }
    // The values are bound in the order of the placeholders, the reset time before the turn, which
    // is the reverse of the parameters.
    return _db.exec(
        QStringLiteral("INSERT INTO Settings (id, sendNotification, sendSMS, printFactor, "
                       "activePastPrice, turnResetTime, lastTurnResetDate, currentTurn) "
                       "VALUES (1, 1, 1, 1, 1, ?, '', ?)"),
        {turnResetTime, currentTurn});
}

// The join of row 1 with the lowest account gives one row, or none when either is missing; the
// insert then writes nothing and is still no error. The right columns need no prefix, because the
// account subquery exposes only its id.
bool SettingsStore::keepDeviceRights() {
    return createKeptRights(_db) &&
           _db.exec(QStringLiteral("INSERT OR REPLACE INTO DeviceRights (accountId, %1) "
                                   "SELECT account.id, %1 FROM Settings, (SELECT id FROM Users "
                                   "ORDER BY id LIMIT 1) AS account WHERE Settings.id = 1")
                        .arg(kRightColumns));
}

// The steps stop at the first failure: the table must exist before it is read, and the rights are
// written last, after the reset store has done its part. Without the EXISTS test, an account with
// no kept row would have all its rights set to NULL by the empty subquery. The account id is bound
// twice, once for each placeholder.
bool SettingsStore::restoreDeviceRights(qint64 accountId) {
    return createKeptRights(_db) && ResetDeviceStore(_db).restoreFor(accountId) &&
           _db.exec(QStringLiteral("UPDATE Settings SET (%1) = (SELECT %1 FROM DeviceRights WHERE "
                                   "accountId = ?) WHERE id = 1 AND EXISTS (SELECT 1 FROM "
                                   "DeviceRights WHERE accountId = ?)")
                        .arg(kRightColumns),
                    {accountId, accountId});
}

// A column name cannot be a bound parameter, so it is joined into the SQL; pass only fixed names,
// as the getters here do.
std::optional<bool> SettingsStore::readSettingsFlag(const QString& column) {
    bool ok = false;
    const std::optional<QVariantMap> row = _db.selectFirst(
        QStringLiteral("SELECT ") + column + QStringLiteral(" AS flag FROM Settings WHERE id = 1"),
        {}, &ok);
    if (!ok || !row) {
        return std::nullopt;
    }
    // Only an integer 1 counts: 2, a text or NULL read as off.
    const QVariant flag = row->value(QStringLiteral("flag"));
    // The type is tested before the value because toLongLong would turn the text "1" into 1.
    return flag.typeId() == QMetaType::LongLong || flag.typeId() == QMetaType::Int
               ? flag.toLongLong() == 1
               : false;
}

// Stores 1 or 0 as an integer, the only form readSettingsFlag can take for on. The column is
// joined into the SQL here too, so it must be a fixed name.
WriteResult SettingsStore::writeSettingsFlag(const QString& column, bool value) {
    return _db
        .run(QStringLiteral("UPDATE Settings SET ") + column + QStringLiteral(" = ? WHERE id = ?"),
             {value ? 1 : 0, 1})
        .written();
}

// clang-format off
std::optional<bool> SettingsStore::getSendNotification() { return readSettingsFlag(QStringLiteral("sendNotification")); }
// Each getter queries the table anew, so a change is seen at the next call.
std::optional<bool> SettingsStore::getSendSMS() { return readSettingsFlag(QStringLiteral("sendSMS")); }
std::optional<bool> SettingsStore::getPrintFactor() { return readSettingsFlag(QStringLiteral("printFactor")); }
std::optional<bool> SettingsStore::getViewReports() { return readSettingsFlag(QStringLiteral("viewReports")); }
std::optional<bool> SettingsStore::getAddProduct() { return readSettingsFlag(QStringLiteral("addProduct")); }
std::optional<bool> SettingsStore::getEditProduct() { return readSettingsFlag(QStringLiteral("editProduct")); }
std::optional<bool> SettingsStore::getViewExpense() { return readSettingsFlag(QStringLiteral("viewExpense")); }
std::optional<bool> SettingsStore::getUpdateInvoice() { return readSettingsFlag(QStringLiteral("updateInvoice")); }
std::optional<bool> SettingsStore::getAddPurchaseOrder() { return readSettingsFlag(QStringLiteral("addPurchaseOrder")); }
// This column is not among kRightColumns, so keepDeviceRights does not carry it across a sign-out.
std::optional<bool> SettingsStore::getOnlineApp() { return readSettingsFlag(QStringLiteral("onlineApp")); }
std::optional<bool> SettingsStore::getAddMainOrder() { return readSettingsFlag(QStringLiteral("addMainOrder")); }
std::optional<bool> SettingsStore::getDecreaseCount() { return readSettingsFlag(QStringLiteral("decreaseCount")); }
std::optional<bool> SettingsStore::viewInitProducts() { return readSettingsFlag(QStringLiteral("viewInitProducts")); }
// insertDefaultSettings starts this switch at 1, while the bare row made by
// updateDefaultInvoiceText leaves it at 0.
std::optional<bool> SettingsStore::getPastPrice() { return readSettingsFlag(QStringLiteral("activePastPrice")); }
std::optional<bool> SettingsStore::getViewPersonnel() { return readSettingsFlag(QStringLiteral("viewPersonnel")); }

// Each setter must name the same column as its getter; the method names differ in places, as with
// updateViewReport and getViewReports, so compare the literals.
WriteResult SettingsStore::updateSendNotification(bool value) { return writeSettingsFlag(QStringLiteral("sendNotification"), value); }
WriteResult SettingsStore::updateSendSMS(bool value) { return writeSettingsFlag(QStringLiteral("sendSMS"), value); }
WriteResult SettingsStore::updatePrintFactor(bool value) { return writeSettingsFlag(QStringLiteral("printFactor"), value); }
WriteResult SettingsStore::updateViewReport(bool value) { return writeSettingsFlag(QStringLiteral("viewReports"), value); }
WriteResult SettingsStore::updateAddProduct(bool value) { return writeSettingsFlag(QStringLiteral("addProduct"), value); }
WriteResult SettingsStore::updateEditProduct(bool value) { return writeSettingsFlag(QStringLiteral("editProduct"), value); }
WriteResult SettingsStore::updateViewExpense(bool value) { return writeSettingsFlag(QStringLiteral("viewExpense"), value); }
WriteResult SettingsStore::updateUpdateInvoice(bool value) { return writeSettingsFlag(QStringLiteral("updateInvoice"), value); }
WriteResult SettingsStore::updateAddPurchaseOrder(bool value) { return writeSettingsFlag(QStringLiteral("addPurchaseOrder"), value); }
WriteResult SettingsStore::updateOnlineApp(bool value) { return writeSettingsFlag(QStringLiteral("onlineApp"), value); }
WriteResult SettingsStore::updateAddMainOrder(bool value) { return writeSettingsFlag(QStringLiteral("addMainOrder"), value); }
WriteResult SettingsStore::updateDecreaseCount(bool value) { return writeSettingsFlag(QStringLiteral("decreaseCount"), value); }
WriteResult SettingsStore::updateViewInitProduct(bool value) { return writeSettingsFlag(QStringLiteral("viewInitProducts"), value); }
WriteResult SettingsStore::updatePastPrice(bool value) { return writeSettingsFlag(QStringLiteral("activePastPrice"), value); }
WriteResult SettingsStore::updateViewPersonnel(bool value) { return writeSettingsFlag(QStringLiteral("viewPersonnel"), value); }
// clang-format on

WriteResult SettingsStore::updateFirstRun(int value) {
    return _db.run(QStringLiteral("UPDATE Settings SET firstRun = ? WHERE ") + kLowestRow, {value})
        .written();
}

bool SettingsStore::getFirstRunOfFirstRecord() {
    // Without a row (after logout, before the next sign-in) there is no first run to finish.
    const QVariant value =
        _db.selectValue(QStringLiteral("SELECT firstRun FROM Settings ORDER BY id ASC LIMIT 1"));
    // NULL counts as no first run. Unlike readSettingsFlag there is no type test, so a stored text
    // "1" counts as well.
    return !value.isNull() && value.toLongLong() == 1;
}

QString SettingsStore::getPrinterName() {
    return _db.selectValue(QStringLiteral("SELECT printerName FROM Settings WHERE id = 1"))
        .toString();
}

QString SettingsStore::getSecondPrinterName() {
    // The column is ensured before the select, which would fail on a table that lacks it.
    if (!_db.addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("secondPrinterName"),
                                  QStringLiteral("TEXT NOT NULL DEFAULT ''"))) {
        return QString();
    }
    return _db.selectValue(QStringLiteral("SELECT secondPrinterName FROM Settings WHERE id = 1"))
        .toString();
}

QString SettingsStore::getPrinterPaperSize() {
    // The default in this declaration repeats kPaperSizeDefault, and updatePrinterPaperSize
    // declares it again; change all three together.
    if (!_db.addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("printerPaperSize"),
                                  QStringLiteral("TEXT NOT NULL DEFAULT '80mm'"))) {
        return kPaperSizeDefault;
    }
    const QString size =
        _db.selectValue(QStringLiteral("SELECT printerPaperSize FROM Settings WHERE id = 1"))
            .toString();
    // The column default covers only rows never given a size; a size saved as empty text is caught
    // here.
    return size.isEmpty() ? kPaperSizeDefault : size;
}

// The printer writes go to the lowest id and the reads to id 1, which is one row while the lowest
// id is 1.
WriteResult SettingsStore::updateFirstPrinterName(const QString& name) {
    return _db
        .run(QStringLiteral("UPDATE Settings SET printerName = ? WHERE ") + kLowestRow, {name})
        .written();
}

WriteResult SettingsStore::updateSecondPrinterName(const QString& name) {
    // Either the getter or this setter may be the first to add the column, so both must give the
    // same declaration.
    if (!_db.addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("secondPrinterName"),
                                  QStringLiteral("TEXT NOT NULL DEFAULT ''"))) {
        return WriteResult::Failed;
    }
    return _db
        .run(QStringLiteral("UPDATE Settings SET secondPrinterName = ? WHERE ") + kLowestRow,
             {name})
        .written();
}

WriteResult SettingsStore::updatePrinterPaperSize(const QString& size) {
    if (!_db.addColumnIfNotExists(QStringLiteral("Settings"), QStringLiteral("printerPaperSize"),
                                  QStringLiteral("TEXT NOT NULL DEFAULT '80mm'"))) {
        // Without the column nothing can be saved, so this reports a failure, where the getter
        // falls back to the default.
        return WriteResult::Failed;
    }
    return _db
        .run(QStringLiteral("UPDATE Settings SET printerPaperSize = ? WHERE ") + kLowestRow, {size})
        .written();
}

std::optional<QString> SettingsStore::getDefaultInvoiceText() {
    bool ok = false;
    const std::optional<QVariantMap> row = _db.selectFirst(
        QStringLiteral("SELECT defaultInvoiceText FROM Settings ORDER BY id ASC LIMIT 1"), {}, &ok);
    // A failed read and a missing row look alike to the caller. A NULL text in an existing row
    // comes back as an empty string, not as no value.
    if (!ok || !row) {
        return std::nullopt;
    }
    return row->value(QStringLiteral("defaultInvoiceText")).toString();
}

bool SettingsStore::updateDefaultInvoiceText(const QString& text) {
    bool ok = false;
    const std::optional<QVariantMap> row =
        _db.selectFirst(QStringLiteral("SELECT id FROM Settings ORDER BY id ASC LIMIT 1"), {}, &ok);
    // A failed read must not pass for an empty table, or the insert below could add a second
    // Settings row.
    if (!ok) {
        return false;
    }
    if (!row) {
        // A bare row: every other column takes its declared default (activePastPrice 0).
        return _db.exec(QStringLiteral("INSERT INTO Settings (defaultInvoiceText) VALUES (?)"),
                        {text});
    }
    // Uses the id just read, so the text lands on the row getDefaultInvoiceText reads, even when
    // that id is not 1.
    return _db.exec(QStringLiteral("UPDATE Settings SET defaultInvoiceText = ? WHERE id = ?"),
                    {text, row->value(QStringLiteral("id"))});
}
