#pragma once

#include "models/store_products.h"

#include <QString>
#include <QWidget>

#include <optional>

class DB;
class FormulaMaterialsEditor;
class QPushButton;

// Changes the raw materials and amounts of a stored formula; its product stays. A save that
// passes the checks stores the new material list itself and closes the sheet with
// {"productId": id, "allInitProduct": the lines as a list of {"initProductId", "count"} maps}.
class EditFormula : public QWidget {
    Q_OBJECT
public:
    EditFormula(DB& db, qint64 productId, const QString& allInitProduct, QWidget* parent = nullptr);

    void getData();
    void save();

    qint64 productId() const { return _productId; }
    const std::optional<StoreProducts>& product() const { return _product; }
    FormulaMaterialsEditor* materials() const { return _materials; }
    QPushButton* saveButton() const { return _saveButton; }

private:
    DB& _db;
    qint64 _productId;
    QString _allInitProduct;
    std::optional<StoreProducts> _product;
    class QVBoxLayout* _cardBox = nullptr;
    FormulaMaterialsEditor* _materials = nullptr;
    QPushButton* _saveButton = nullptr;
    bool _closing = false;
};
