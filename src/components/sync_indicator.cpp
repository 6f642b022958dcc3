/*
 * Paints a dot with a spreading halo, run by two looping or one-off animations and a timer. A
 * state change with newer activity queues a trigger, which starts the pulse, fades the widget in
 * and restarts the quiet timer. When that timer runs out the widget fades to zero, and the end of
 * that fade stops the pulse and hides it.
 */
#include "components/sync_indicator.h"

#include <QPainter>

#include "providers/connecting_state.h"

GlobalSyncIndicator::GlobalSyncIndicator(ConnectingState* state, QWidget* parent)
    : QWidget(parent), _state(state) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());

    _pulseController.setStartValue(0.0);
    _pulseController.setEndValue(1.0);
    _pulseController.setLoopCount(-1);
    connect(&_pulseController, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _pulse = v.toDouble();
        update();
    });
    _visibilityController.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_visibilityController, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) {
                _visibility = v.toDouble();
                update();
            });
    // Reached at the end of both fades, hence the test for zero. Stopping a fade midway does not
    // send finished(), so a fade-out overtaken by new activity does not hide the widget.
    connect(&_visibilityController, &QVariantAnimation::finished, this, [this] {
        if (_visibility <= 0.0) {
            _pulseController.stop();
            hide();
        }
    });
    _hideTimer.setSingleShot(true);
    connect(&_hideTimer, &QTimer::timeout, this, [this] { _fadeTo(0.0); });
    // The quiet time starts with the fade-in: after a single activity the dot is full from 400 ms,
    // starts to fade at 3400 and is gone at 3800.
    setDurations(1400, 400, 3400);

    if (_state) {
        _lastSeenActivity = 0;
        connect(_state, &ConnectingState::changed, this, &GlobalSyncIndicator::_onStateChanged);
    }
    hide();
}

void GlobalSyncIndicator::setDurations(int pulseMs, int fadeMs, int quietMs) {
    _pulseController.setDuration(pulseMs);
    _visibilityController.setDuration(fadeMs);
    _hideTimer.setInterval(quietMs);
}

void GlobalSyncIndicator::_onStateChanged() {
    // The signal may come without new activity; only a value above the last one seen counts.
    if (!_state || _state->lastActivity() <= _lastSeenActivity) {
        return;
    }
    _lastSeenActivity = _state->lastActivity();
    // After the current frame, as a redraw would.
    QTimer::singleShot(0, this, &GlobalSyncIndicator::_trigger);
}

void GlobalSyncIndicator::_trigger() {
    _hideTimer.stop();
    if (!isPulsing()) {
        _pulseController.start();
    }
    show();
    raise();
    _fadeTo(1.0);
    // Each activity starts the full quiet time anew: triggers at 0 and 3000 ms put the fade-out at
    // 6400.
    _hideTimer.start();
}

void GlobalSyncIndicator::_fadeTo(double target) {
    if (_visibilityController.state() == QAbstractAnimation::Running) {
        _visibilityController.stop();
    }
    // Both sides are raised by 1 because qFuzzyCompare() does not work against zero.
    if (qFuzzyCompare(_visibility + 1.0, target + 1.0)) {
        return;
    }
    // Starts from the present visibility, so a fade reversed at 0.3 goes on from there without a
    // jump.
    _visibilityController.setStartValue(_visibility);
    _visibilityController.setEndValue(target);
    _visibilityController.start();
}

void GlobalSyncIndicator::paintEvent(QPaintEvent*) {
    if (_visibility <= 0.0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(_visibility);
    const QPointF centre = QRectF(rect()).center();
    const double entryScale = 0.6 + 0.4 * _visibility;
    const QColor green(0x22, 0xc5, 0x5e);

    // The halo grows outward and fades once per pulse.
    QColor halo = green;
    halo.setAlphaF(0.45 * (1.0 - _pulse));
    painter.setPen(Qt::NoPen);
    painter.setBrush(halo);
    // Over one pulse the radius goes from 5 to 13 at full visibility, which stays within the 14 px
    // half-width of the widget.
    const double haloRadius = (5.0 + 8.0 * _pulse) * entryScale;
    painter.drawEllipse(centre, haloRadius, haloRadius);

    // Half a sine wave: 4.5 at both ends and 5 in the middle, so the loop restarts without a jump.
    const double coreRadius = (4.5 + 0.5 * std::sin(_pulse * 3.14159)) * entryScale;
    painter.setBrush(green);
    painter.drawEllipse(centre, coreRadius, coreRadius);
}
