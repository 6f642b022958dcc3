/*
 * Writes formulas to a dated JSON backup and restores them in separate steps. On the way back,
 * readBackupFile gives the raw "formulas" value, formulasToRestore checks its entries and builds a
 * list, formulasOfHeldProducts drops formulas whose product the store lacks, and restoreFormulas
 * writes the rest. restoredMessage then words the two counts for the user. No state is kept here
 * between the steps, and restoreFormulas checks nothing itself, so the order is the caller's to
 * keep.
 */
#include "services/formula_backup.h"

#include "db/db.h"
#include "models/formula_text.h"
#include "util/amount_bounds.h"
#include "util/digits.h"
#include "util/json_number.h"
#include "db/product_store.h"
#include "db/raw_material_store.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>

#include <cmath>

namespace formulabackup {

namespace {

// A text as a JSON string literal, quotes included.
QByteArray jsonString(const QString& text) {
    // The text is wrapped in a list because a QJsonDocument is built from a list or an object.
    // Cutting the first and last byte removes the brackets: ["a\"b"] leaves "a\"b" with its
    // escapes.
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

// Whether a material list can be produced from: a JSON list of at least one material, each with
// its id and an amount above zero and within the largest quantity. Anything else would add stock
// from nothing, or at no cost, when produced from.
bool isProducibleFormula(const QString& text) {
    // One bad material refuses the whole formula; it is not trimmed down to its good entries.
    const formulatext::FormulaReading reading = formulatext::readFormulaText(text);
    if (!reading.complete || reading.entries.isEmpty()) {
        return false;
    }
    for (const formulatext::FormulaEntry& entry : reading.entries) {
        // The range test is written as a negated "inside the range", so a NaN amount, which fails
        // every comparison, is refused too.
        if (!entry.initProductId || *entry.initProductId <= 0 || !entry.count ||
            !(*entry.count > 0.0 && *entry.count <= amountbounds::kMaxQuantity)) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString backupDateText(const QDate& date) {
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString backupFileName(const QDate& date) {
    // Two backups made on one day share this name, so the later one replaces the earlier.
    return QStringLiteral("formulas_") + backupDateText(date) + QStringLiteral(".json");
}

QByteArray backupContent(const QList<StoreInitProductFormula>& formulas, const QDate& date) {
    // Put together by hand, which keeps the keys in the written order; QJsonObject sorts its keys
    // and would place allInitProduct before mainProductId. Only the texts go through jsonString,
    // as numbers need no escaping.
    QByteArray content = "{\"backup_date\":" + jsonString(backupDateText(date)) + ",\"formulas\":[";
    for (qsizetype i = 0; i < formulas.size(); ++i) {
        if (i > 0) {
            content += ',';
        }
        content += "{\"mainProductId\":" + QByteArray::number(formulas[i].mainProductId) +
                   ",\"allInitProduct\":" + jsonString(formulas[i].allInitProduct) + '}';
    }
    return content + "]}";
}

WriteOutcome writeBackup(const QList<StoreInitProductFormula>& formulas, const QDate& date,
                         const QString& documentsFolder) {
    if (documentsFolder.isEmpty()) {
        return {{}, QStringLiteral("پوشه اسناد پیدا نشد")};
    }
    const QString folder = documentsFolder + QLatin1Char('/') + kFolderName;
    // mkpath also succeeds when the folder is already there, so a second backup passes.
    if (!QDir().mkpath(folder)) {
        return {{}, QStringLiteral("پوشه %1 ساخته نشد").arg(folder)};
    }
    const QString path = folder + QLatin1Char('/') + backupFileName(date);
    // QSaveFile writes to a temporary file until commit, so a return before that leaves an earlier
    // backup of the same name as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {{}, QStringLiteral("فایل %1 برای نوشتن باز نشد").arg(path)};
    }
    const QByteArray content = backupContent(formulas, date);
    // A short write skips commit, and commit itself can still fail while the data is flushed; both
    // end in the same message.
    if (file.write(content) != content.size() || !file.commit()) {
        return {{}, QStringLiteral("نوشتن فایل کامل نشد؛ جای خالی دیسک را بررسی کنید")};
    }
    return {path, {}};
}

OpenedBackup readBackupFile(const QString& path) {
    // The status starts as Unreadable, so the failing returns below set just the error text.
    OpenedBackup opened;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        opened.error = QStringLiteral("فایل باز نشد");
        return opened;
    }
    // Checked before reading: a wrong file chosen by mistake must not be read whole into memory.
    if (file.size() > kMaxBackupBytes) {
        opened.error =
            QStringLiteral(
                "حجم فایل بیشتر از %1 مگابایت است و پشتیبان فرمول‌ها نیست")
                .arg(persianDigits(QString::number(kMaxBackupBytes / (1024 * 1024))));
        return opened;
    }
    QJsonParseError error{};
    // An empty file is a parse error as well and ends up as Unreadable, not as NoFormulas.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        opened.error = QStringLiteral("متن فایل خراب است یا فایل پشتیبان نیست");
        return opened;
    }
    if (!document.isObject()) {
        opened.error =
            QStringLiteral("این فایل، پشتیبان فرمول‌ها نیست");
        return opened;
    }
    // The kind of value is not tested here: a "formulas" holding a text or number still comes back
    // as Read, and formulasToRestore refuses it.
    const QJsonValue formulas = document.object().value(QStringLiteral("formulas"));
    if (formulas.isUndefined() || formulas.isNull()) {
        opened.status = OpenedBackup::Status::NoFormulas;
        return opened;
    }
    opened.status = OpenedBackup::Status::Read;
    opened.formulas = formulas;
    return opened;
}

std::optional<QList<StoreInitProductFormula>> formulasToRestore(const QJsonValue& formulas,
                                                                QString* problem) {
    if (!formulas.isArray()) {
        if (problem) {
            *problem = QStringLiteral(
                "فهرست فرمول‌ها در فایل پشتیبان معتبر نیست؛ چیزی بازگردانی نشد.");
        }
        return std::nullopt;
    }
    // Returned only after the last entry has passed, so one faulty entry drops those already
    // gathered. An empty array passes and gives an empty list, which is not the same as the absent
    // result.
    QList<StoreInitProductFormula> list;
    const QJsonArray array = formulas.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        // toObject gives an empty object for an entry of another kind, so the lookups below are
        // harmless and the isObject test then refuses it.
        const QJsonObject object = array.at(i).toObject();
        const std::optional<qint64> productId =
            jsonnum::readWhole(object.value(QStringLiteral("mainProductId")));
        const QJsonValue text = object.value(QStringLiteral("allInitProduct"));
        if (!array.at(i).isObject() || !productId || *productId <= 0 || !text.isString()) {
            // The message counts entries from 1, so array index 0 is reported as formula 1. A
            // caller may pass a null problem when it needs no text.
            if (problem) {
                *problem =
                    QStringLiteral("فرمول شماره %1 در فایل پشتیبان ناقص است؛ چیزی بازگردانی نشد.")
                        .arg(i + 1);
            }
            return std::nullopt;
        }
        if (!isProducibleFormula(text.toString())) {
            if (problem) {
                *problem =
                    QStringLiteral(
                        "مواد اولیه فرمول شماره %1 در فایل پشتیبان معتبر نیست؛ چیزی بازگردانی نشد.")
                        .arg(i + 1);
            }
            return std::nullopt;
        }
        StoreInitProductFormula formula;
        formula.mainProductId = *productId;
        formula.allInitProduct = text.toString();
        // A product named twice in the file stays twice in the list, in file order.
        list.append(formula);
    }
    return list;
}

HeldProducts formulasOfHeldProducts(const QList<StoreInitProductFormula>& formulas) {
    QList<qint64> ids;
    for (const StoreInitProductFormula& formula : formulas) {
        ids.append(formula.mainProductId);
    }
    QSet<qint64> held;
    // One query asks for the products of all formulas; the set then answers each formula without
    // another read.
    for (const StoreProducts& product : ProductStore(DB::instance()).getProductsByIds(ids)) {
        held.insert(product.id);
    }
    HeldProducts split;
    for (const StoreInitProductFormula& formula : formulas) {
        if (held.contains(formula.mainProductId)) {
            split.formulas.append(formula);
        } else {
            // Counts formulas, not products: two formulas for the same missing product add 2.
            ++split.refused;
        }
    }
    return split;
}

QString restoredMessage(qsizetype restored, qsizetype refused) {
    // The restored count is shown only when something was refused; otherwise the plain success
    // text is used, even for an empty restore.
    if (refused == 0) {
        return QStringLiteral("اطلاعات با موفقیت بازگردانی شد");
    }
    return QStringLiteral(
               "%1 فرمول بازگردانی شد و %2 فرمول رد شد، چون محصول آن در این فروشگاه نیست")
        .arg(persianDigits(QString::number(restored)), persianDigits(QString::number(refused)));
}

bool restoreFormulas(const QList<StoreInitProductFormula>& formulas, RestoreMode mode) {
    DB& db = DB::instance();
    // Every mode other than Replace takes the batch insert, so a new RestoreMode value would land
    // there unless this choice is widened.
    return mode == RestoreMode::Replace
               ? RawMaterialStore(db).insertOrUpdateStoreInitProductFormula(formulas)
               : RawMaterialStore(db).insertStoreInitProductFormulaBatch(formulas);
}

}  // namespace formulabackup
