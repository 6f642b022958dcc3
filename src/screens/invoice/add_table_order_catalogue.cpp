/*
 * Shows products as a grid of tiles under a strip of category chips and emits productTapped when a
 * tile is clicked. The constructor only builds the widgets; _loadCategories() and _loadProducts()
 * fill them from the local database, with _buildStrip() and _buildGrid() turning the results into
 * buttons. Products arrive page by page in descending id order, and scrolling near the end asks
 * for the next page. Pictures come over the network afterwards, through an image cache shared by
 * all panes. Whether a tile is marked is asked of the owner's callback, so refreshMarks() has to
 * run when that answer changes.
 */
#include "screens/invoice/add_table_order_catalogue.h"

#include <QBuffer>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/image_widget.h"
#include "components/network_image_with_loader.h"
#include "db/db.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"

namespace {

// Used both to place tiles and to find the progress cell again, so the two calculations must keep
// sharing it.
constexpr int kColumns = 4;
constexpr int kImageSize = 80;

// Drops all trailing slashes, so that a path starting with a slash can be appended without
// doubling it.
QString withoutSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text;
}

}  // namespace

// One map for the whole process, keyed by picture URL. A pane opened later reuses what an earlier
// one fetched, and nothing in this file removes entries.
QHash<QString, QImage>& OrderCataloguePane::_imageCache() {
    static QHash<QString, QImage> cache;
    return cache;
}

// isMarked takes a product id and may be an empty function, in which case refreshMarks() treats
// all tiles as unmarked.
OrderCataloguePane::OrderCataloguePane(std::function<bool(qint64)> isMarked, QWidget* parent)
    : QWidget(parent), _isMarked(std::move(isMarked)) {
    setObjectName(QStringLiteral("cataloguePane"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    _strip = new QWidget(this);
    _strip->setObjectName(QStringLiteral("categoryStrip"));
    _strip->setFixedHeight(36);
    _stripLayout = new QHBoxLayout(_strip);
    _stripLayout->setContentsMargins(0, 0, 0, 0);
    _stripLayout->setSpacing(6);
    _strip->hide();
    layout->addWidget(_strip);

    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("catalogueGrid"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _gridBox = new QWidget(_scroll);
    _gridLayout = new QGridLayout(_gridBox);
    _gridLayout->setSpacing(6);
    // Without the top alignment a few rows would be spread over the full height of the scroll
    // area.
    _gridLayout->setAlignment(Qt::AlignTop);
    _scroll->setWidget(_gridBox);
    layout->addWidget(_scroll, 1);
    _empty = new QLabel(QStringLiteral("محصولی یافت نشد"), this);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->hide();
    layout->addWidget(_empty);

    // The next page is asked for 100 pixels before the end of the grid.
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // With a maximum of 500 the load starts from value 400. The two flags keep further scroll
        // steps from asking again during a load or after the last page.
        if (value >= _scroll->verticalScrollBar()->maximum() - 100 && !_isLoadingProducts &&
            _hasMoreProducts) {
            _loadMore();
        }
    });
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
}

QString OrderCataloguePane::tileName(const QString& name) {
    // A name of exactly 20 characters stays whole; one of 21 becomes its first 20 plus three dots.
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

bool OrderCataloguePane::hasPicture(const QString& image) {
    if (image.trimmed().isEmpty()) {
        return false;
    }
    const QString folder =
        withoutSlash(ImageWidget::imageHostBase()) + QStringLiteral("/media/main_product_images/");
    // A product whose image is just the folder address, with no file name after it, counts as
    // having no picture, so no request is made for it.
    return image != folder;
}

// A request that got no HTTP answer has status 0, so a lost connection alone does not make a
// picture count as missing.
bool OrderCataloguePane::isMissingImage(int httpStatus, const QString& errorText) {
    return httpStatus >= 400 || errorText.contains(QLatin1String("404"));
}

void OrderCataloguePane::_loadCategories() {
    _categories = DB::instance().getDistinctCategories();
    // Cleared before _buildStrip(), which keeps the strip hidden while categories are still
    // loading.
    _isLoadingCategories = false;
    _buildStrip();
}

// Reads one page synchronously and appends it. With reset the list starts again from offset 0;
// otherwise the read continues after the rows already held.
void OrderCataloguePane::_loadProducts(bool reset) {
    if (_isLoadingProducts) {
        return;
    }
    _isLoadingProducts = true;
    if (reset) {
        _productOffset = 0;
        _hasMoreProducts = true;
        _catalogProducts.clear();
    }
    DB& db = DB::instance();
    const QList<StoreProducts> page =
        _selectedCategory
            ? db.getProductsPaginatedByCategory(*_selectedCategory, kPageSize, _productOffset,
                                                DB::ProductOrder::IdDesc)
            : db.getProductsPaginated(kPageSize, _productOffset, DB::ProductOrder::IdDesc);
    _catalogProducts.append(page);
    // Advances by the rows actually received, so the offset equals the number of products read
    // since the last reset.
    _productOffset += int(page.size());
    // Cleared before _buildGrid(), which shows the empty label only when no load is running.
    _isLoadingProducts = false;
    // A short page is the last one. If the products fill their pages exactly, the flag stays true
    // and one more read, returning no rows, ends the paging. It must be settled before
    // _buildGrid(), which draws the progress cell from it.
    if (page.size() < kPageSize) {
        _hasMoreProducts = false;
    }
    _buildGrid();
}

void OrderCataloguePane::_loadMore() {
    if (!_isLoadingProducts && _hasMoreProducts) {
        _loadProducts();
    }
}

void OrderCataloguePane::_onCategorySelected(const std::optional<QString>& category) {
    // Tapping the chip already in force costs neither a rebuild nor a query.
    if (category == _selectedCategory) {
        return;
    }
    // Stored first, because both the strip's highlight and the query read it.
    _selectedCategory = category;
    _buildStrip();
    _loadProducts(true);
}

void OrderCataloguePane::_buildStrip() {
    while (QLayoutItem* item = _stripLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _strip->setVisible(!_isLoadingCategories && !_categories.isEmpty());
    // An empty value stands for all products; otherwise value is the category's name.
    const auto chip = [this](const QString& text, const std::optional<QString>& value,
                             bool withIcon) {
        auto* button = new QToolButton(_strip);
        button->setObjectName(QStringLiteral("categoryChip"));
        button->setText(text);
        button->setToolButtonStyle(withIcon ? Qt::ToolButtonTextBesideIcon
                                            : Qt::ToolButtonTextOnly);
        if (withIcon) {
            button->setIcon(materialIcon(QStringLiteral("grid_view"), IconStyle::Round, 16));
        }
        button->setProperty("chosen", value == _selectedCategory);
        button->setCursor(Qt::PointingHandCursor);
        // The lambda copies value, since the parameter is a reference that is only good during
        // this call.
        connect(button, &QToolButton::clicked, this, [this, value] { _onCategorySelected(value); });
        _stripLayout->addWidget(button);
    };
    chip(QStringLiteral("همه"), std::nullopt, true);
    for (const QString& category : std::as_const(_categories)) {
        chip(category, category, false);
    }
    _stripLayout->addStretch(1);
    _restyle();
}

void OrderCataloguePane::_buildGrid() {
    // Tiles already shown stay; only new products get a tile.
    if (_tiles.size() > _catalogProducts.size() || _catalogProducts.isEmpty()) {
        qDeleteAll(_tiles);
        _tiles.clear();
    }
    // The progress cell takes the place right after the last tile, which is where the next product
    // goes. With 22 tiles that is row 5, column 2.
    while (QLayoutItem* item = _gridLayout->itemAtPosition(int(_tiles.size()) / kColumns,
                                                           int(_tiles.size()) % kColumns)) {
        // The progress cell of the previous page.
        _gridLayout->removeItem(item);
        delete item->widget();
        delete item;
    }
    for (int i = int(_tiles.size()); i < _catalogProducts.size(); ++i) {
        const StoreProducts& product = _catalogProducts.at(i);
        auto* tile = new QToolButton(_gridBox);
        tile->setObjectName(QStringLiteral("productTile"));
        tile->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tile->setIconSize(QSize(kImageSize, kImageSize));
        tile->setText(tileName(product.name) + u'\n' + moneytext::groupDigits(product.price) +
                      QStringLiteral(" ت"));
        tile->setMinimumSize(100, 95);
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        tile->setCursor(Qt::PointingHandCursor);
        // A placeholder icon, which stays if the product has no picture or the picture cannot be
        // fetched.
        tile->setIcon(materialIcon(QStringLiteral("image"), IconStyle::Outlined, kImageSize));
        // Copied out because product refers into _catalogProducts, whose contents change with
        // later loads, long before a click may come.
        const qint64 id = product.id;
        connect(tile, &QToolButton::clicked, this, [this, id] { emit productTapped(id); });
        _gridLayout->addWidget(tile, i / kColumns, i % kColumns);
        _tiles.insert(id, tile);
        if (hasPicture(product.image)) {
            _loadImage(tile, product);
        }
    }
    if (_hasMoreProducts && !_catalogProducts.isEmpty()) {
        auto* more = new QLabel(QStringLiteral("…"), _gridBox);
        more->setObjectName(QStringLiteral("moreCell"));
        more->setAlignment(Qt::AlignCenter);
        // The product count is also the index after the last tile, matching the lookup at the top
        // of this method on the next page.
        const int at = int(_catalogProducts.size());
        _gridLayout->addWidget(more, at / kColumns, at % kColumns);
    }
    _empty->setVisible(_catalogProducts.isEmpty() && !_isLoadingProducts);
    _scroll->setVisible(!_catalogProducts.isEmpty());
    // New tiles carry no mark yet, so the owner's callback is asked once they are in _tiles.
    refreshMarks();
}

// Returns nullptr when the product has no tile, for instance because its page is not loaded.
QToolButton* OrderCataloguePane::tileOf(qint64 productId) const {
    return _tiles.value(productId, nullptr);
}

void OrderCataloguePane::refreshMarks() {
    for (auto it = _tiles.cbegin(); it != _tiles.cend(); ++it) {
        const bool marked = _isMarked && _isMarked(it.key());
        // An unset property reads as false, so a fresh unmarked tile is skipped and only tiles
        // whose state changed pay for a restyle.
        if (it.value()->property("marked").toBool() != marked) {
            it.value()->setProperty("marked", marked);
            // Qt does not re-evaluate property selectors when a dynamic property changes;
            // unpolishing and polishing makes the marked rule take effect.
            it.value()->style()->unpolish(it.value());
            it.value()->style()->polish(it.value());
        }
    }
}

// Sets the icon at once if the picture is cached, otherwise starts a request and returns; the tile
// keeps its placeholder until the reply arrives.
void OrderCataloguePane::_loadImage(QToolButton* tile, const StoreProducts& product) {
    const QString url = product.image;
    if (const auto cached = _imageCache().constFind(url); cached != _imageCache().cend()) {
        tile->setIcon(QIcon(QPixmap::fromImage(*cached)));
        return;
    }
    QNetworkAccessManager* network = NetworkImageCache::instance().network();
    QNetworkRequest request{QUrl(url)};
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    QNetworkReply* reply = network->get(request);
    // The grid may delete the tile while the request is running, so the reply handler has to test
    // the pointer before using it.
    QPointer<QToolButton> guard(tile);
    const qint64 productId = product.id;
    connect(reply, &QNetworkReply::finished, this, [reply, guard, url, productId] {
        // The reply is still emitting its signal here, so it must be deleted later and not
        // directly.
        reply->deleteLater();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status >= 400) {
            if (isMissingImage(status, reply->errorString())) {
                // The host no longer has it: it is not asked for again.
                if (!DB::instance().clearImageById(productId)) {
                    qDebug() << "Clearing the missing image of product" << productId << "failed";
                }
            }
            return;
        }
        QByteArray bytes = reply->readAll();
        QBuffer buffer(&bytes);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        // The size is set before read(), so the picture is reduced while decoding. A 400 by 200
        // picture becomes 160 by 80: the shorter side meets the tile's 80. If the format cannot
        // tell its size beforehand, the picture is decoded at full size.
        if (size.isValid()) {
            // Decoded at the tile's size, covering it.
            reader.setScaledSize(
                size.scaled(kImageSize, kImageSize, Qt::KeepAspectRatioByExpanding));
        }
        const QImage image = reader.read();
        // Bytes that are not a readable picture are not cached, so a later tile for this product
        // requests them again.
        if (image.isNull()) {
            return;
        }
        // Stored before the tile is checked, so the download still serves later tiles when this
        // one is gone.
        _imageCache().insert(url, image);
        if (guard) {
            guard->setIcon(QIcon(QPixmap::fromImage(image)));
        }
    });
}

// The property selectors depend on the "marked" and "chosen" values set on tiles and chips;
// renaming either there without changing it here would lose the highlight.
void OrderCataloguePane::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    setStyleSheet(
        QStringLiteral(
            "#productTile { background: %1; border: 1px solid %2; border-radius: 10px; "
            "padding: 4px; color: %3; }"
            "#productTile[marked=\"true\"] { border: 2px solid %4; background: %5; }"
            "#categoryChip { background: %1; border: 1px solid %2; border-radius: 14px; "
            "padding: 4px 12px; color: %3; }"
            "#categoryChip[chosen=\"true\"] { background: %6; color: %7; font-weight: bold; }")
            .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.bodyLarge),
                 cssColor(c.success), cssColor(c.inputFill), cssColor(c.primary),
                 cssColor(c.onPrimary)));
}
