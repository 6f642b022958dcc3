/*
 * Shows the home page's products as cards under a search field, with a button that downloads them
 * again. Typed text waits on one timer, then _searchNow() filters the holder's products and
 * showResults() keeps the outcome; changes of the holder wait on a second timer. Both ways end in
 * _rebuild(), which discards the cards and makes new ones through _card(). A card's callbacks end
 * in runMenuEntry(), which copies to the clipboard or calls one of the actions given to the
 * constructor.
 */
#include "screens/home/home_products_section.h"

#include "components/app_context_menu_region.h"
#include "components/network_image_with_loader.h"
#include "components/show_message.h"
#include "providers/notifier_store_products.h"
#include "services/product_redownload.h"
#include "theme/app_theme.h"
#include "util/money_text.h"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Caps on the cards, since each rebuild creates all of its widgets anew. Products past the cap get
// no card, even if they match a search.
constexpr int kListCards = 50;
constexpr int kResultCards = 25;

// Whole counts lose their decimals and others are rounded to one: 3.0 gives "3", 2.5 gives "2.5"
// and 2.04 gives "2.0".
QString stockForm(double count) {
    if (count == std::trunc(count)) {
        return QString::number(qint64(count));
    }
    return QString::number(count, 'f', 1);
}

QString toman(qint64 amount) {
    return moneytext::toman(double(amount));
}

// Keeps a product card whole in a narrow column: the prices sit beside the name where the card
// has room for both, else under it.
class CardTextsFit : public QObject {
public:
    // The card is the parent, so the filter is deleted with it and the layout pointers need no
    // ownership here.
    CardTextsFit(QFrame* card, QBoxLayout* row, QBoxLayout* texts, QLayout* middle, QLayout* end)
        : QObject(card), _card(card), _row(row), _texts(texts), _middle(middle), _end(end) {
        card->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            fit();
        }
        // False lets the event travel on, so the card still handles its own resize.
        return false;
    }

private:
    void fit() {
        const QMargins margins = _row->contentsMargins();
        // Relies on the picture being the first item of the row; anything inserted before it would
        // be measured instead.
        const int picture = _row->itemAt(0)->minimumSize().width();
        const int fixed =
            2 * _card->frameWidth() + margins.left() + margins.right() + picture + _row->spacing();
        const int middle = _middle->minimumSize().width();
        const int end = _end->minimumSize().width();
        // The card may shrink until the wider of the two text blocks just fits, which is the
        // stacked form. Suppose the fixed part is 98, the name block 100, the price block 80 and
        // the spacing 6: the minimum is 198, and from 98 + 100 + 6 + 80 = 284 the blocks stand
        // side by side.
        _card->setMinimumWidth(fixed + std::max(middle, end));
        const bool sideBySide = _card->width() >= fixed + middle + _texts->spacing() + end;
        const auto direction = sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        if (_texts->direction() != direction) {
            _texts->setDirection(direction);
        }
    }

    QFrame* _card;
    QBoxLayout* _row;
    QBoxLayout* _texts;
    QLayout* _middle;
    QLayout* _end;
};

}  // namespace

// Zero and negative counts give the sold-out text without an amount. Below 5 the stock is called
// low, so 4.9 is low and 5 is in stock. _card() repeats these two limits for the chip's colours,
// so they have to change together.
QString HomeProductsSection::stockChipText(double count, const QString& unit) {
    if (count <= 0) {
        return QStringLiteral("ناموجود");
    }
    const QString amount = stockForm(count) + u' ' + unit;
    return (count < 5 ? QStringLiteral("رو به اتمام (") : QStringLiteral("موجود (")) + amount +
           u')';
}

// The re-download object is used without a null test, here and in the button's handler, so it must
// exist and outlive the clicks. The holder comes later through setHolder() and may be absent.
HomeProductsSection::HomeProductsSection(QLineEdit* searchField, ProductReDownload* reDownload,
                                         HomeProductsActions actions, QWidget* parent)
    : QWidget(parent), _search(searchField), _reDownload(reDownload), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("homeProducts"));
    setLayoutDirection(Qt::RightToLeft);
    const ThemeColors& c = AppTheme::current().colors;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("محصولات من"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    header->addWidget(title, 1);
    _syncButton = new QPushButton;
    _syncButton->setObjectName(QStringLiteral("reDownloadProducts"));
    connect(_syncButton, &QPushButton::clicked, this, [this] { _reDownload->start(); });
    header->addWidget(_syncButton);
    column->addLayout(header);

    _search->setPlaceholderText(QStringLiteral("جستجوی کالا بر اساس نام یا بارکد (F6 / Ctrl+F)"));
    _search->setToolTip(
        QStringLiteral("جستجوی سریع محصولات (کلید میانبر: F6 یا Ctrl+F - لغو با Esc)"));
    // Adding the field to this layout makes the section its parent, so it is destroyed together
    // with the section.
    column->addWidget(_search);
    // Collects holder changes: each start() begins the 150 ms anew, so changes at 0, 100 and 200
    // ms lead to one rebuild at 350.
    _redraw = new QTimer(this);
    _redraw->setSingleShot(true);
    _redraw->setInterval(150);
    connect(_redraw, &QTimer::timeout, this, &HomeProductsSection::_rebuild);
    _debounce = new QTimer(this);
    _debounce->setObjectName(QStringLiteral("nameSearchDelay"));  // tests wait for it
    _debounce->setSingleShot(true);
    // The search waits for a rest in the typing: letters at 0, 200 and 400 ms are searched once,
    // at 900, with the last text.
    _debounce->setInterval(500);
    // textChanged also fires when code sets or clears the field, so that starts a delayed search
    // as well. Whoever changes the text and shows results of its own has to call showResults()
    // afterwards, which stops the timer.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _pendingText = text;
        _debounce->start();
    });
    connect(_debounce, &QTimer::timeout, this, [this] { _searchNow(_pendingText); });

    _cards = new QVBoxLayout;
    _cards->setSpacing(8);
    column->addLayout(_cards);
    auto* viewAll = new QPushButton(QStringLiteral("▦  مشاهده همه محصولات من"));
    viewAll->setObjectName(QStringLiteral("viewAllProducts"));
    // A text button: filled with the primary colour, its primary-coloured label would vanish.
    viewAll->setProperty("variant", QStringLiteral("text"));
    viewAll->setStyleSheet(QStringLiteral("color:%1;").arg(c.primary.name()));
    connect(viewAll, &QPushButton::clicked, this, [this] {
        if (_actions.viewAll) {
            _actions.viewAll();
        }
    });
    column->addWidget(viewAll);

    connect(_reDownload, &ProductReDownload::syncingChanged, this,
            &HomeProductsSection::_showSyncing);
    connect(_reDownload, &ProductReDownload::refused, this,
            [this](const QString& text) { showError(this, text, 3); });
    connect(_reDownload, &ProductReDownload::failed, this,
            [this](const QString& text) { showError(this, text, 3); });
    // The cards are not rebuilt here: the fresh products go into the holder, and redrawing is left
    // to its changed signal. Without a holder only the message appears.
    connect(_reDownload, &ProductReDownload::finished, this, [this](int written) {
        if (_holder) {
            _holder->setProducts(_reDownload->readProducts());
        }
        showSuccess(
            this,
            QStringLiteral(
                "همگام‌سازی انجام شد (%1 کالا به‌روزرسانی شد)")
                .arg(written),
            3);
    });
    // The button has neither text nor style until this call. The rebuild after it runs without a
    // holder and so draws an empty list.
    _showSyncing(false);
    _rebuild();
}

void HomeProductsSection::setHolder(NotifierStoreProducts* holder) {
    if (_holder) {
        disconnect(_holder, nullptr, this, nullptr);
    }
    _holder = holder;
    if (holder) {
        // A burst of product events (sales arriving from other devices) draws the cards once.
        connect(holder, &NotifierStoreProducts::changed, _redraw, qOverload<>(&QTimer::start));
    }
    // Draws at once instead of waiting for the timer, so a new holder's products appear
    // immediately and a null holder empties the list. During a search the kept results are drawn
    // again instead.
    _rebuild();
}

void HomeProductsSection::_showSyncing(bool syncing) {
    const ThemeColors& c = AppTheme::current().colors;
    // Disabled while a download runs, so a second click cannot start another one.
    _syncButton->setEnabled(!syncing);
    _syncButton->setText(syncing ? QStringLiteral("⏳ در حال دریافت...")
                                 : QStringLiteral("⟳ به‌روزرسانی کالاها"));
    _syncButton->setStyleSheet(
        QStringLiteral("QPushButton{background:transparent;border:none;color:%1;}")
            .arg(syncing ? c.disabledText.name() : c.primary.name()));
}

void HomeProductsSection::_searchNow(const QString& text) {
    // Only a truly empty text returns to the plain list; a single blank is searched like any other
    // text.
    if (text.isEmpty()) {
        showResults(false, {});
        return;
    }
    // Both sides are lowered, so "mil" finds "Oat Milk". Names alone are compared here, not
    // barcodes.
    const QString needle = text.toLower();
    QList<StoreProducts> found;
    // Without a holder the result stays empty but still counts as a search, so the "nothing found"
    // label appears.
    if (_holder) {
        for (const StoreProducts& product : _holder->productList()) {
            if (product.name.toLower().contains(needle)) {
                found.append(product);
            }
        }
    }
    showResults(true, found);
}

void HomeProductsSection::showResults(bool searching, const QList<StoreProducts>& results) {
    // What is shown now stands: a name search the same keys started must not replace it later.
    _debounce->stop();
    _isSearching = searching;
    // Results passed with `searching` false are dropped, so old matches do not linger behind the
    // plain list.
    _searchResults = searching ? results : QList<StoreProducts>{};
    _rebuild();
}

void HomeProductsSection::_rebuild() {
    // This rebuild already shows the newest state, so a redraw still waiting would only repeat it.
    _redraw->stop();
    while (QLayoutItem* item = _cards->takeAt(0)) {
        if (item->widget()) {
            // Deferred because a rebuild can be set off from within a card's own callback, and
            // that widget has to survive until the call returns. The layout item does not own the
            // widget and is deleted separately.
            item->widget()->deleteLater();
        }
        delete item;
    }
    // Kept in step with the cards: one id per card in the same order, and empty when the label for
    // no results is shown.
    _shownIds.clear();
    const QList<StoreProducts> none;
    const QList<StoreProducts>& source =
        _isSearching ? _searchResults : (_holder ? _holder->productList() : none);
    // Only a search reports that nothing was found; an empty product list without a search simply
    // leaves the space blank.
    if (_isSearching && source.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("محصولی یافت نشد"));
        empty->setObjectName(QStringLiteral("noProductFound"));
        empty->setAlignment(Qt::AlignCenter);
        _cards->addWidget(empty);
        return;
    }
    const int limit = _isSearching ? kResultCards : kListCards;
    for (int i = 0; i < source.size() && i < limit; ++i) {
        _cards->addWidget(_card(source.at(i)));
        _shownIds.append(source.at(i).id);
    }
}

QWidget* HomeProductsSection::_card(const StoreProducts& product) {
    const ThemeColors& c = AppTheme::current().colors;
    // The theme is read while the card is built, and the colours are written into its style
    // sheets, so a card keeps them until it is built again.
    const bool dark = AppTheme::isDark();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("homeProductCard"));
    card->setFrameShape(QFrame::StyledPanel);
    card->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(card);
    QWidget* picture = nullptr;
    if (product.image.isEmpty()) {
        auto* placeholder = new QLabel(QStringLiteral("🖼"));
        placeholder->setAlignment(Qt::AlignCenter);
        placeholder->setStyleSheet(QStringLiteral("color:grey;font-size:22px;"));
        picture = placeholder;
    } else {
        auto* image = new NetworkImageWithLoader(ImageFit::Cover, product.image);
        image->setCornerRadius(10);
        picture = image;
    }
    // Gives the placeholder and the loaded image the same fixed size, so the card does not jump
    // when an image arrives, and CardTextsFit can read a reliable width from it.
    picture->setFixedSize(72, 72);
    row->addWidget(picture);

    auto* middle = new QVBoxLayout;
    auto* name = new QLabel(product.name);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    // With the Ignored policy a long name adds nothing to the minimum width of its block. It is
    // clipped instead of forcing the prices below it, and the code and the chip decide how narrow
    // the block may become.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    middle->addWidget(name);
    auto* code = new QLabel(product.kID.isEmpty() ? QStringLiteral("▦ بدون بارکد")
                                                  : QStringLiteral("▦ ") + product.kID);
    code->setStyleSheet((product.kID.isEmpty() ? QStringLiteral("color:%1;")
                                               : QStringLiteral("font-family:monospace;color:%1;"))
                            .arg(c.bodyMedium.name()));
    middle->addWidget(code);
    auto* chip = new QLabel(stockChipText(product.count, product.unit));
    chip->setObjectName(QStringLiteral("stockChip"));
    struct Colours {
        const char* lightText;
        const char* lightBack;
        const char* darkText;
        const char* darkBack;
    };
    // Uses the limits of stockChipText(), so that text and colour agree: a count of 3 reads as low
    // and is amber, 0 is red and 5 is green.
    const Colours colours = product.count <= 0 ? Colours{"#EF4444", "#FEE2E2", "#F87171", "#3B1E1E"}
                            : product.count < 5
                                ? Colours{"#D97706", "#FEF3C7", "#FBBF24", "#382711"}
                                : Colours{"#059669", "#D1FAE5", "#34D399", "#133827"};
    chip->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:6px;padding:2px 8px;")
                            .arg(QLatin1String(dark ? colours.darkText : colours.lightText),
                                 QLatin1String(dark ? colours.darkBack : colours.lightBack)));
    middle->addWidget(chip, 0, Qt::AlignLeft);  // the start side, in this right-to-left row
    // In a right-to-left widget this direction is mirrored, so the name block stands on the right
    // and the prices on the left. The stretch of 1 gives the spare width to the name block.
    auto* texts = new QBoxLayout(QBoxLayout::LeftToRight);
    texts->addLayout(middle, 1);
    row->addLayout(texts, 1);

    auto* end = new QVBoxLayout;
    if (product.off > 0) {
        auto* off = new QLabel(QStringLiteral("%1% تخفیف").arg(product.off));
        off->setStyleSheet(QStringLiteral(
            "color:white;background:#EF4444;border-radius:6px;padding:1px 6px;font-size:small;"));
        end->addWidget(off, 0, Qt::AlignLeft);
    }
    auto* price = new QLabel(toman(product.price));
    price->setStyleSheet(QStringLiteral("color:%1;font-weight:bold;").arg(c.primary.name()));
    end->addWidget(price, 0, Qt::AlignLeft);
    auto* cost = new QLabel(QStringLiteral("خرید: ") + toman(product.productionPrice));
    cost->setStyleSheet(QStringLiteral("color:grey;font-size:small;"));
    end->addWidget(cost, 0, Qt::AlignLeft);
    texts->addLayout(end);
    // Created last because it measures the finished layouts. The pointer is not kept, since the
    // card owns the object.
    new CardTextsFit(card, row, texts, middle, end);

    // The first text of each entry is the value that runMenuEntry() compares, so renaming one
    // means changing both places.
    auto items = [] {
        return QList<ContextMenuItemOption>{
            {QStringLiteral("quick_sale"),
             QStringLiteral("فروش سریع (افزودن به فاکتور)"),
             {},
             QStringLiteral("F2")},
            {QStringLiteral("edit"), QStringLiteral("ویرایش مشخصات کالا"), {}, {}},
            ContextMenuItemOption::divider(),
            {QStringLiteral("copy_barcode"), QStringLiteral("کپی بارکد کالا"), {}, {}},
            {QStringLiteral("copy_name"), QStringLiteral("کپی نام محصول"), {}, {}},
            ContextMenuItemOption::divider(),
            {QStringLiteral("purchase_invoice"),
             QStringLiteral("ثبت فاکتور خرید برای این کالا"),
             {},
             QStringLiteral("F5")},
        };
    };
    return new AppContextMenuRegion(
        card, items,
        [this, product](const QVariant& value) {
            if (value.isValid()) {
                runMenuEntry(value.toString(), product);
            }
        },
        [this, product] { runMenuEntry(QStringLiteral("edit"), product); });
}

// Carries out one menu entry for the given product; a card's second callback uses it too, with
// "edit". A value that matches no entry does nothing, and an action left empty is skipped without
// a message.
void HomeProductsSection::runMenuEntry(const QString& value, const StoreProducts& product) {
    auto error = [this](const QString& text) { showError(this, text, 2); };
    auto success = [this](const QString& text) { showSuccess(this, text, 2); };
    if (value == QLatin1String("quick_sale")) {
        // The quick sale receives only the barcode, so a product without one cannot be handed over
        // and the user is told so instead.
        if (product.kID.isEmpty()) {
            error(QStringLiteral("این محصول بارکد ثبت‌شده ندارد"));
        } else if (_actions.quickSale) {
            _actions.quickSale(product.kID);
        }
    } else if (value == QLatin1String("edit")) {
        if (_actions.edit) {
            _actions.edit(product);
        }
    } else if (value == QLatin1String("copy_barcode")) {
        // Tested before the clipboard is touched, so a product without a barcode does not wipe
        // what the user copied earlier.
        if (product.kID.isEmpty()) {
            error(QStringLiteral("این کالا بارکد ندارد"));
        } else {
            QApplication::clipboard()->setText(product.kID);
            success(QStringLiteral("بارکد کالا در حافظه کپی شد: ") + product.kID);
        }
    } else if (value == QLatin1String("copy_name")) {
        QApplication::clipboard()->setText(product.name);
        success(QStringLiteral("نام محصول در حافظه کپی شد"));
    } else if (value == QLatin1String("purchase_invoice")) {
        if (_actions.purchaseInvoice) {
            _actions.purchaseInvoice();
        }
    }
}
