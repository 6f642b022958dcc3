#pragma once

#include "models/store_products.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <optional>

class DB;
class FormulaMaterialsEditor;
class NotifierStoreProducts;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class SuggestionList;

// The new production formula form: the product that is made, and the raw materials with the
// amount one unit of it consumes. It writes nothing: a save that passes every check closes the
// sheet with {"productId": id, "allInit": the formula text}; the formula list stores and sends it.
class AddNewFormula : public QWidget {
    Q_OBJECT
public:
    // The product picker searches the shared product list (the root view's when none is given).
    explicit AddNewFormula(DB& db, NotifierStoreProducts* products = nullptr,
                           QWidget* parent = nullptr);

    void getData();

    QList<StoreProducts> filterProducts(const QString& query) const;
    void onSelectMainProduct(const StoreProducts& product);
    void clearSelectedProduct();
    // A code read by the camera scanner: the first product whose barcode contains it.
    void onScannedCode(const QString& code);
    // The save button.
    void save();

    qint64 selectedProductId() const { return _selectedProductId; }
    const std::optional<StoreProducts>& selectedProduct() const { return _selectedProduct; }
    FormulaMaterialsEditor* materials() const { return _materials; }
    QLineEdit* productSearch() const { return _productSearch; }
    SuggestionList* productPicker() const { return _productPicker; }
    QPushButton* saveButton() const { return _saveButton; }

    // Every symbology the scanner may read.
    static const QStringList& possibleFormats();

protected:
    void mousePressEvent(class QMouseEvent* event) override;

private:
    void _showProductCard();
    QWidget* _productRow(const StoreProducts& product);
    void _scanBarcode();

    DB& _db;
    QPointer<NotifierStoreProducts> _products;
    QList<StoreProducts> _filteredProducts;
    std::optional<StoreProducts> _selectedProduct;
    qint64 _selectedProductId = 0;
    QLineEdit* _productSearch = nullptr;
    SuggestionList* _productPicker = nullptr;
    QVBoxLayout* _cardBox = nullptr;
    FormulaMaterialsEditor* _materials = nullptr;
    QPushButton* _saveButton = nullptr;
    bool _closing = false;
};
