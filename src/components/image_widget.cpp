/*
 * Shows a thumbnail, or a text when the address names no picture. The constructor settles once
 * whether the address is only the host base, and in that case creates no loader. Otherwise a child
 * loader covers the widget and draws itself, and a failed load hides it so that paintEvent can
 * draw a placeholder icon in its place.
 */
#include "components/image_widget.h"

#include "components/network_image_with_loader.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

namespace {
QString& hostOverride() {
    static QString base;
    return base;
}

// Cuts every slash at the end, so both sides of the comparison in isBareHostAddress have one form.
QString withoutTrailingSlash(QString text) {
    while (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
    }
    return text;
}
}  // namespace

void ImageWidget::setImageHostBase(const QString& base) {
    hostOverride() = base;
}

// The first non-empty source wins: the override, then the image host variable, then the site
// address without path, query and fragment. With none of them the result is empty.
QString ImageWidget::imageHostBase() {
    if (!hostOverride().isEmpty()) {
        return hostOverride();
    }
    const QString configured = qEnvironmentVariable("SOLVANTA_IMAGE_HOST");
    if (!configured.isEmpty()) {
        return configured;
    }
    const QUrl site(qEnvironmentVariable("SOLVANTA_SITE_API"));
    if (site.isValid() && !site.host().isEmpty()) {
        return site.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
            .toString();
    }
    return {};
}

bool ImageWidget::isBareHostAddress(const QString& url) {
    const QString base = withoutTrailingSlash(imageHostBase().trimmed());
    // An empty base matches nothing; without this check an empty address would count as the bare
    // host.
    return !base.isEmpty() && withoutTrailingSlash(url.trimmed()) == base;
}

ImageWidget::ImageWidget(const QString& imageUrl, QWidget* parent) : QWidget(parent) {
    setFixedSize(100, 60);
    _noImage = isBareHostAddress(imageUrl);
    if (_noImage) {
        return;
    }
    _image = new NetworkImageWithLoader(ImageFit::Cover, imageUrl, this);
    _image->setGeometry(rect());
    connect(_image, &NetworkImageWithLoader::stateChanged, this, [this] {
        // A failed load shows the picture placeholder instead of the loader's error icon.
        _image->setVisible(_image->state() != NetworkImageWithLoader::State::Failed);
        update();
    });
}

void ImageWidget::paintEvent(QPaintEvent*) {
    const ThemeColors& c = AppTheme::current().colors;
    QPainter painter(this);
    if (_noImage) {
        painter.setPen(c.bodyMedium);
        painter.setFont(AppFonts::textFont(11));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("تصویری یافت نشد"));
        return;
    }
    if (_image && _image->state() == NetworkImageWithLoader::State::Failed) {
        painter.drawPixmap(
            QRect(width() / 2 - 18, height() / 2 - 18, 36, 36),
            materialPixmap(QStringLiteral("image"), IconStyle::Outlined, 36, c.bodyMedium));
    }
}
