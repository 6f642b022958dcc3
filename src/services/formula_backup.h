#pragma once

#include "models/store_init_product_formula.h"

#include <QDate>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The formula backup file and the restore from it. The file lives in "SolvantaBackup" inside the
// documents folder as "formulas_<y>-<m>-<d>.json" (no leading zeros) and holds one compact UTF-8
// JSON object:
// {"backup_date":"2025-3-21","formulas":[{"mainProductId":5,"allInitProduct":"[...]"}]}, each
// material list as the text stored, not as a nested list.
namespace formulabackup {

inline const QString kFolderName = QStringLiteral("SolvantaBackup");
// Far above the backup of a large store's formulas; a larger file is a wrong choice.
inline constexpr qint64 kMaxBackupBytes = 64LL * 1024 * 1024;

QString backupDateText(const QDate& date);  // "2025-3-21"
QString backupFileName(const QDate& date);  // "formulas_2025-3-21.json"
QByteArray backupContent(const QList<StoreInitProductFormula>& formulas, const QDate& date);

struct WriteOutcome {
    QString path;   // the file written; empty when it failed
    QString error;  // why it failed
};
// Writes the file under documentsFolder, making the backup folder when missing and replacing a
// file of the same name only once the new one is complete.
WriteOutcome writeBackup(const QList<StoreInitProductFormula>& formulas, const QDate& date,
                         const QString& documentsFolder);

struct OpenedBackup {
    enum class Status { Read, NoFormulas, Unreadable };
    Status status = Status::Unreadable;
    QJsonValue formulas;  // the top object's "formulas", when Read
    QString error;        // the reader's text, when Unreadable
};
// Reads a chosen file: Unreadable, with the reason in Persian, when it cannot be read, is larger
// than kMaxBackupBytes, is not JSON or its top value is no object; NoFormulas when "formulas" is
// missing or null.
OpenedBackup readBackupFile(const QString& path);

// The formulas to write, built whole before anything is written: absent, with *problem set to a
// message for the user, when the value is no list or one of its objects lacks a whole positive
// "mainProductId" or a text "allInitProduct" that is a material list to produce from (a JSON list
// of one or more materials, each with its id and an amount above zero within the largest
// quantity).
std::optional<QList<StoreInitProductFormula>> formulasToRestore(const QJsonValue& formulas,
                                                                QString* problem);

enum class RestoreMode {
    Replace,      // "replace": the file's material list replaces a product's stored one
    NewInstance,  // "new_instance": only products without a formula get the file's
};
// The formulas whose product this store holds; a formula of a product it lacks is refused (a
// formula would otherwise stand for no product at all).
struct HeldProducts {
    QList<StoreInitProductFormula> formulas;
    qsizetype refused = 0;
};
HeldProducts formulasOfHeldProducts(const QList<StoreInitProductFormula>& formulas);
// What the user is told after a restore that wrote `restored` formulas and refused `refused`.
QString restoredMessage(qsizetype restored, qsizetype refused);

// Writes the formulas in one all-or-nothing unit; false when nothing was written.
[[nodiscard]] bool restoreFormulas(const QList<StoreInitProductFormula>& formulas,
                                   RestoreMode mode);

}  // namespace formulabackup
