#include "components/help_icon_widget.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDebug>
#include <QDesktopServices>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVariantAnimation>

namespace {
HelpIconWidget::UrlOpener& urlOpener() {
    static HelpIconWidget::UrlOpener opener = [](const QString& url) {
        return QDesktopServices::openUrl(QUrl(url));
    };
    return opener;
}
}  // namespace

void HelpIconWidget::setUrlOpener(UrlOpener opener) {
    urlOpener() = opener ? std::move(opener)
                         : [](const QString& url) { return QDesktopServices::openUrl(QUrl(url)); };
}

HelpIconWidget::HelpIconWidget(const QString& url, const QString& title, QWidget* parent)
    : QWidget(parent), _url(url), _title(title), _controller(new QVariantAnimation(this)) {
    setCursor(Qt::PointingHandCursor);
    setToolTip(title);
    // 500 ms one way, then back: -0.4 to +0.4 rad, eased in and out, for as long as it is shown.
    _controller->setDuration(1000);
    _controller->setLoopCount(-1);
    _controller->setKeyValueAt(0.0, -0.4);
    _controller->setKeyValueAt(0.5, 0.4);
    _controller->setKeyValueAt(1.0, -0.4);
    _controller->setEasingCurve(QEasingCurve::Linear);
    connect(_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // Ease each half on its own so the icon slows at both ends.
        const qreal t = (value.toReal() + 0.4) / 0.8;
        const qreal eased = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(t);
        _angle = -0.4 + 0.8 * eased;
        update();
    });
}

// The wobble runs only while the icon is on screen: on a hidden page it would keep a timer
// firing sixty times a second for nothing.
void HelpIconWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_controller->state() == QAbstractAnimation::Paused) {
        _controller->resume();
    } else {
        _controller->start();
    }
}

void HelpIconWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (_controller->state() == QAbstractAnimation::Running) {
        _controller->pause();
    }
}

void HelpIconWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::Antialiasing);
    const int side = std::min(width(), height()) - 4;
    painter.translate(rect().center());
    painter.rotate(qRadiansToDegrees(_angle));
    painter.drawPixmap(QRectF(-side / 2.0, -side / 2.0, side, side),
                       materialPixmap(QStringLiteral("info"), IconStyle::Round, side,
                                      AppTheme::current().colors.primary),
                       QRectF());
}

void HelpIconWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _openUrl();
    }
}

void HelpIconWidget::_openUrl() {
    // A failure reaches only the debug log; the icon keeps working.
    if (!urlOpener()(_url)) {
        qWarning().noquote() << "Could not launch " + _url;
    }
}
