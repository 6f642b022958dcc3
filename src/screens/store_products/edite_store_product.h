#pragma once

#include "bus/safe_background_service.h"
#include "models/store_products.h"
#include "screens/store_products/product_sheet_ports.h"
#include "services/product_edit.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

class BusyButton;
class DB;
class ProductPropertiesCard;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ServerAnswerWait;
class SuggestionList;

// The sheet in which one product is edited: name, prices with the discounted price, unit,
// category, Jalali expiry, serial, picture and free properties, sent as one "updateStoreProduct";
// and the hub of the product's tools (sales chart, properties, serial barcode, stock increase
// and decrease, production, deletion). It writes nothing itself. It closes with
// {"editProduct": true} once its own update (or the deletion) has been applied here, with
// {"editSerial": true, "productId", "serial"} after a serial was assigned, and with nothing
// when the user closes it. A save with no answer in time says so and the sheet is ready again.
class EditeStoreProduct : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxProperties = 8;
    static constexpr qreal kToolSheetShare = 0.86;
    static constexpr qreal kSerialSheetShare = 0.6;
    static constexpr qreal kDeleteSheetShare = 0.4;

    EditeStoreProduct(DB& db, const StoreProducts& product, ProductSheetPorts ports = {},
                      QWidget* parent = nullptr);

    // ---- What a user does ----
    void save();
    void openChart();
    void openProperties();
    void openSerialGenerator();
    void increase();
    void decrease();
    void produce();
    void deleteProduct();
    void openExpiryPicker();
    void pickImage();
    void dropPickedImage();
    void closeWithoutValue();

    // ---- What the sheet holds ----
    qint64 productId() const { return _product.id; }
    QLineEdit* nameField() const { return _name; }
    QLineEdit* priceField() const { return _price; }
    QLineEdit* productionPriceField() const { return _productionPrice; }
    QLineEdit* countField() const { return _count; }
    QLineEdit* serialField() const { return _serial; }
    QLineEdit* expiryField() const { return _expiry; }
    QLineEdit* discountField() const { return _discount; }
    QLineEdit* categoryField() const { return _category; }
    QComboBox* unitBox() const { return _unit; }
    QLabel* finalPriceLabel() const { return _finalPriceLabel; }
    QLabel* pictureSubtitle() const { return _pictureSubtitle; }
    QPushButton* saveButton() const;
    SuggestionList* categoryList() const { return _categoryList; }

    double count() const { return _currentCount; }
    qint64 finalPrice() const { return _finalPrice; }
    QString expired() const { return _expired; }
    QString changeDate() const { return _changeDate; }
    QString unit() const { return _unitText; }
    const FormEntries& properties() const { return _properties; }
    QString pickedFile() const { return _pickedFile; }
    bool isSaving() const { return _saving; }
    bool categoriesLoading() const { return _categoriesLoading; }
    const QStringList& categories() const { return _categories; }
    // The values a save sends (without the picture).
    productedit::EditForm form() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _build();
    QWidget* _buildTools();
    QWidget* _buildFields();
    QWidget* _buildPicture();
    QWidget* _quickActionCard(const QString& icon, const QString& label,
                              std::function<void()> onTap);
    void _fillFields();
    void getAllCategory();
    void _setFinalPrice(qint64 price);
    void _showCount();
    void _refreshPicture();
    void _refreshProperties();
    void _send(productedit::EditForm form);
    void _onUpdated(const QVariantMap& payload);
    void _onIncreaseClosed();
    // Whose change of the stored product the sheet is catching up with: the user's own tool
    // (its values replace the shown ones) or another (typed fields are kept).
    enum class StoredChange { Own, Elsewhere };
    void _reloadStored(StoredChange change);

    DB& _db;
    StoreProducts _product;
    ProductSheetPorts _ports;
    BusSubscription _subscription;
    std::vector<BusSubscription> _storedChanges;
    ServerAnswerWait* _wait;  // the save's wait for its answer

    QLineEdit* _name = nullptr;
    QLineEdit* _price = nullptr;
    QLineEdit* _productionPrice = nullptr;
    QLineEdit* _count = nullptr;
    QLineEdit* _serial = nullptr;
    QLineEdit* _expiry = nullptr;
    QLineEdit* _discount = nullptr;
    QLineEdit* _category = nullptr;
    QComboBox* _unit = nullptr;
    QToolButton* _categoryMark = nullptr;
    SuggestionList* _categoryList = nullptr;
    QLabel* _finalPriceLabel = nullptr;
    QLabel* _pictureSubtitle = nullptr;
    QStackedWidget* _pictureEnd = nullptr;
    QLabel* _thumbnail = nullptr;
    ProductPropertiesCard* _propertiesCard = nullptr;
    BusyButton* _saveButton = nullptr;

    double _currentCount = 0;
    qint64 _finalPrice = 0;
    QString _expired;
    QString _changeDate;
    QString _unitText;
    FormEntries _properties;
    QString _pickedFile;
    bool _saving = false;
    bool _categoriesLoading = true;
    QStringList _categories;
    QStringList _filtered;
    QStringList _shown;
};

// Opens the edit sheet of a stored product as a bottom sheet `heightShare` of the window high;
// `done` gets what it closed with. Nothing opens (and `done` gets nothing) when the product is no
// longer stored.
void showEditeStoreProductSheet(DB& db, QWidget* context, qint64 productId, qreal heightShare,
                                std::function<void(const QVariant&)> done,
                                ProductSheetPorts ports = {});
