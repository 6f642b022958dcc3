/*
 * Shows the stored products as a grid of tiles under a strip of category buttons. Pages read from
 * ProductStore are added to _catalogProducts, which the tile model reads by reference, so the
 * model is reset after the list changes. The delegate paints a tile from the model's roles, the
 * mark callback and a shared picture cache; pictures not in the cache are fetched, and the grid is
 * painted again as they come. Scrolling near the end loads the next page, while a click on a
 * product is only reported by signal and changes no cart here.
 */
#include "screens/invoice/table_orders/add_table_order_catalogue.h"

#include <QAbstractListModel>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/image_widget.h"
#include "components/network_image_with_loader.h"
#include "db/db.h"
#include "services/image_fetcher.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"
#include "db/product_store.h"

namespace {

constexpr int kImageSize = 80;

// Takes off every trailing slash, so "host//" becomes "host" and the folder path that hasPicture()
// appends follows exactly one slash.
QString withoutSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text;
}

enum TileRole { ProductIdRole = Qt::UserRole + 1, PriceRole, ImageRole, MoreRole };

// Draws a tile: the picture (or the placeholder), the name on at most two lines and the price;
// a marked tile gets a green border and a raised look. The extra cell shows "…".
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(std::function<bool(qint64)> isMarked, QObject* parent)
        : QStyledItemDelegate(parent), _isMarked(std::move(isMarked)) {}

    // Every tile has the grid's cell size.
    void setTileSize(const QSize& size) { _tile = size; }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return _tile; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const ThemeColors& c = AppTheme::current().colors;
        // The view paints its cells with one painter, so both ways out of this method must restore
        // it, or pens and clipping would leak into the next cell.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(option.rect).adjusted(3, 3, -3, -3);
        if (index.data(MoreRole).toBool()) {
            painter->setPen(c.bodyMedium);
            painter->drawText(box, Qt::AlignCenter, QStringLiteral("…"));
            painter->restore();
            return;
        }
        // Asked at paint time and not stored, so repainting the grid is enough to show a changed
        // cart.
        const bool marked = _isMarked && _isMarked(index.data(ProductIdRole).toLongLong());
        if (marked) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(c.cardShadow);
            painter->drawRoundedRect(box.translated(0, 2), 10, 10);
        }
        painter->setPen(marked ? QPen(c.success, 2) : QPen(c.divider, 1));
        painter->setBrush(marked ? c.inputFill : c.surface);
        painter->drawRoundedRect(box, 10, 10);
        // A cell 95 high leaves a box of 89 and a picture of about 37; the cap of 56 takes hold
        // from a box height of about 133.
        const qreal side = std::min(56.0, box.height() * 0.42);
        const QRectF picture(box.center().x() - side / 2, box.top() + 6, side, side);
        const QImage image = OrderCataloguePane::cachedImage(index.data(ImageRole).toString());
        if (!image.isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(picture, 8, 8);
            painter->setClipPath(clip);
            drawFittedImage(*painter, picture, image, ImageFit::Cover);
            // The rounded clip is for the picture alone; left on, it would cut away the name and
            // the price drawn below.
            painter->setClipping(false);
        } else {
            painter->drawPixmap(
                picture.toRect(),
                materialPixmap(QStringLiteral("image"), IconStyle::Outlined, 56, c.mutedIcon));
        }
        QFont font = option.font;
        painter->setFont(font);
        painter->setPen(c.bodyLarge);
        // The name area ends 22 above the bottom of the box and the price begins 18 above it,
        // which keeps 4 between them.
        const QRectF nameBox(box.left() + 4, picture.bottom() + 4, box.width() - 8,
                             box.bottom() - picture.bottom() - 26);
        painter->drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                          index.data(Qt::DisplayRole).toString());
        font.setBold(true);
        painter->setFont(font);
        painter->setPen(c.primary);
        painter->drawText(QRectF(box.left(), box.bottom() - 18, box.width(), 16), Qt::AlignCenter,
                          index.data(PriceRole).toString());
        painter->restore();
    }

private:
    std::function<bool(qint64)> _isMarked;
    QSize _tile{100, 95};
};

}  // namespace

// The loaded products as tiles, and the extra cell while more may follow.
class CatalogueTileModel : public QAbstractListModel {
public:
    // Holds a reference to the pane's list, not a copy. The row count follows that list at once,
    // so reset() must come after a change before the view goes on using the model.
    CatalogueTileModel(const QList<StoreProducts>& products, QObject* parent)
        : QAbstractListModel(parent), _products(products) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(_products.size()) + (_moreCell ? 1 : 0);
    }
    QVariant data(const QModelIndex& index, int role) const override {
        // The row just past the products is the extra cell: with 40 products it is row 40. It
        // answers MoreRole alone, so no product is looked up for it.
        if (index.row() >= _products.size()) {
            return role == MoreRole ? QVariant(true) : QVariant();
        }
        const StoreProducts& product = _products.at(index.row());
        switch (role) {
            case Qt::DisplayRole:
                return OrderCataloguePane::tileName(product.name);
            case ProductIdRole:
                return product.id;
            case PriceRole:
                return moneytext::groupDigits(product.price) + QStringLiteral(" ت");
            case ImageRole:
                // A product without a picture gives an empty address, for which cachedImage()
                // returns a null image and paint() draws the placeholder.
                return OrderCataloguePane::hasPicture(product.image) ? product.image : QString();
            case MoreRole:
                return false;
            default:
                return {};
        }
    }
    // The products changed (a page appended, or a new choice): the view shows them again.
    void reset(bool moreCell) {
        beginResetModel();
        // Changed inside the reset because it adds or removes a row.
        _moreCell = moreCell;
        endResetModel();
    }
    void repaint() {
        if (rowCount() > 0) {
            emit dataChanged(index(0), index(rowCount() - 1));
        }
    }
    bool moreCell() const { return _moreCell; }

private:
    const QList<StoreProducts>& _products;
    bool _moreCell = false;
};

QImage OrderCataloguePane::cachedImage(const QString& url) {
    return url.isEmpty() ? QImage() : _imageCache().value(url);
}

// One cache serves every pane, so a sheet opened later finds the pictures already fetched. The
// connection is a static too and is made once, at the first call.
QHash<QString, QImage>& OrderCataloguePane::_imageCache() {
    static QHash<QString, QImage> cache;
    // Emptied with the fetcher's disk cache at a sign-out: the next account sees none of these.
    static const QMetaObject::Connection followsSignOut =
        QObject::connect(&ImageFetcher::instance(), &ImageFetcher::cleared,
                         &ImageFetcher::instance(), [] { cache.clear(); });
    Q_UNUSED(followsSignOut);
    return cache;
}

OrderCataloguePane::OrderCataloguePane(DB& db, std::function<bool(qint64)> isMarked,
                                       QWidget* parent)
    : QWidget(parent), _db(db), _isMarked(std::move(isMarked)) {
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

    _model = new CatalogueTileModel(_catalogProducts, this);
    _view = new QListView(this);
    _view->setObjectName(QStringLiteral("catalogueGrid"));
    _view->setViewMode(QListView::IconMode);
    _view->setMovement(QListView::Static);
    _view->setResizeMode(QListView::Adjust);
    _view->setWrapping(true);
    _view->setUniformItemSizes(true);
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setMouseTracking(true);
    _view->setModel(_model);
    _delegate = new TileDelegate(_isMarked, _view);
    _view->setItemDelegate(_delegate);
    // The cells follow the grid's width: four columns whatever the sheet's size.
    _view->viewport()->installEventFilter(this);
    layout->addWidget(_view, 1);
    _empty = new QLabel(QStringLiteral("محصولی یافت نشد"), this);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->hide();
    layout->addWidget(_empty);

    connect(_view, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The extra cell has no product id, so a click on it is dropped.
        if (!index.data(MoreRole).toBool()) {
            emit productTapped(index.data(ProductIdRole).toLongLong());
        }
    });
    // The next page is asked for 100 pixels before the end of the grid.
    connect(_view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _view->verticalScrollBar()->maximum() - 100 && !_isLoadingProducts &&
            _hasMoreProducts) {
            _loadMore();
        }
    });
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
}

// A name of 20 characters is shown whole; one of 21 becomes its first 20 and three dots.
QString OrderCataloguePane::tileName(const QString& name) {
    return name.size() > 20 ? name.left(20) + QStringLiteral("...") : name;
}

// An address that is just the image folder, with no file name behind it, counts as no picture,
// like a blank one.
bool OrderCataloguePane::hasPicture(const QString& image) {
    if (image.trimmed().isEmpty()) {
        return false;
    }
    const QString folder =
        withoutSlash(ImageWidget::imageHostBase()) + QStringLiteral("/media/main_product_images/");
    return image != folder;
}

void OrderCataloguePane::_loadCategories() {
    _categories = ProductStore(_db).getDistinctCategories();
    // Cleared before _buildStrip(), which keeps the strip hidden while this flag is set.
    _isLoadingCategories = false;
    _buildStrip();
}

// With reset the list starts again from offset 0; without it the next page is added to the end.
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
    // Both queries sort by descending id, because an offset only continues the previous page if
    // the order stays the same.
    const QList<StoreProducts> page =
        _selectedCategory
            ? ProductStore(_db).getProductsPaginatedByCategory(
                  *_selectedCategory, kPageSize, _productOffset, ProductStore::ProductOrder::IdDesc)
            : ProductStore(_db).getProductsPaginated(kPageSize, _productOffset,
                                                     ProductStore::ProductOrder::IdDesc);
    _catalogProducts.append(page);
    _productOffset += int(page.size());
    // Cleared before _buildGrid(), which would not show the "nothing found" label while a load is
    // marked as running.
    _isLoadingProducts = false;
    // A last page that is exactly full leaves _hasMoreProducts true; the next load then brings no
    // rows and ends the paging.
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

// No value stands for all products. The new choice is stored before the two calls, since the strip
// marks its chip by it and the load picks its query by it.
void OrderCataloguePane::_onCategorySelected(const std::optional<QString>& category) {
    if (category == _selectedCategory) {
        return;
    }
    _selectedCategory = category;
    _buildStrip();
    _loadProducts(true);
}

void OrderCataloguePane::_buildStrip() {
    while (QLayoutItem* item = _stripLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // With no categories the strip stays hidden, even though the chip for all products is still
    // made.
    _strip->setVisible(!_isLoadingCategories && !_categories.isEmpty());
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

void OrderCataloguePane::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fitTiles();
}

// The viewport can change width while the pane does not, for example when a scroll bar appears, so
// resizeEvent() alone would miss it. The event is passed on and not consumed.
bool OrderCataloguePane::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _view->viewport() && event->type() == QEvent::Resize) {
        _fitTiles();
    }
    return QWidget::eventFilter(watched, event);
}

// A viewport 500 wide gives (500 - 12) / 4 = 122, so cells of 122 by 115. Below a width of 332 the
// cells stay 80 wide, and fewer than four may fit in a row.
void OrderCataloguePane::_fitTiles() {
    // Four columns with 6-pixel gaps; a tile 0.95 as high as it is wide.
    const int width = std::max(80, (_view->viewport()->width() - 12) / 4);
    const QSize cell(width, int(width * 0.95));
    // Without this test, a resize that leaves the cell as it was would still reset the model and
    // lay the grid out again.
    if (_view->gridSize() == cell) {
        return;
    }
    // The delegate's size hint and the view's grid size are set together so that they agree.
    static_cast<TileDelegate*>(_delegate)->setTileSize(cell);
    _view->setGridSize(cell);
    _model->reset(_model->moreCell());
}

// Runs after each page and goes through the whole list, so a picture whose fetch failed earlier is
// asked for again here. With no products at all there is no extra cell, and the label takes the
// grid's place.
void OrderCataloguePane::_buildGrid() {
    _model->reset(_hasMoreProducts && !_catalogProducts.isEmpty());
    for (const StoreProducts& product : std::as_const(_catalogProducts)) {
        if (hasPicture(product.image) && !_imageCache().contains(product.image)) {
            _loadImage(product);
        }
    }
    _empty->setVisible(_catalogProducts.isEmpty() && !_isLoadingProducts);
    _view->setVisible(!_catalogProducts.isEmpty());
}

bool OrderCataloguePane::hasTile(qint64 productId) const {
    return std::any_of(_catalogProducts.cbegin(), _catalogProducts.cend(),
                       [&](const StoreProducts& p) { return p.id == productId; });
}

// A product that is in the cart but not in the pages loaded so far counts as unmarked, because it
// has no tile.
bool OrderCataloguePane::tileMarked(qint64 productId) const {
    return hasTile(productId) && _isMarked && _isMarked(productId);
}

bool OrderCataloguePane::showsMoreCell() const {
    return _model->moreCell();
}

void OrderCataloguePane::refreshMarks() {
    _view->viewport()->update();
}

// The address and the id are copied for the callback, because the list that product refers to may
// be cleared or grow before the answer comes.
void OrderCataloguePane::_loadImage(const StoreProducts& product) {
    const QString url = product.image;
    QPointer<OrderCataloguePane> self(this);
    const qint64 productId = product.id;
    // Decoded at the tile's size, covering it.
    ImageFetcher::instance().fetch(
        {url, kImageSize}, this, [&db = _db, self, url, productId](const FetchedImage& fetched) {
            if (!fetched.ok || fetched.status >= 400) {
                // Only the host's own "no such picture" forgets the address; any other failure
                // is tried again at the grid's next build.
                if (fetched.notFound()) {
                    if (!ProductStore(db).clearImageById(productId, url)) {
                        qDebug() << "Clearing the missing image of product" << productId
                                 << "failed";
                    }
                }
                return;
            }
            // Data that could not be decoded is not cached, so the address is tried again at the
            // next build of the grid.
            if (fetched.image.isNull()) {
                return;
            }
            _imageCache().insert(url, fetched.image);
            // The cache is filled before this test; only the repaint needs the pane to be there
            // still.
            if (self) {
                self->_view->viewport()->update();
            }
        });
}

// Styles the category chips alone; the tiles take their colours from the current theme each time
// they are painted.
void OrderCataloguePane::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    setStyleSheet(
        QStringLiteral(
            "#categoryChip { background: %1; border: 1px solid %2; border-radius: 14px; "
            "padding: 4px 12px; color: %3; }"
            "#categoryChip[chosen=\"true\"] { background: %4; color: %5; font-weight: bold; }")
            .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.bodyLarge),
                 cssColor(c.primary), cssColor(c.onPrimary)));
}
