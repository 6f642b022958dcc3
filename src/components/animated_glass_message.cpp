/*
 * Shows a message card at the top of a window and carries it through slide-in, rest and slide-out.
 * One animation moves a value between 0 and 1, from which position, opacity and scale are
 * computed; its end starts the rest timer or, when reversing, removes the card. The lifecycle
 * object settles whether the timer or a tap may still send the card away, while a long enough
 * swipe removes it directly. The card also watches its window, to follow a resize and to get back
 * above children added later.
 */
#include "components/animated_glass_message.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QChildEvent>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace {

qreal g_timeScale = 1.0;
// Above zero while a card pictures what lies behind it: a card painted into that picture shows
// the glass it last painted instead of picturing the window again.
int g_picturing = 0;

int scaled(int ms) {
    // At least 1 ms: with a scale of 0.001 the 380 ms slide would give int(0.38) = 0.
    return std::max(1, int(ms * g_timeScale));
}

constexpr int kPadding = 14;
constexpr int kAccentWidth = 4;
constexpr int kIconSize = 28;
constexpr int kCloseArea = 34;
constexpr qreal kRadius = 16;

QFont titleFont() {
    return AppFonts::textFont(14, QFont::Bold);
}

QFont bodyFont() {
    return AppFonts::textFont(13);
}

}  // namespace

void MessageCardLifecycle::enterFinished() {
    if (_phase == Phase::entering) {
        _phase = Phase::resting;
    }
}

bool MessageCardLifecycle::restElapsed() {
    if (_phase != Phase::resting) {
        return false;
    }
    _phase = Phase::leaving;
    return true;
}

// A tap takes the same step as the rest timer, so whichever comes first gets true, the later one
// gets false, and the card is sent away once.
bool MessageCardLifecycle::tap() {
    return restElapsed();
}

MessageKindLook messageKindLook(MessageType type) {
    const ThemeColors& colors = AppTheme::current().colors;
    switch (type) {
        case MessageType::success:
            return {QStringLiteral("عملیات موفق"), QStringLiteral("check_circle"),
                    colors.messageSuccess};
        case MessageType::error:
            return {QStringLiteral("خطا در عملیات"), QStringLiteral("error"), colors.messageError};
        case MessageType::info:
            // Info leaves the switch instead of returning, so a value outside the listed kinds
            // also ends up with the system message look.
            break;
    }
    return {QStringLiteral("پیام سیستم"), QStringLiteral("info"), colors.messageInfo};
}

void AnimatedGlassMessage::setTimeScale(qreal scale) {
    // Zero or a negative scale falls back to real time. A card already made keeps its slide
    // duration, while a rest or swipe that starts later uses the new scale.
    g_timeScale = scale > 0 ? scale : 1.0;
}

qreal AnimatedGlassMessage::timeScale() {
    return g_timeScale;
}

QList<AnimatedGlassMessage*> AnimatedGlassMessage::shownIn(QWidget* window) {
    QList<AnimatedGlassMessage*> cards;
    if (!window) {
        return cards;
    }
    // Qt keeps a widget's children in stacking order and raise() moves one to the end, so this
    // list runs from the lowest card to the topmost. A card that is sliding out still counts; one
    // waiting for deletion does not.
    for (QObject* child : window->children()) {
        auto* card = qobject_cast<AnimatedGlassMessage*>(child);
        if (card && card->_life.isMounted()) {
            cards << card;
        }
    }
    return cards;
}

AnimatedGlassMessage::AnimatedGlassMessage(QWidget* window, const QString& text, int seconds,
                                           MessageType type)
    : QWidget(window),
      _window(window),
      _text(text),
      _displayMs(MessageCardLifecycle::displayMilliseconds(seconds)),
      _type(type),
      _controller(new QVariantAnimation(this)),
      _swipe(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::PointingHandCursor);
    setLayoutDirection(Qt::RightToLeft);
    _controller->setStartValue(0.0);
    _controller->setEndValue(1.0);
    _controller->setDuration(scaled(MessageCardLifecycle::kAnimationMs));
    connect(_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _value = value.toReal();
        _applyMotion();
    });
    connect(_controller, &QVariantAnimation::finished, this, [this] {
        // One animation serves both directions, so this flag tells the end of the slide-out from
        // the end of the slide-in.
        if (_reversing) {
            _life.leaveFinished();
            _remove();
            return;
        }
        _life.enterFinished();
        // The rest; a card removed meanwhile takes its timer with it.
        QTimer::singleShot(scaled(_displayMs), this, [this] {
            // The timer is not stopped by a tap, so it may fire when the card is already leaving;
            // restElapsed then returns false and the slide-out is not restarted.
            if (_life.restElapsed()) {
                _runReverse();
            }
        });
    });
    connect(_swipe, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _dragX = value.toReal();
        _applyMotion();
    });

    // The window has to be given: it is the parent and the source of the resize and child events
    // the card reacts to.
    window->installEventFilter(this);
    // The value is still 0, so this puts the card at the start of its slide before it is first
    // shown.
    _applyMotion();
    show();
    raise();
    _startAnimationSequence();
}

AnimatedGlassMessage::~AnimatedGlassMessage() = default;

int AnimatedGlassMessage::_heightFor(int width) const {
    // Room left for the text: a 480 px card gives 480 - 4 - 28 - 28 - 10 - 34 = 376 px. paintEvent
    // draws in a slightly wider column (479 - 34 - 56 = 389 px), so the text should not need more
    // lines there than are measured here.
    const int textWidth = width - kAccentWidth - kPadding * 2 - kIconSize - 10 - kCloseArea;
    const QFontMetrics title(titleFont());
    const QFontMetrics body(bodyFont());
    const QRect textBox = body.boundingRect(QRect(0, 0, std::max(40, textWidth), 100000),
                                            Qt::TextWordWrap | Qt::AlignRight, _text);
    return std::max(64, kPadding + title.height() + 4 + textBox.height() + kPadding);
}

QRect AnimatedGlassMessage::restingGeometry() const {
    const QRect area = _window ? _window->rect() : QRect(0, 0, kMaxWidth + 2 * kSideMargin, 200);
    // At most 480 px with a 16 px margin on each side: a 1000 px window gives 480 at x = 260, a
    // 400 px window gives 368 at x = 16. The floor of 120 wins in a tiny window, where the card
    // then overhangs: at 100 px, x is -10.
    const int width = std::max(120, std::min(kMaxWidth, area.width() - 2 * kSideMargin));
    const int x = area.left() + (area.width() - width) / 2;
    return {x, area.top() + kTopMargin, width, _heightFor(width)};
}

void AnimatedGlassMessage::_captureBackdrop() {
    if (!_window) {
        return;
    }
    // Frosted glass: what lies beneath the card at this moment (the window and its children
    // stacked below the card, never the card itself nor those above it), blurred by a cheap
    // shrink-and-grow. It is pictured again at every paint, so a page changed since, a sheet
    // opened since or a card that has left never stays behind the glass as an old picture.
    const QRect place = geometry();
    if (place.isEmpty()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Sized in device pixels to stay sharp on dense screens: at a ratio of 2, a 480 x 64 card gets
    // a 960 x 128 image, and the painter still works in the card's own units.
    QImage behind((QSizeF(place.size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    behind.setDevicePixelRatio(ratio);
    behind.fill(Qt::transparent);
    {
        ++g_picturing;
        QPainter painter(&behind);
        // The window paints just its own background here. Its children follow one by one, since
        // rendering them all together would draw this card into its own picture.
        _window->render(&painter, QPoint(), QRegion(place), QWidget::DrawWindowBackground);
        for (QObject* child : _window->children()) {
            if (child == this) {
                break;  // the rest is stacked above this card
            }
            auto* widget = qobject_cast<QWidget*>(child);
            // Dialogs may be children of the window and yet be separate top-level windows; their
            // geometry is in other coordinates and they are not part of what lies beneath.
            if (!widget || widget->isWindow() || !widget->isVisible()) {
                continue;
            }
            const QRect part = place.intersected(widget->geometry());
            if (part.isEmpty()) {
                continue;
            }
            // The overlap is given relative to the picture as target and relative to the child as
            // source. With the card at (260, 12) sized 480 x 64 and a child at (0, 50) filling the
            // rest, the overlap (260, 50) lands at (0, 38) in the picture and is read from (260,
            // 0) in the child.
            widget->render(&painter, part.topLeft() - place.topLeft(),
                           QRegion(part.translated(-widget->pos())),
                           QWidget::DrawWindowBackground | QWidget::DrawChildren);
        }
        --g_picturing;
    }
    // A tenth of the size, so 960 x 128 becomes 96 x 13 and growing it back smears the detail
    // away. The lower bound of 1 x 1 matters because scaling to an empty size yields a null image.
    const QSize small = (behind.size() / 10).expandedTo(QSize(1, 1));
    _backdrop = behind.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                    .scaled(behind.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // Set on the result so that it is drawn at the card's logical size rather than at its pixel
    // size.
    _backdrop.setDevicePixelRatio(ratio);
}

void AnimatedGlassMessage::_startAnimationSequence() {
    _reversing = false;
    _controller->setDirection(QAbstractAnimation::Forward);
    _controller->start();
}

void AnimatedGlassMessage::_runReverse() {
    // The flag goes first: it selects the leaving curves, and moving the clock below can call
    // _applyMotion at once.
    _reversing = true;
    _controller->stop();
    _controller->setDirection(QAbstractAnimation::Backward);
    _controller->setCurrentTime(_controller->duration());
    _controller->start();
}

void AnimatedGlassMessage::_manualDismiss() {
    if (_life.tap()) {
        _runReverse();
    }
}

void AnimatedGlassMessage::_remove() {
    // Both the end of the slide-out and the end of a fling lead here, so the guard keeps removed()
    // from being sent twice.
    if (_gone) {
        return;
    }
    _gone = true;
    // Marks the card as removed whichever way it got here, so shownIn skips it while it waits for
    // deletion.
    _life.swipeCompleted();
    _controller->stop();
    _swipe->stop();
    if (_window) {
        _window->removeEventFilter(this);
    }
    hide();
    // Receivers still find a living card. Deletion waits for the event loop because this runs
    // inside a signal of an animation that the card owns.
    emit removed();
    deleteLater();
}

void AnimatedGlassMessage::_applyMotion() {
    const QRect rest = restingGeometry();
    const QEasingCurve slideCurve(_reversing ? QEasingCurve::InCubic : QEasingCurve::OutBack);
    const qreal slide = slideCurve.valueForProgress(_value);
    // The card starts 0.6 of its height above its resting place: for 64 px, -38 at value 0 and 0
    // at value 1. The entering curve overshoots 1 on the way, so the card dips slightly below its
    // place and settles back.
    const int dy = qRound(-(1.0 - slide) * 0.6 * rest.height());
    // The resting place is worked out anew on each step, so a resize or a drag in the middle of a
    // slide is taken in without extra state.
    setGeometry(rest.translated(qRound(_dragX), dy));
    update();
}

bool AnimatedGlassMessage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _window && event->type() == QEvent::Resize) {
        _applyMotion();
    }
    if (watched == _window && event->type() == QEvent::ChildAdded &&
        static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
        // A sheet or dialog opened later raises itself over the window's other children; the
        // cards go back above it once it has, the newest on top. Only the newest card asks, so
        // the cards are raised once, oldest first.
        const QList<AnimatedGlassMessage*> shown = shownIn(_window);
        if (!shown.isEmpty() && shown.last() == this) {
            QWidget* window = _window;
            // Waits one turn because ChildAdded arrives while the child is still being
            // constructed. The window is the timer's context, so the call is dropped if the window
            // goes first, and the cards are listed anew then so that one removed meanwhile is not
            // touched.
            QTimer::singleShot(0, window, [window] {
                for (AnimatedGlassMessage* card : shownIn(window)) {
                    card->raise();
                }
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

void AnimatedGlassMessage::paintEvent(QPaintEvent*) {
    if (g_picturing == 0) {
        _captureBackdrop();
    }
    const ThemeColors& colors = AppTheme::current().colors;
    const MessageKindLook look = messageKindLook(_type);
    const QEasingCurve fadeCurve(_reversing ? QEasingCurve::InQuad : QEasingCurve::OutQuad);
    const QEasingCurve scaleCurve(_reversing ? QEasingCurve::InCubic : QEasingCurve::OutBack);
    qreal opacity = std::clamp(fadeCurve.valueForProgress(_value), 0.0, 1.0);
    // Fades with the sideways distance: a 480 px card dragged by 120 px keeps 0.75 of its opacity
    // and is invisible once it has moved by its own width.
    if (width() > 0 && _dragX != 0) {
        opacity *= std::clamp(1.0 - std::abs(_dragX) / width(), 0.0, 1.0);
    }
    // Grows from 0.92 to 1; the entering curve briefly goes a little beyond full size.
    const qreal scale = 0.92 + 0.08 * scaleCurve.valueForProgress(_value);

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity);
    // Inset by half a pixel so that the 1 px edge line falls on whole pixels and inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Moves the origin to the centre and back, so that scaling works from the middle of the card
    // and not from its top left corner.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());

    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.save();
    painter.setClipPath(shape);
    const QColor base = colors.surface;
    // The plain surface goes down first and shows wherever the picture is missing or transparent.
    painter.fillRect(box, base);
    if (!_backdrop.isNull()) {
        // Unscaled: the glass shows what lies exactly beneath it.
        const QTransform scaledBox = painter.transform();
        painter.resetTransform();
        painter.drawImage(QPoint(0, 0), _backdrop);
        painter.setTransform(scaledBox);
    }
    QColor tint = base;
    // Around 80% opaque, which lets about a fifth of the blurred picture through and keeps the
    // text readable.
    tint.setAlpha(colors.dark ? 205 : 200);
    painter.fillRect(box, tint);
    // The accent bar along the right edge, where the right-to-left text begins.
    painter.fillRect(QRectF(box.right() - kAccentWidth, box.top(), kAccentWidth, box.height()),
                     look.accent);
    // Drops the clip, which would cut off the outer half of the edge line. Scale and opacity were
    // set before the save and so stay in force.
    painter.restore();

    painter.setPen(QPen(colors.glassEdge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);

    const qreal right = box.right() - kAccentWidth - kPadding;
    const QRectF iconBox(right - kIconSize, box.top() + kPadding, kIconSize, kIconSize);
    painter.drawPixmap(iconBox, materialPixmap(look.icon, IconStyle::round, kIconSize, look.accent),
                       QRectF());

    // The close mark is just a picture without its own hit test: a click anywhere on the card
    // dismisses it.
    const QRectF closeBox(box.left() + 8, box.top() + kPadding, kCloseArea - 12, kCloseArea - 12);
    painter.drawPixmap(closeBox,
                       materialPixmap(QStringLiteral("close"), IconStyle::round,
                                      int(closeBox.width()), colors.bodyMedium),
                       QRectF());

    const qreal textLeft = box.left() + kCloseArea;
    const qreal textRight = iconBox.left() - 10;
    const QFontMetrics titleMetrics(titleFont());
    // Right-aligned beside the icon. Absolute: a right-to-left painter mirrors a plain
    // AlignRight to the left edge.
    painter.setLayoutDirection(Qt::RightToLeft);
    painter.setFont(titleFont());
    painter.setPen(look.accent);
    painter.drawText(
        QRectF(textLeft, box.top() + kPadding, textRight - textLeft, titleMetrics.height()),
        Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter, look.title);
    painter.setFont(bodyFont());
    painter.setPen(colors.bodyLarge);
    // Padding, title height, the gap of 4 and the wrapped text repeat the sum in _heightFor; a
    // change to one needs the same change in the other.
    painter.drawText(QRectF(textLeft, box.top() + kPadding + titleMetrics.height() + 4,
                            textRight - textLeft, box.height()),
                     Qt::TextWordWrap | Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignTop, _text);
}

void AnimatedGlassMessage::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        return;
    }
    _pressed = true;
    _dragging = false;
    // Global coordinates, because the card itself moves during a drag and local positions would
    // shift along with it.
    _pressPos = event->globalPosition();
    event->accept();
}

void AnimatedGlassMessage::mouseMoveEvent(QMouseEvent* event) {
    if (!_pressed) {
        return;
    }
    const qreal dx = event->globalPosition().x() - _pressPos.x();
    // Movement of up to 6 px still counts as a tap, so a slightly unsteady click dismisses the
    // card. Once passed, the drag stays a drag even if the pointer comes back.
    if (!_dragging && std::abs(dx) > 6) {
        _dragging = true;
        _swipe->stop();
    }
    if (_dragging) {
        _dragX = dx;
        _applyMotion();
    }
}

void AnimatedGlassMessage::mouseReleaseEvent(QMouseEvent* event) {
    if (!_pressed || event->button() != Qt::LeftButton) {
        return;
    }
    _pressed = false;
    if (!_dragging) {
        _manualDismiss();
        return;
    }
    _dragging = false;
    _swipe->stop();
    _swipe->setStartValue(_dragX);
    // The animation is reused, so a fling handler left from an earlier release would remove the
    // card at the end of a mere return.
    disconnect(_swipe, &QVariantAnimation::finished, this, nullptr);
    // Beyond 40% of the width the swipe completes and flings the card out; else it returns.
    if (std::abs(_dragX) > 0.4 * width()) {
        _swipe->setEndValue(_dragX > 0 ? qreal(width() + kSideMargin)
                                       : -qreal(width() + kSideMargin));
        _swipe->setDuration(scaled(200));
        connect(_swipe, &QVariantAnimation::finished, this, [this] {
            _life.swipeCompleted();
            _remove();
        });
    } else {
        _swipe->setEndValue(0.0);
        _swipe->setDuration(scaled(150));
    }
    _swipe->start();
}
