#pragma once

#include "db/write_result.h"

#include <QString>

#include <optional>

class DB;

// The one Settings row (id 1): access flags and switches, the printers, the first-run
// marker and the default invoice text.
// Made where needed over the one connection: SettingsStore(DB::instance()).<read or write>.
class SettingsStore {
public:
    explicit SettingsStore(DB& db);

    // Makes the one Settings row (id 1) when the table is empty; an existing row is kept.
    [[nodiscard]] bool insertDefaultSettings(
        int currentTurn = 0, const QString& turnResetTime = QStringLiteral("00:00"));

    // The ten access rights of row 1 kept for the signed-in account (the lowest account row),
    // so that a sign-out does not undo what the owner set for this device: a later sign-in of
    // the same account finds them again (restoreDeviceRights), another account gets its own.
    // Nothing is kept without an account row or a Settings row.
    [[nodiscard]] bool keepDeviceRights();
    // Puts the rights kept for the account back into row 1, and the whole device kept through a
    // reset of ending sessions (ResetDeviceStore); nothing changes when none are kept.
    [[nodiscard]] bool restoreDeviceRights(qint64 accountId);

    // Access flags and switches of row 1: true only when the stored value is 1, no value when
    // there is no row 1 (or the read failed). Setters change nothing without row 1
    // (NothingToChange).
    std::optional<bool> getSendNotification();
    std::optional<bool> getSendSMS();
    std::optional<bool> getPrintFactor();
    std::optional<bool> getViewReports();
    std::optional<bool> getAddProduct();
    std::optional<bool> getEditProduct();
    std::optional<bool> getViewExpense();
    std::optional<bool> getUpdateInvoice();
    std::optional<bool> getAddPurchaseOrder();
    std::optional<bool> getOnlineApp();
    std::optional<bool> getAddMainOrder();
    std::optional<bool> getDecreaseCount();
    std::optional<bool> viewInitProducts();
    std::optional<bool> getPastPrice();
    std::optional<bool> getViewPersonnel();
    WriteResult updateSendNotification(bool value);
    WriteResult updateSendSMS(bool value);
    WriteResult updatePrintFactor(bool value);
    WriteResult updateViewReport(bool value);
    WriteResult updateAddProduct(bool value);
    WriteResult updateEditProduct(bool value);
    WriteResult updateViewExpense(bool value);
    WriteResult updateUpdateInvoice(bool value);
    WriteResult updateAddPurchaseOrder(bool value);
    WriteResult updateOnlineApp(bool value);
    WriteResult updateAddMainOrder(bool value);
    WriteResult updateDecreaseCount(bool value);
    WriteResult updateViewInitProduct(bool value);
    WriteResult updatePastPrice(bool value);
    WriteResult updateViewPersonnel(bool value);

    // The server link's first-run marker on the lowest-id row; NothingToChange when there is no
    // row.
    WriteResult updateFirstRun(int value);
    bool getFirstRunOfFirstRecord();

    QString getPrinterName();        // Empty when none chosen or no row.
    QString getSecondPrinterName();  // Empty when none chosen or no row.
    QString getPrinterPaperSize();   // "80mm" when empty, missing or on any error.
    WriteResult updateFirstPrinterName(const QString& name);
    WriteResult updateSecondPrinterName(const QString& name);
    WriteResult updatePrinterPaperSize(const QString& size);
    // The text of the lowest-id row, the one the save writes; no value when there is no row.
    std::optional<QString> getDefaultInvoiceText();
    // Sets the text on the lowest-id row, or makes a bare row holding only the text.
    [[nodiscard]] bool updateDefaultInvoiceText(const QString& text);

private:
    // The queue number is kept in the Settings row: its store makes the row.
    friend class QueueNumberStore;

    std::optional<bool> readSettingsFlag(const QString& column);
    WriteResult writeSettingsFlag(const QString& column, bool value);
    [[nodiscard]] bool settingsRowExists(bool* ok = nullptr);

    DB& _db;
};
