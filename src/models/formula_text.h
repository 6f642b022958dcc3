#pragma once

#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QVariantList>

#include <optional>

// The material list of a production formula, kept as JSON text in
// StoreInitProductFormula.allInitProduct: [{"initProductId":7,"count":2.0}, ...], one object per
// raw material in line order, "count" being the amount one unit of the product consumes.
namespace formulatext {

// One line as written by the forms.
struct FormulaLine {
    qint64 initProductId = 0;
    double count = 0.0;
};

// One entry as read back. Stored texts come from this device's forms, from broadcasts (whose
// JSON writer turns 2.0 into 2) and from other programs, so both members are read tolerantly;
// a member that is missing or unreadable is left empty and each reader decides what that means.
struct FormulaEntry {
    std::optional<qint64> initProductId;  // a whole number: 12, 12.0 and "12" all give 12
    std::optional<double> count;          // absent when missing or null; a non-numeric text gives 0
};

struct FormulaReading {
    QList<FormulaEntry> entries;  // the entries read before any fault
    bool complete = true;         // false when the text is not a JSON list or an entry is no object
};

FormulaReading readFormulaText(const QString& text);
FormulaReading readFormulaEntries(const QJsonArray& entries);
FormulaReading readFormulaEntries(const QVariantList& entries);

// The text in the format above: no blanks, every amount with a decimal point (1 is "1.0"). Absent
// when an amount is not a finite number, which JSON cannot hold.
std::optional<QString> writeFormulaText(const QList<FormulaLine>& lines);

// The lines as a list of maps {"initProductId", "count"}, as the edit form hands them back.
QVariantList formulaLineMaps(const QList<FormulaLine>& lines);

// The "saveFormula" change message with its keys in order and the lines as a nested list:
// {"type":"saveFormula","mainProductId":5,"allInitProduct":[...]}. Absent as writeFormulaText.
std::optional<QString> saveFormulaMessage(qint64 mainProductId, const QList<FormulaLine>& lines);

// The cost of one unit: for each entry with an id and an amount whose raw material has a price,
// trunc(price × amount), summed. Entries without a stored material add nothing.
qint64 formulaCost(const FormulaReading& reading, const QHash<qint64, qint64>& materialPrices);

// The ids of the raw materials a reading names, each once, in order.
QList<qint64> materialIds(const FormulaReading& reading);

}  // namespace formulatext
