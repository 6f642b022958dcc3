/*
 * Keeps the add-product form's state in plain members beside its widgets and joins both to the
 * rules in namespace addproduct. form() gathers the values into one addproduct::Form, the type
 * that firstRefusal checks and messageText turns into JSON. Server answers arrive as
 * addproduct::ReadAnswer, with one handler for the categories and one for the catalogue. The
 * second constructor takes the ports from outside, so a test can supply its own, call the same
 * public methods as the widgets and read the outcome through the accessors.
 */
#pragma once

#include "bus/safe_background_service.h"
#include "models/access_flag.h"
#include "screens/store_products/add_new_store_product_rules.h"
#include "screens/store_products/add_store_product_opener.h"
#include "screens/store_products/add_store_product_ports.h"
#include "screens/store_products/catalogue_overlay.h"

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

class AddProductPictureCard;
class DB;
class DecimalField;
class ProductPropertiesCard;
class HttpClient;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class ServerAnswerWait;
class SuggestionList;

// The sheet in which the user creates one product: name, prices with the discounted preview,
// stock and unit, Jalali expiry, serial, category, picture and free properties. It can fill
// itself from the server's central catalogue. It writes nothing itself: it sends
// "addStoreProduct" and closes with {"edited": true} once this device's add is approved; with no
// answer in time it says so and is ready again.
class AddStoreProduct : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxProperties = 8;
    static constexpr qreal kPropertiesHeightShare = 0.95;
    // The expiry can be picked from 1385/08/01 to 1450/09/01.
    static QDate firstExpiry();
    static QDate lastExpiry();
    static const QStringList& possibleFormats();

    explicit AddStoreProduct(DB& db, QWidget* parent = nullptr);
    // Ports left empty take the program's own, over `db`.
    AddStoreProduct(DB& db, AddStoreProductPorts ports, QWidget* parent = nullptr);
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
    // Has no inline body because DecimalField is only forward declared in this header; the same
    // holds for pictureSubtitle() and AddProductPictureCard.
    QLineEdit* countField() const;
    QComboBox* unitBox() const { return _unit; }
    QLineEdit* expiryField() const { return _expiry; }
    QLineEdit* searchField() const { return _search; }
    QPushButton* submitButton() const { return _submitButton; }
    QLabel* previewLabel() const { return _preview; }
    QLabel* pictureSubtitle() const;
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
    // Qt calls this for objects on which the sheet is installed as a filter; returning true keeps
    // the event from the watched widget, so events that are only observed must be passed on.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _build();
    QWidget* _buildHeader();
    QWidget* _buildCatalogueCard();
    QWidget* _buildBasicCard();
    QWidget* _buildPricingCard();
    QWidget* _buildExpiryCard();
    void _restyle();
    void _onFocusChange();

    void getAllCategory();
    void searchData(const QString& text);
    // Look at answer.kind first: the list is filled only for Accepted and the message only for
    // Refused, while Unreadable carries neither. An empty list with Accepted is a valid answer,
    // not a failure.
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
    // Expects a form that firstRefusal has let through, because messageText checks nothing itself
    // and would write an empty name or price as it stands.
    void _send(const addproduct::Form& form);
    void _onApproved();

    AddStoreProductPorts _ports;
    std::vector<BusSubscription> _subscriptions;
    // Has no default value, unlike the pointers below, so construction must set it before anything
    // reads it.
    ServerAnswerWait* _wait;  // the add's wait for its approval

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
    AddProductPictureCard* _picture = nullptr;
    ProductPropertiesCard* _propertiesCard = nullptr;
    QStackedWidget* _submitStack = nullptr;
    QPushButton* _submitButton = nullptr;
    SuggestionList* _categoryList = nullptr;
    // QPointer turns null by itself when the overlay is destroyed, so overlay() can return null
    // and callers must test it.
    QPointer<CatalogueOverlay> _overlay;
    QList<QLineEdit*> _tracked;

    // Empty means that no unit is chosen, which firstRefusal refuses. The exact text "عدد" also
    // makes it demand a stock without a fraction.
    QString _unitText;
    // Kept apart from the text in _expiry: Form::expired is Gregorian "YYYY/MM/DD" or empty,
    // whereas the user picks a Jalali date.
    QString _expired;
    // The order of the rows matters, since messageText keeps it in the "items" object.
    FormEntries _properties;
    // previewAfterPriceEdit gives no value for an emptied price, which means the last figure
    // stays. Read the price from the form, not from here, when building the message.
    qint64 _finalPrice = 0;
    QString _pickedFile;
    // Chooses between two picture sources. When true, messageText sends the address and blanks
    // image_base64 and image_filename, even if a picked picture is present in the form; when
    // false, it blanks mainImageUrl.
    bool _hasMainImage = false;
    QString _mainImageAddress;
    bool _submitting = false;
    // Starts true, so before the first answer the form counts as loading rather than as having no
    // categories.
    bool _categoriesLoading = true;
    bool _searching = false;
    QList<QJsonObject> _suggestions;
    // Has to outlive a single edit, because filterCategories takes the previous result and returns
    // it unchanged while fewer than two characters are typed.
    QStringList _filteredCategories;
    QStringList _shownCategories;
};
