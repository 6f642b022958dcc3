#pragma once

#include "models/formula_text.h"
#include "models/store_init_product.h"
#include "models/store_products.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class DecimalField;
class QLabel;
class QLineEdit;
class QVBoxLayout;
class SuggestionList;

// The part both formula forms share: the raw-material picker, the heading with the number of
// lines, and one card per formula line with its amount field and delete button. A material is a
// line at most once; a new line starts with the amount 1.
class FormulaMaterialsEditor : public QWidget {
    Q_OBJECT
public:
    // The texts in which the two forms differ.
    struct Texts {
        QString noMatch;       // the panel with nothing to list
        QString alreadyAdded;  // picking a material that is a line already
        QString addedSuffix;  // after the material's quoted name: "به فرمول اضافه شد"
        QString noLines;      // the empty box
    };

    FormulaMaterialsEditor(const Texts& texts, QWidget* parent = nullptr);

    // The materials the picker offers (read once when the form opens).
    void setMaterials(const QList<StoreInitProduct>& materials);
    const QList<StoreInitProduct>& materials() const { return _materials; }
    // Puts lines in place (the edit form's stored formula).
    void setLines(const QList<StoreInitProduct>& lines);
    const QList<StoreInitProduct>& lines() const { return _lines; }

    // The picker's filtering: an empty query lists every material in read order, any other the
    // materials whose lower-case name contains it.
    QList<StoreInitProduct> filterInitProducts(const QString& query) const;
    // Picking a material from the panel.
    void onSelectInitProduct(const StoreInitProduct& material);
    void removeLine(qint64 materialId);
    void setAmount(int lineIndex, double amount);

    // The lines as written to the formula text, in order.
    QList<formulatext::FormulaLine> formulaLines() const;
    // Whether a line's amount is 0 or less (or no number at all).
    bool hasInvalidAmount() const;
    // The save checks both forms share: each shows its refusal and answers true when it refuses.
    bool refuseWithoutLines();
    bool refuseInvalidAmount();

    QLineEdit* searchField() const { return _search; }
    SuggestionList* picker() const { return _picker; }
    QList<DecimalField*> amountFields() const { return _amountFields; }
    void closePicker();

private:
    void _rebuildLines();
    QWidget* _materialRow(const StoreInitProduct& material);
    QWidget* _lineCard(int index);

    Texts _texts;
    QList<StoreInitProduct> _materials;
    QList<StoreInitProduct> _filtered;
    QList<StoreInitProduct> _lines;
    QLineEdit* _search = nullptr;
    SuggestionList* _picker = nullptr;
    QLabel* _badge = nullptr;
    QVBoxLayout* _linesBox = nullptr;
    QList<DecimalField*> _amountFields;
};

// Texts shared by the formula screens.
namespace formulatexts {
// A stock as the cards show it: a whole number without a fraction, then a blank and the unit.
QString wholeOrRealStock(double count, const QString& unit);
// A stock written as a real ("12.0"), then a blank and the unit.
QString realStock(double count, const QString& unit);
// A toman amount with thousands separated by ",".
QString groupedAmount(qint64 amount);
}  // namespace formulatexts

class QFrame;
class QPushButton;
class QScrollArea;

// The frame both formula forms are built in.
namespace formulaparts {

struct FormFrame {
    QVBoxLayout* body = nullptr;    // the scrolling content
    QPushButton* action = nullptr;  // the full-width button fixed at the bottom
};
// A title bar with a back control and the title, a body that scrolls as a whole, and the button.
FormFrame buildFormFrame(QWidget* form, const QString& title, const QString& action,
                         std::function<void()> onBack);

// A search field with a search icon at its start.
QLineEdit* searchField(const QString& hint, QWidget* parent);

// A list of rows that scrolls, with a loading row under them ("listState", hidden at first).
struct PagedList {
    QScrollArea* scroll = nullptr;
    QVBoxLayout* rows = nullptr;
    QLabel* loadingRow = nullptr;
};
PagedList pagedList(const QString& objectName, QWidget* parent);

// A card of a list that runs `onTap` when it is clicked.
QFrame* tapCard(std::function<void()> onTap);

// The card of a formula's product: its picture from `imageUrl`, its name on at most two lines and
// "موجودی فعلی: " with its stock; `trailing` (a remove button) when given.
QWidget* productCard(const StoreProducts& product, const QString& imageUrl, QWidget* trailing,
                     QWidget* parent);

}  // namespace formulaparts
