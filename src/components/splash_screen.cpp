/*
 * Draws a turning arc from a looping animation, and a launch page that shows a label and that arc
 * until a single-shot timer ends. The animation writes the angle and asks for a repaint; painting
 * only reads it. The page's timer starts in its constructor, so the delay counts from construction
 * and not from the first showing. On timeout the page emits its signal first and then has the
 * navigator replace it, if it is still the current page.
 */
#include "components/splash_screen.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"

#include "route/navigator.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

LoadingSpinner::LoadingSpinner(QWidget* parent, int diameter)
    : QWidget(parent), _diameter(diameter), _turn(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("loadingSpinner"));
    _turn->setStartValue(0);
    _turn->setEndValue(360);
    _turn->setDuration(1000);
    // -1 loops without end, so hideEvent() is what stops the turning.
    _turn->setLoopCount(-1);
    connect(_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        _angle = v.toInt();
        update();
    });
}

// Turns only while on screen: a spinner left on a hidden page would keep the timers running.
void LoadingSpinner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _turn->start();
}

void LoadingSpinner::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _turn->stop();
}

QSize LoadingSpinner::sizeHint() const {
    return {_diameter, _diameter};
}

void LoadingSpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 4 px pen is centred on the outline, so 2 px of it fall outside the box: a 48 px widget
    // gives a box of 42 from 3 to 45, with ink from 1 to 47.
    const int side = std::min(width(), height()) - 6;
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    // The splash is always on the light ground.
    const QColor accent = AppTheme::lightTheme().colors.primary;
    QColor faint = accent;
    faint.setAlpha(40);
    QPen track(faint, 4);
    p.setPen(track);
    p.drawEllipse(box);
    QPen arc(accent, 4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock, so the minus
    // sign makes the arc turn clockwise. An angle of 90 starts it at six o'clock.
    p.drawArc(box, -_angle * 16, 100 * 16);
}

SplashScreen::SplashScreen(QWidget* parent, int delayMs) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashScreen"));
    setAutoFillBackground(true);
    // A plain light ground whatever the look.
    const ThemeColors& light = AppTheme::lightTheme().colors;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, light.pageBackground);
    pal.setColor(QPalette::WindowText, light.bodyLarge);
    setPalette(pal);

    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* name = new QLabel(QStringLiteral("سولوانتا"), this);
    name->setAlignment(Qt::AlignCenter);
    QFont font = name->font();
    font = AppFonts::scaled(font, 2.6);
    font.setBold(true);
    name->setFont(font);
    name->setStyleSheet(QStringLiteral("color: %1;").arg(light.primary.name()));
    layout->addWidget(name);
    layout->addSpacing(24);
    layout->addWidget(new LoadingSpinner(this), 0, Qt::AlignHCenter);
    layout->addStretch();

    _timer.setSingleShot(true);
    _timer.setInterval(delayMs);
    connect(&_timer, &QTimer::timeout, this, &SplashScreen::onTimeout);
    _timer.start();
}

void SplashScreen::onTimeout() {
    emit finished();
    // Only a splash that is still the shown page hands over; it leaves the history.
    Navigator* nav = Navigator::of(this);
    if (nav && nav->isCurrent(this)) {
        nav->pushReplacementNamed(QStringLiteral("/home"));
    }
}
