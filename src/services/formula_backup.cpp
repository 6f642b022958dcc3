#include "services/formula_backup.h"

#include "db/db.h"
#include "util/json_number.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace formulabackup {

namespace {

// A text as a JSON string literal, quotes included.
QByteArray jsonString(const QString& text) {
    const QByteArray list = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return list.mid(1, list.size() - 2);
}

}  // namespace

QString backupDateText(const QDate& date) {
    return QStringLiteral("%1-%2-%3").arg(date.year()).arg(date.month()).arg(date.day());
}

QString backupFileName(const QDate& date) {
    return QStringLiteral("formulas_") + backupDateText(date) + QStringLiteral(".json");
}

QByteArray backupContent(const QList<StoreInitProductFormula>& formulas, const QDate& date) {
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
        return {{}, QStringLiteral("no documents folder")};
    }
    const QString folder = documentsFolder + QLatin1Char('/') + kFolderName;
    if (!QDir().mkpath(folder)) {
        return {{}, QStringLiteral("cannot make the folder ") + folder};
    }
    const QString path = folder + QLatin1Char('/') + backupFileName(date);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {{}, file.errorString()};
    }
    const QByteArray content = backupContent(formulas, date);
    if (file.write(content) != content.size() || !file.commit()) {
        return {{}, file.errorString()};
    }
    return {path, {}};
}

OpenedBackup readBackupFile(const QString& path) {
    OpenedBackup opened;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        opened.error = file.errorString();
        return opened;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        opened.error = error.errorString();
        return opened;
    }
    if (!document.isObject()) {
        opened.error = QStringLiteral("the file holds no JSON object");
        return opened;
    }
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
                "فهرست فرمول‌ها در فایل پشتیبان معتبر نیست؛ چیزی "
                "بازگردانی "
                "نشد.");
        }
        return std::nullopt;
    }
    QList<StoreInitProductFormula> list;
    const QJsonArray array = formulas.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonObject object = array.at(i).toObject();
        const std::optional<qint64> productId =
            jsonnum::readWhole(object.value(QStringLiteral("mainProductId")));
        const QJsonValue text = object.value(QStringLiteral("allInitProduct"));
        if (!array.at(i).isObject() || !productId || !text.isString()) {
            if (problem) {
                *problem = QStringLiteral(
                               "فرمول شماره %1 در فایل پشتیبان ناقص است؛ چیزی "
                               "بازگردانی نشد.")
                               .arg(i + 1);
            }
            return std::nullopt;
        }
        StoreInitProductFormula formula;
        formula.mainProductId = *productId;
        formula.allInitProduct = text.toString();
        list.append(formula);
    }
    return list;
}

bool restoreFormulas(const QList<StoreInitProductFormula>& formulas, RestoreMode mode) {
    DB& db = DB::instance();
    return mode == RestoreMode::Replace ? db.insertOrUpdateStoreInitProductFormula(formulas)
                                        : db.insertStoreInitProductFormulaBatch(formulas);
}

}  // namespace formulabackup
