/*
 * Draws the product form's picture card and the small sheet that offers gallery or camera. The
 * card's end is a stack of three pages: chevron, picked file and catalogue picture, and
 * showPicture() chooses between them. A picked file is decoded on a worker and comes back as an
 * image that is rounded and shown if that file is still the current one. The card holds no choice
 * of its own: taps and badges call the functions handed in, and the owner calls showPicture()
 * again.
 */
#include "screens/store_products/add_product_picture_card.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/network_image_with_loader.h"
#include "screens/store_products/product_form_kit.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/worker_result.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kSize = AddProductPictureCard::kThumbnailSize;

// A thumbnail of a picked file, read at its small size on a worker.
QImage readThumbnail(const QString& path) {
    QImageReader reader(path);
    // Applies the orientation stored in the file, so a photo taken with a turned camera is shown
    // upright.
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        // Scales while decoding, to cover a square of twice the thumbnail size. A 4000 by 3000
        // photo is read as 149 by 112 for the 56 pixel thumbnail. Because the target is square, a
        // picture that is then turned by 90 degrees still covers it.
        reader.setScaledSize(size.scaled(kSize * 2, kSize * 2, Qt::KeepAspectRatioByExpanding));
    }
    // A file that cannot be decoded gives a null image, which roundedThumbnail() turns into an
    // empty pixmap.
    return reader.read();
}

// A null image gives a fully transparent pixmap of the normal size, which showPicture() also uses
// as a blank while the worker reads.
QPixmap roundedThumbnail(const QImage& image) {
    QPixmap pixmap(kSize, kSize);
    pixmap.fill(Qt::transparent);
    if (image.isNull()) {
        return pixmap;
    }
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, kSize, kSize), 10, 10);
    // The clip must be set before drawing, since it is what cuts the picture's corners.
    painter.setClipPath(clip);
    drawFittedImage(painter, QRectF(0, 0, kSize, kSize), image, ImageFit::Cover);
    return pixmap;
}

// A close badge in the top corner of a picture.
TapFrame* closeBadge(std::function<void()> onTap, QWidget* parent) {
    auto* badge = new TapFrame(std::move(onTap), parent);
    badge->setObjectName(QStringLiteral("closeBadge"));
    // The badge starts at the holder's corner while the picture starts 4 pixels in, so the badge
    // overlaps the picture's edge.
    badge->setGeometry(0, 0, 20, 20);
    return badge;
}

}  // namespace

// The order of the addWidget calls on _end fixes the page numbers showPicture() uses: 0 is the
// chevron, 1 the picked file. dropPicked moves into a badge that lasts as long as the card, while
// dropMain is kept because its badge is built anew with each catalogue picture.
AddProductPictureCard::AddProductPictureCard(std::function<void()> onTap,
                                             std::function<void()> dropPicked,
                                             std::function<void()> dropMain, QWidget* parent)
    : TapFrame(std::move(onTap), parent), _dropMain(std::move(dropMain)) {
    setObjectName(QStringLiteral("formCard"));
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(16, 12, 16, 12);
    line->addWidget(productform::iconLabel(QStringLiteral("image"), 28, this, true));
    auto* titles = new QVBoxLayout;
    titles->addWidget(productform::cardTitle(QStringLiteral("تصویر محصول"), this));
    _subtitle = new QLabel(this);
    _subtitle->setObjectName(QStringLiteral("muted"));
    titles->addWidget(_subtitle);
    line->addLayout(titles, 1);

    _end = new QStackedWidget(this);
    // 56 plus 8 gives 64 pixels, which leaves 4 on each side of the picture.
    _end->setFixedSize(kSize + 8, kSize + 8);
    auto* chevron = productform::iconLabel(QStringLiteral("chevron_left"), 26, _end);
    chevron->setAlignment(Qt::AlignCenter);
    _end->addWidget(chevron);

    // The picked file's thumbnail with its close badge.
    auto* fileHolder = new QWidget(_end);
    _thumbnail = new QLabel(fileHolder);
    _thumbnail->setObjectName(QStringLiteral("pickedThumbnail"));
    _thumbnail->setGeometry(4, 4, kSize, kSize);
    auto* fileBadge = closeBadge(std::move(dropPicked), fileHolder);
    auto* fileBadgeIcon = new QLabel(fileBadge);
    fileBadgeIcon->setGeometry(2, 2, 16, 16);
    AppTheme::whenApplied(fileBadgeIcon, [fileBadgeIcon](const ThemeColors& colours) {
        fileBadgeIcon->setPixmap(
            materialPixmap(QStringLiteral("close"), IconStyle::Round, 16, colours.onImage));
    });
    _end->addWidget(fileHolder);

    // The catalogue's picture, with its own close badge.
    _mainHolder = new QWidget(_end);
    _end->addWidget(_mainHolder);
}

void AddProductPictureCard::showPicture(const QString& pickedFile, bool hasMainImage,
                                        const QString& mainImageAddress) {
    // Stored before any branch, so a worker still reading an earlier file finds a different name
    // and its result is dropped.
    _shownFile = pickedFile;
    const bool any = hasMainImage || !pickedFile.isEmpty();
    _subtitle->setText(any ? QStringLiteral("یک تصویر بارگذاری شده است")
                           : QStringLiteral("روی این بخش کلیک کنید"));
    // The catalogue's picture wins even when a file is picked as well.
    if (hasMainImage) {
        // A new view for the current address, with its close badge above it.
        for (QWidget* child : _mainHolder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Deletion waits for the event loop, so a badge whose own tap led here is not
            // destroyed while its handler is still running.
            child->deleteLater();
        }
        auto* image = new NetworkImageWithLoader(ImageFit::Cover, mainImageAddress, _mainHolder);
        image->setObjectName(QStringLiteral("mainPicture"));
        image->setCornerRadius(10);
        image->setGeometry(4, 4, kSize, kSize);
        // A child added to a parent that is already visible stays hidden until it is shown
        // explicitly.
        image->show();
        auto* badge = closeBadge(_dropMain, _mainHolder);
        auto* badgeIcon = new QLabel(badge);
        badgeIcon->setGeometry(2, 2, 16, 16);
        badgeIcon->setPixmap(materialPixmap(QStringLiteral("close"), IconStyle::Round, 16,
                                            AppTheme::current().colors.onImage));
        badge->show();
        badge->raise();
        _end->setCurrentWidget(_mainHolder);
        return;
    }
    if (!pickedFile.isEmpty()) {
        // Blanks the label first, so the previous file's thumbnail is not seen while the new one
        // is read.
        _thumbnail->setPixmap(roundedThumbnail(QImage()));
        _end->setCurrentIndex(1);
        workerresult::runOnWorker(
            this, [pickedFile] { return readThumbnail(pickedFile); },
            [this, pickedFile](const QImage& thumbnail) {
                // If a second file is picked while the first is being read, the first result may
                // arrive last; the comparison keeps it from replacing the newer thumbnail.
                if (_shownFile == pickedFile) {
                    _thumbnail->setPixmap(roundedThumbnail(thumbnail));
                }
            });
        return;
    }
    _end->setCurrentIndex(0);
}

void AddProductPictureCard::openChoice(QWidget* context, std::function<void()> gallery,
                                       std::function<void()> camera) {
    auto* chooser = new QWidget;
    chooser->setObjectName(QStringLiteral("pictureChooser"));
    chooser->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(chooser);
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("انتخاب تصویر محصول"), chooser);
    QFont bold = title->font();
    bold.setBold(true);
    bold = AppFonts::scaled(bold, 1.1);
    title->setFont(bold);
    column->addWidget(title);
    AppTheme::whenApplied(chooser, [chooser](const ThemeColors& colours) {
        chooser->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: none;"
                           " border-radius: 10px; color: %1; background: transparent; }"
                           "QPushButton:hover { background: %2; }")
                .arg(cssColor(colours.bodyLarge), cssColor(colours.inputFill)));
    });
    // The pointers are captured by value because the click handlers run after openChoice() has
    // returned.
    const auto entry = [context, chooser, column](const QString& icon, const QString& text,
                                                  std::function<void()> pick) {
        auto* button = new QPushButton(text, chooser);
        button->setCursor(Qt::PointingHandCursor);
        AppTheme::whenApplied(button, [button, icon](const ThemeColors& colours) {
            button->setIcon(materialIcon(icon, IconStyle::Outlined, 22, colours.icon));
        });
        // With context as the receiver, the connection ends when the opening widget is destroyed.
        QObject::connect(button, &QPushButton::clicked, context, [context, chooser, pick] {
            // The small sheet closes at once; the picker runs after it.
            CustomModalBottomSheet::closeEnclosing(chooser);
            // Queued for the next turn of the event loop, and not run if context is gone by then.
            QTimer::singleShot(0, context, pick);
        });
        column->addWidget(button);
    };
    entry(QStringLiteral("photo_library"), QStringLiteral("گالری تصاویر"), std::move(gallery));
    entry(QStringLiteral("photo_camera"), QStringLiteral("دوربین عکاسی"), std::move(camera));
    column->addStretch(1);
    BottomSheetOptions options;
    if (context->window()) {
        // A fifth of the window but at least 150: a window 600 high gives 150, one 1000 high gives
        // 200.
        options.height = std::max(150.0, context->window()->height() * 0.2);
    }
    customModalBottomSheet(context, chooser, {}, options);
}
