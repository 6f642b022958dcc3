/*
 * Paints a product as a card in a list: frame, optional checkbox, thumbnail, arrow, badges and
 * texts, in that order because the texts get the width the others leave. Positions are measured
 * from the start of the line and fromStart mirrors them, so one set of numbers serves both
 * directions. Thumbnails load in the background through _thumbnail, which returns null until an
 * image is there; thumbnailReady then signals that a repaint is worthwhile. Selection state is
 * read from _bulk at each paint.
 */
#include "screens/store_products/product_card_delegate.h"

#include "components/network_image_with_loader.h"
#include "screens/store_products/bulk_actions.h"
#include "screens/store_products/product_card_texts.h"
#include "screens/store_products/product_list_model.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kMargin = 6;
constexpr int kPadding = 12;
constexpr int kCheckbox = 22;
constexpr int kArrow = 20;

// A rectangle measured from the start of the line: mirrored in a right-to-left card.
QRect fromStart(const QRect& card, int start, int top, int width, int height, bool rtl) {
    // QRect::right() is the last pixel inside, hence the + 1. For a card at x 6 and 300 wide,
    // start 12 and width 20 give x 18 from the left, or 306 - 12 - 20 = 274 when mirrored.
    const int x = rtl ? card.right() + 1 - start - width : card.left() + start;
    return QRect(x, top, width, height);
}

QColor badgeColour(product_card::StockLevel level, const ThemeColors& c) {
    switch (level) {
        case product_card::StockLevel::Out:
            return c.danger;
        case product_card::StockLevel::Low:
            return c.warning;
        case product_card::StockLevel::InStock:
            return c.success;
    }
    return c.success;
}

// A rounded badge whose end sits `endInset` from the card's end side; returns its rectangle.
QRect drawBadge(QPainter& p, const QString& text, const QColor& colour, const QRect& card, int top,
                int endInset, bool rtl) {
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    // The 16 extra pixels leave 8 on each side of the text. The caller's painter keeps the small
    // bold font and the badge colour afterwards.
    const int width = QFontMetrics(font).horizontalAdvance(text) + 16;
    // Turns the end inset into a start offset: a badge 60 wide with inset 38 in a 300 wide card
    // starts at 202 and ends at 262.
    const QRect r = fromStart(card, card.width() - endInset - width, top, width, 24, rtl);
    QColor fill = colour;
    fill.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 12, 12);
    p.setPen(colour);
    p.drawText(r, Qt::AlignCenter, text);
    return r;
}

}  // namespace

ProductCardDelegate::ProductCardDelegate(const ProductListModel& model, const BulkActions& bulk,
                                         QObject* parent)
    : QStyledItemDelegate(parent), _model(model), _bulk(bulk) {}

// paint places its rows at fixed offsets from the card's top, so a change of this height has to be
// matched there.
QSize ProductCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return QSize(option.rect.width(), kCardHeight);
}

// Half the margin above and below adds up to a gap of 6 between neighbouring cards, the same as at
// the sides.
QRect ProductCardDelegate::cardRect(const QRect& itemRect) {
    return itemRect.adjusted(kMargin, kMargin / 2, -kMargin, -kMargin / 2);
}

QRect ProductCardDelegate::checkboxRect(const QRect& itemRect, bool rightToLeft) {
    const QRect card = cardRect(itemRect);
    return fromStart(card, kPadding, card.center().y() - kCheckbox / 2, kCheckbox, kCheckbox,
                     rightToLeft);
}

QRect ProductCardDelegate::thumbnailRect(const QRect& itemRect, bool rightToLeft,
                                         bool selectionMode) {
    const QRect card = cardRect(itemRect);
    // In selection mode the checkbox and its gap move the thumbnail from 12 to 44.
    const int start = kPadding + (selectionMode ? kCheckbox + 10 : 0);
    return fromStart(card, start, card.center().y() - kThumbnail / 2, kThumbnail, kThumbnail,
                     rightToLeft);
}

// Looks in the cache first and starts a load the first time a url is seen. _requested keeps the
// repaints that happen during loading from starting the same load again.
const QImage* ProductCardDelegate::_thumbnail(const QString& url) const {
    if (const QImage* image = _thumbnails.object(url)) {
        return image;
    }
    if (_requested.contains(url)) {
        return nullptr;
    }
    _requested.insert(url);
    auto* self = const_cast<ProductCardDelegate*>(this);
    // A failed load stores a null QImage, so paint has to test both the pointer and isNull before
    // drawing.
    NetworkImageCache::instance().load(url, self, [self, url](const QImage& image) {
        // Decoded once at 80 × 80 and cropped to fill; a failed load keeps the placeholder.
        auto* small =
            new QImage(image.isNull() ? QImage()
                                      : image.scaled(80, 80, Qt::KeepAspectRatioByExpanding,
                                                     Qt::SmoothTransformation));
        // Expanding keeps the proportions, so one side may exceed 80: a 200 × 100 picture becomes
        // 160 × 80 and is cut from x 40.
        if (!small->isNull() && (small->width() > 80 || small->height() > 80)) {
            *small = small->copy((small->width() - 80) / 2, (small->height() - 80) / 2, 80, 80);
        }
        self->_thumbnails.insert(url, small);
        emit self->thumbnailReady();
    });
    // Looked up once more in case the callback ran before load returned; otherwise this is null
    // and the placeholder is drawn.
    return _thumbnails.object(url);
}

void ProductCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= _model.rowCount()) {
        return;
    }
    const StoreProducts& product = _model.product(index.row());
    const ThemeColors& c = AppTheme::current().colors;
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool selectionMode = _bulk.selectionMode();
    const bool selected = _bulk.isSelected(product.id);
    const QRect card = cardRect(option.rect);

    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(selected ? c.primary : c.divider, selected ? 2 : 1));
    p.setBrush(c.surface);
    // The half-pixel inset centres a one-pixel outline on the card's edge pixels, which keeps it
    // sharp and inside the card.
    p.drawRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

    if (selectionMode) {
        const QRect box = checkboxRect(option.rect, rtl);
        p.setPen(QPen(selected ? c.primary : c.checkboxEdge, 2));
        p.setBrush(selected ? c.primary : Qt::transparent);
        p.drawRoundedRect(QRectF(box).adjusted(1, 1, -1, -1), 4, 4);
        if (selected) {
            p.drawPixmap(box, materialPixmap(QStringLiteral("check"), IconStyle::Round, kCheckbox,
                                             c.onPrimary));
        }
    }

    const QRect thumb = thumbnailRect(option.rect, rtl, selectionMode);
    QPainterPath clip;
    clip.addRoundedRect(thumb, 10, 10);
    p.setPen(Qt::NoPen);
    p.setBrush(c.inputFill);
    p.drawPath(clip);
    const QImage* image =
        product_card::hasThumbnail(product.image) ? _thumbnail(product.image) : nullptr;
    if (image && !image->isNull()) {
        // The clip gets its own save and restore; left in place it would cut off everything drawn
        // after the thumbnail.
        p.save();
        p.setClipPath(clip);
        drawFittedImage(p, thumb, *image, ImageFit::Cover);
        p.restore();
    } else {
        p.drawPixmap(thumb.center() - QPoint(16, 16),
                     materialPixmap(QStringLiteral("image"), IconStyle::Outlined, 32, c.mutedIcon));
    }

    // At the end of the line an arrow pointing onwards (the card opens its product), then the
    // badges, then the texts between the thumbnail and the badges.
    const QRect arrow = fromStart(card, card.width() - kPadding - kArrow,
                                  card.center().y() - kArrow / 2, kArrow, kArrow, rtl);
    p.drawPixmap(arrow, materialPixmap(
                            rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right"),
                            IconStyle::Round, kArrow, c.mutedIcon));
    const int badgeInset = kPadding + kArrow + 6;
    const auto badge = product_card::stockBadge(product.count, product.unit);
    const QRect stock = drawBadge(p, badge.text, badgeColour(badge.level, c), card, card.top() + 18,
                                  badgeInset, rtl);
    // Measured from the card's end padding: the badge, the arrow and the 6 between them. The wider
    // of the two badges decides.
    int badgesWidth = stock.width() + kArrow + 6;
    const QString discount = product_card::discountText(product.off);
    if (!discount.isEmpty()) {
        const QRect off = drawBadge(p, discount, c.danger, card, card.top() + 50, badgeInset, rtl);
        badgesWidth = std::max(badgesWidth, off.width() + kArrow + 6);
    }

    // The distance from the card's start to the far edge of the thumbnail, plus a gap of 12. Taken
    // from the placed thumbnail, it already includes the shift for selection mode.
    const int textStart =
        (rtl ? card.right() + 1 - thumb.left() : thumb.right() + 1 - card.left()) + 12;
    // With a card 300 wide, textStart 92 and a badge of 60, badgesWidth is 86 and 98 remain: the
    // text ends at 190, 12 before the badge at 202. The floor of 40 keeps the width positive on a
    // narrow card.
    const int textWidth = std::max(40, card.width() - textStart - badgesWidth - kPadding - 12);
    // Absolute: the rectangles are already mirrored, so a right-to-left painter must not mirror
    // the alignment again.
    const Qt::Alignment align =
        Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft);

    // Starts from the view's font because drawBadge has changed the painter's.
    QFont font = option.font;
    font.setPixelSize(15);
    font.setBold(true);
    p.setFont(font);
    p.setPen(c.title);
    const QRect nameRect = fromStart(card, textStart, card.top() + 12, textWidth, 24, rtl);
    p.drawText(nameRect, align,
               QFontMetrics(font).elidedText(product.name, Qt::ElideRight, textWidth));

    font.setPixelSize(13);
    font.setBold(false);
    p.setFont(font);
    p.setPen(c.bodyLarge);
    p.drawText(fromStart(card, textStart, card.top() + 40, textWidth, 22, rtl), align,
               product_card::saleLine(product.price));
    const QString consumer = product_card::consumerLine(product.productionPrice);
    if (!consumer.isEmpty()) {
        // The strike-out is not reset, so text added below this would need its own font.
        font.setStrikeOut(true);
        p.setFont(font);
        p.setPen(c.bodyMedium);
        p.drawText(fromStart(card, textStart, card.top() + 64, textWidth, 22, rtl), align,
                   consumer);
    }
    p.restore();
}
