/*
 * Covers its parent window with a veil and a centred card that announces the restart. Showing the
 * widget starts an animation whose value drives three things together: the opacity of the card,
 * its height above the resting place and the strength of the veil. An event filter on the window
 * keeps the cover at full size, and _progress lets a resize in the middle of the animation
 * continue from the same point.
 */
#include "screens/profile_screen/restart_notice.h"

#include "screens/auth/busy_indicator.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

RestartNotice::RestartNotice(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("restartNotice"));
    setLayoutDirection(Qt::RightToLeft);
    // close() also destroys the notice, so a pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);

    _card = new QFrame(this);
    _card->setObjectName(QStringLiteral("restartCard"));
    _card->setFixedWidth(270);
    AppTheme::whenApplied(_card, [this](const ThemeColors& colors) {
        _card->setStyleSheet(
            QStringLiteral("QFrame#restartCard { background: %1; border: 1px solid "
                           "%2; border-radius: 18px; }")
                .arg(colors.dialogBackground.name(), colors.dialogEdge.name(QColor::HexArgb)));
    });
    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(12);
    auto* busy = new BusyIndicator(36, _card);
    AppTheme::whenApplied(busy, [busy](const ThemeColors& c) { busy->setColor(c.primary); });
    column->addWidget(busy, 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("در حال بروزرسانی"), _card);
    title->setObjectName(QStringLiteral("restartTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont font = AppFonts::scaled(title->font(), 1.15);
    font.setBold(true);
    title->setFont(font);
    AppTheme::whenApplied(title, [title](const ThemeColors& c) {
        title->setStyleSheet(QStringLiteral("color: %1;").arg(c.title.name()));
    });
    column->addWidget(title);
    auto* line = new QLabel(
        QStringLiteral("برنامه مجدداً راه‌اندازی می‌شود"), _card);
    line->setObjectName(QStringLiteral("restartLine"));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    AppTheme::whenApplied(line, [line](const ThemeColors& c) {
        line->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyMedium.name()));
    });
    column->addWidget(line);
    _card->adjustSize();

    auto* fade = new QGraphicsOpacityEffect(_card);
    // The card starts invisible, so it cannot flash at full strength before the first step of the
    // animation.
    fade->setOpacity(0);
    _card->setGraphicsEffect(fade);
    _rise = new QVariantAnimation(this);
    _rise->setDuration(400);
    _rise->setStartValue(0.0);
    _rise->setEndValue(1.0);
    _rise->setEasingCurve(QEasingCurve::OutCubic);
    connect(_rise, &QVariantAnimation::valueChanged, this, [this, fade](const QVariant& value) {
        fade->setOpacity(value.toReal());
        _place(value.toReal());
    });

    if (window) {
        setGeometry(window->rect());
        window->installEventFilter(this);
    }
}

void RestartNotice::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    raise();
    // Key presses go to the widget with the focus, so the notice has to take it to keep them from
    // the window beneath.
    setFocus();
    _place(0);
    _rise->start();
}

// Centres the card and lowers it by what is left of 40 px. In a window of 1000 by 700 with a card
// 200 high, x is 365 and y runs from 290 at 0 over 270 at 0.5 to 250 at 1.
void RestartNotice::_place(qreal progress) {
    _progress = progress;
    const QSize size = _card->sizeHint().expandedTo(QSize(270, 0));
    _card->resize(270, size.height());
    const int rise = int((1.0 - progress) * 40);
    _card->move((width() - 270) / 2, (height() - _card->height()) / 2 + rise);
    update();
}

// The resize is observed and not consumed, so the window still handles it itself.
bool RestartNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        _place(_progress);
    }
    return QWidget::eventFilter(watched, event);
}

void RestartNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor veil = AppTheme::current().colors.dialogBarrier;
    veil.setAlphaF(veil.alphaF() * std::clamp<qreal>(_progress, 0.0, 1.0));
    painter.fillRect(rect(), veil);
}

void RestartNotice::mousePressEvent(QMouseEvent* event) {
    event->accept();  // the notice cannot be dismissed
}

void RestartNotice::keyPressEvent(QKeyEvent* event) {
    // An accepted key event is not passed on to the parent widget.
    event->accept();
}
