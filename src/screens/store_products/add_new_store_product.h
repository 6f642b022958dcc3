#pragma once

#include "bus/safe_background_service.h"
#include "models/access_flag.h"
#include "screens/store_products/add_new_store_product_rules.h"

#include <QDate>
#include <QFrame>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class CatalogueOverlay;
class DecimalField;
class HttpClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SuggestionList;

// The floating list of catalogue products under the search field: 52 px below the field's top,
// from its left edge (moved left only as far as it must to stay inside its sheet), as wide as the
// window less 48 px, at most 280 px high and scrolling beyond.
// A tap on a row reports its index.
class CatalogueOverlay : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTopOffset = 52;
    static constexpr int kWidthMargin = 48;
    static constexpr int kMaxHeight = 280;

    CatalogueOverlay(QLineEdit* anchor, const QList<QJsonObject>& products, QWidget* host);
    int rowCount() const { return _rows; }
    void place();

signals:
    void picked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QLineEdit> _anchor;
    int _rows = 0;
    int _contentHeight = 0;
};

// What the add-product form reaches outside itself; tests put recorders in its place.
struct AddStoreProductPorts {
    SafeBackgroundService* bus = nullptr;  // nullptr: the application's bus
    std::function<HttpClient&()> http;
    // The online flag of the window's connection state at the moment of sending.
    std::function<bool(QWidget*)> isOnline;
    // Whether a stored product has exactly this serial.
    std::function<bool(const QString&)> serialTaken;
    // The gallery: a picture file picked in the system's dialog, "" when cancelled.
    std::function<QString(QWidget*)> pickImage;
    // The Jalali picker in text-entry mode; `done` gets the day, or none when dismissed.
    std::function<void(QWidget*, const QDate& initial, const QDate& first, const QDate& last,
                       std::function<void(std::optional<QDate>)> done)>
        pickDate;
    // The properties sheet with the current rows; `done` gets the new rows, or none.
    std::function<void(QWidget*, const FormEntries&,
                       std::function<void(std::optional<FormEntries>)>)>
        editProperties;
    std::function<QDate()> today;

    static AddStoreProductPorts defaults();
};

// The sheet in which the user creates one product: name, prices with the discounted preview,
// stock and unit, Jalali expiry, serial, category, picture and free properties. It can fill
// itself from the server's central catalogue. It writes nothing itself: it sends
// "addStoreProduct" and closes with {"edited": true} once this device's add is approved.
class AddStoreProduct : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxProperties = 8;
    static constexpr qreal kPropertiesHeightShare = 0.95;
    // The expiry can be picked from 1385/08/01 to 1450/09/01.
    static QDate firstExpiry();
    static QDate lastExpiry();
    static const QStringList& possibleFormats();

    explicit AddStoreProduct(QWidget* parent = nullptr);
    explicit AddStoreProduct(AddStoreProductPorts ports, QWidget* parent = nullptr);
    ~AddStoreProduct() override;

    // ---- What a user does (the widgets call these; tests too) ----
    void submit();
    void searchByButton();
    void searchByEnter();
    void scanIntoSearch();
    void scanIntoSerial();
    void clearSearch();
    void pickSuggestion(int index);
    void openExpiryPicker();
    void openPictureChoice();
    void pickFromGallery();
    void pickFromCamera();
    void dropPickedPicture();
    void dropMainPicture();
    void openProperties();
    void closeWithoutValue();

    // ---- What the form holds ----
    QLineEdit* nameField() const { return _name; }
    QLineEdit* categoryField() const { return _category; }
    QLineEdit* serialField() const { return _serial; }
    QLineEdit* priceField() const { return _price; }
    QLineEdit* discountField() const { return _discount; }
    QLineEdit* productionPriceField() const { return _productionPrice; }
    QLineEdit* countField() const;
    QComboBox* unitBox() const { return _unit; }
    QLineEdit* expiryField() const { return _expiry; }
    QLineEdit* searchField() const { return _search; }
    QPushButton* submitButton() const { return _submitButton; }
    QLabel* previewLabel() const { return _preview; }
    QLabel* pictureSubtitle() const { return _pictureSubtitle; }
    SuggestionList* categoryList() const { return _categoryList; }
    CatalogueOverlay* overlay() const { return _overlay; }

    QString unit() const { return _unitText; }
    void setUnit(const QString& unit);
    QString expired() const { return _expired; }
    qint64 finalPrice() const { return _finalPrice; }
    const FormEntries& properties() const { return _properties; }
    QString pickedFile() const { return _pickedFile; }
    bool hasMainImage() const { return _hasMainImage; }
    QString mainImageAddress() const { return _mainImageAddress; }
    bool isSubmitting() const { return _submitting; }
    bool categoriesLoading() const { return _categoriesLoading; }
    bool searching() const { return _searching; }
    const QList<QJsonObject>& suggestions() const { return _suggestions; }
    const QStringList& filteredCategories() const { return _filteredCategories; }
    // The form's values as the checks and the message read them.
    addproduct::Form form() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _build();
    QWidget* _buildHeader();
    QWidget* _buildCatalogueCard();
    QWidget* _buildBasicCard();
    QWidget* _buildPricingCard();
    QWidget* _buildPictureCard();
    QWidget* _buildExpiryCard();
    QWidget* _cleanField(QLineEdit* field, const QString& icon, const QString& label,
                         QWidget* end = nullptr);
    void _restyle();
    void _onFocusChange();

    void getAllCategory();
    void searchData(const QString& text);
    void _onCategories(const addproduct::ReadAnswer& answer);
    void _onCatalogue(const addproduct::ReadAnswer& answer);
    void _fill(const QJsonObject& product);
    void _showOverlay();
    void _removeOverlay();
    void _scan(std::function<void(const QString&)> done);

    void _onPriceEdited(const QString& text);
    void _onDiscountEdited(const QString& text);
    void _setPreview(qint64 finalPrice);
    void _stylePreview();
    void _refreshPicture();
    void _refreshProperties();
    void _refreshSubmit();
    void _refreshSearchButton();
    void _refreshCategoryMark();
    void _send(const addproduct::Form& form);
    void _onApproved();

    AddStoreProductPorts _ports;
    std::vector<BusSubscription> _subscriptions;

    QLineEdit* _name = nullptr;
    QLineEdit* _category = nullptr;
    QLineEdit* _serial = nullptr;
    QLineEdit* _price = nullptr;
    QLineEdit* _discount = nullptr;
    QLineEdit* _productionPrice = nullptr;
    DecimalField* _count = nullptr;
    QComboBox* _unit = nullptr;
    QLineEdit* _expiry = nullptr;
    QLineEdit* _search = nullptr;
    QToolButton* _searchButton = nullptr;
    QToolButton* _categoryMark = nullptr;
    QLabel* _preview = nullptr;
    int _previewAlpha = 0;
    QLabel* _pictureSubtitle = nullptr;
    QStackedWidget* _pictureEnd = nullptr;
    QLabel* _thumbnail = nullptr;
    QWidget* _mainPictureHolder = nullptr;
    QWidget* _propertiesSection = nullptr;
    QVBoxLayout* _propertiesRows = nullptr;
    QStackedWidget* _submitStack = nullptr;
    QPushButton* _submitButton = nullptr;
    SuggestionList* _categoryList = nullptr;
    QPointer<CatalogueOverlay> _overlay;
    QList<QLineEdit*> _tracked;

    QString _unitText;
    QString _expired;
    FormEntries _properties;
    qint64 _finalPrice = 0;
    QString _pickedFile;
    bool _hasMainImage = false;
    QString _mainImageAddress;
    bool _submitting = false;
    bool _categoriesLoading = true;
    bool _searching = false;
    QList<QJsonObject> _suggestions;
    QStringList _filteredCategories;
    QStringList _shownCategories;
};

// Opens the add-product form as a bottom sheet `heightShare` of the window high, after checking
// the device's add-product right (the 5-second refusal when it is off). Every opener goes through
// here. `done` gets what the sheet closed with ({"edited": true} after an add, nothing
// otherwise); it is not called when the right is refused. Returns whether the sheet opened.
struct AddProductOpenerPorts {
    // Opens the form itself (the real sheet unless a test records it).
    std::function<void(QWidget*, qreal heightShare, std::function<void(const QVariant&)>)> open;
};
bool openAddStoreProduct(QWidget* context, qreal heightShare,
                         std::function<void(const QVariant&)> done,
                         AddProductOpenerPorts ports = {});
// The form as a sheet without the check (the opener's own last step).
void showAddStoreProductSheet(QWidget* context, qreal heightShare,
                              std::function<void(const QVariant&)> done);
