/*
 * Supplies the shared building blocks of the invoice screens: fallback lookup for the services
 * they use, small styled widgets and a round product picture. The widget builders give Qt
 * ownership through the parent and register their colours with AppTheme::whenApplied, so colour
 * choices live in those callbacks, not in the construction code. ProductBadge either lets a child
 * image widget cover it or paints a gradient badge itself, depending on whether an address exists
 * and whether loading failed.
 */
#include "screens/invoice/detail/invoice_cards.h"

#include <QLinearGradient>
#include <algorithm>
#include <QPainter>
#include <QPainterPath>

#include "bus/safe_background_service.h"
#include "components/network_image_with_loader.h"
#include "constants.h"
#include "providers/connecting_state.h"
#include "screens/auth/auth_ports.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

// Works on a copy, so pointers the caller set are kept and the original stays unchanged. The
// connection can still be null afterwards, when no lookup is installed or it returns none.
InvoiceScreenServices InvoiceScreenServices::resolved() const {
    InvoiceScreenServices out = *this;
    if (!out.bus) {
        out.bus = &constants::newService();
    }
    if (!out.connection && rootHolderLookup().connectingState) {
        out.connection = rootHolderLookup().connectingState(nullptr);
    }
    return out;
}

SafeBackgroundService& InvoiceScreenServices::busOrShared() const {
    return bus ? *bus : constants::newService();
}

// Looks only at this struct's own pointer and does no lookup, so an unresolved struct without a
// connection reports offline.
bool InvoiceScreenServices::online() const {
    return connection && connection->online();
}

// Qt reports a point size of -1 for a font set in pixels, hence the second branch. There the delta
// is converted at 96 dpi, 4/3 pixel per point: 16 px with a delta of 3 gives 20 px. Both branches
// stop at 1, because Qt rejects sizes of zero or less.
QFont resizedFont(QFont font, qreal pointDelta) {
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(std::max(1.0, font.pointSizeF() + pointDelta));
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, qRound(font.pixelSize() + pointDelta * 4.0 / 3.0)));
    }
    return font;
}

QLabel* invoiceLabel(const QString& text, QWidget* parent, qreal pointDelta, bool bold) {
    auto* label = new QLabel(text, parent);
    QFont font = resizedFont(label->font(), pointDelta);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

QFrame* invoiceCard(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("invoiceCard"));
    AppTheme::whenApplied(card, [card](const ThemeColors& c) {
        // The object name selector keeps the border off child widgets; QLabel is a QFrame too and
        // would otherwise inherit it. Renaming the card drops its look.
        card->setStyleSheet(QStringLiteral("QFrame#invoiceCard { background: %1; border: 1px solid "
                                           "%2; border-radius: 14px; }")
                                .arg(cssColor(c.surface), cssColor(c.divider)));
    });
    return card;
}

QLabel* invoiceChip(const QString& text, const QString& tone, QWidget* parent) {
    auto* chip = new QLabel(text, parent);
    chip->setObjectName(QStringLiteral("invoiceChip"));
    AppTheme::whenApplied(chip, [chip, tone](const ThemeColors& c) {
        QColor accent = c.primary;
        if (tone == QLatin1String("danger")) {
            accent = c.danger;
        } else if (tone == QLatin1String("success")) {
            accent = c.success;
        } else if (tone == QLatin1String("muted")) {
            accent = c.bodyMedium;
        } else if (tone == QLatin1String("warning")) {
            accent = c.warning;
        }
        QColor fill = accent;
        // 38 of 255 is about 15 % opacity, a faint tint behind text in the full accent colour.
        fill.setAlpha(38);
        // No selector: the chip keeps its look whatever object name its screen gives it.
        chip->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 9px; "
                                           "padding: 2px 8px; font-weight: bold;")
                                .arg(cssColor(fill), cssColor(accent)));
    });
    return chip;
}

QLabel* invoiceDot(const QString& tone, QWidget* parent) {
    QLabel* dot = invoiceChip(QString(), tone, parent);
    dot->setFixedSize(8, 8);
    // Registered after the chip's own callback, because setStyleSheet replaces the whole sheet and
    // the later one wins. Half of the 8 px side as radius makes a circle, and the chip's padding
    // has to go at this size. Tones other than danger and success take the primary colour.
    AppTheme::whenApplied(dot, [dot, tone](const ThemeColors& c) {
        const QColor colour = tone == QLatin1String("danger")    ? c.danger
                              : tone == QLatin1String("success") ? c.success
                                                                 : c.primary;
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px; padding: 0px;")
                               .arg(cssColor(colour)));
    });
    return dot;
}

QFrame* invoiceDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    AppTheme::whenApplied(line, [line](const ThemeColors& c) {
        line->setStyleSheet(
            QStringLiteral("background: %1; border: none;").arg(cssColor(c.divider)));
    });
    return line;
}

ProductBadge::ProductBadge(const QString& image, int size, QWidget* parent)
    : QWidget(parent), _url(imageUrlFor(image)) {
    setFixedSize(size, size);
    if (!_url.isEmpty()) {
        _image = new NetworkImageWithLoader(ImageFit::Cover, _url, this);
        _image->setCornerRadius(size / 2.0);
        _image->setGeometry(rect());
        connect(_image, &NetworkImageWithLoader::stateChanged, this, [this] {
            if (_image && _image->state() == NetworkImageWithLoader::State::Failed) {
                _image->hide();
                update();
            }
        });
        // A failure reached before the connect above emits no further signal, so the state is
        // checked once by hand.
        if (_image->state() == NetworkImageWithLoader::State::Failed) {
            _image->hide();
        }
    }
}

bool ProductBadge::showsFallback() const {
    return !_image || _image->state() == NetworkImageWithLoader::State::Failed;
}

// Blank text and the literal "None" both mean no picture. The base and "media/" are joined without
// adding a slash, so siteAPI() has to end in one: "a/b.png" becomes the base followed by
// "media/a/b.png".
QString ProductBadge::imageUrlFor(const QString& image) {
    const QString path = image.trimmed();
    if (path.isEmpty() || path == QLatin1String("None")) {
        return QString();
    }
    if (path.startsWith(QLatin1String("http"))) {
        return path;
    }
    return constants::siteAPI() + QStringLiteral("media/") + path;
}

// While an image is loading or shown, nothing is painted here; the badge appears only without an
// address or after a failure.
void ProductBadge::paintEvent(QPaintEvent*) {
    if (!showsFallback()) {
        return;
    }
    const ThemeColors& c = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, c.productBadgeFrom);
    gradient.setColorAt(1, c.productBadgeTo);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(rect());
    // For a 40 px badge the icon is 22 px, drawn at offset 9 on both axes to centre it.
    const int iconSize = qRound(width() * 0.55);
    const QPixmap bag =
        materialPixmap(QStringLiteral("shopping_bag"), IconStyle::Round, iconSize, c.onImage);
    painter.drawPixmap((width() - iconSize) / 2, (height() - iconSize) / 2, bag);
}
