/*
 * Shows a right-to-left introduction of four painted pages and leads on to the login route. The
 * pictures are children of one wide strip, and a page change moves that strip by whole screen
 * widths. Buttons, keys and swipes end in _nextPage(), _prevPage() or _goToLogin(); the first two
 * go through showPage(), which updates the controls with onPageChanged() before the strip starts
 * to slide. _currentPage is the shared state, and resizeEvent() uses it to lay the strip out again
 * for a new width.
 */
#include "screens/onbording/on_bording_screen.h"

#include "route/navigator.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QVariantAnimation>

namespace {

struct PictureLook {
    const char* icon;
    const char16_t* title;
};

// The four pictures: a gradient (onboardingGradients(), in the same order), a large icon and a
// line about what the page shows.
const PictureLook kLooks[] = {
    {"point_of_sale", u"سولوانتا، فروش سریع و ساده"},
    {"tune", u"هر چیزی را به سلیقه فروشگاه خود تنظیم کنید"},
    {"dashboard", u"همه کارهای فروشگاه در یک جا"},
    {"qr_code_scanner", u"فروش با بارکدخوان، جستجو و صدا"},
};

// Black at the given opacity (0..255), for the shades over the pictures.
QColor shade(int alpha) {
    QColor black = AppTheme::current().colors.imageViewerBackground;
    black.setAlpha(alpha);
    return black;
}

// White at the given opacity, for the light touches over the pictures.
QColor light(int alpha) {
    QColor white = AppTheme::current().colors.onImage;
    white.setAlpha(alpha);
    return white;
}

// One page of the strip, drawn from the kLooks row and the gradient at its index. The index must
// be valid in both, so a page added to images() also needs a row in kLooks and a gradient.
class OnboardingPicture : public QWidget {
public:
    OnboardingPicture(int index, QWidget* parent) : QWidget(parent), _index(index) {
        setObjectName(QStringLiteral("onboardingPicture%1").arg(index));
    }

protected:
    // Sizes are worked out from the widget at each paint, so nothing has to be updated after a
    // resize: at 1000 by 800 the unit is 800, the icon 240 pixels and the title 36.
    void paintEvent(QPaintEvent*) override {
        const PictureLook& look = kLooks[_index];
        const ThemeColors& c = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        gradient.setColorAt(0, onboardingGradients().at(_index).first);
        gradient.setColorAt(1, onboardingGradients().at(_index).second);
        painter.fillRect(rect(), gradient);
        painter.setPen(Qt::NoPen);
        painter.setBrush(light(18));
        // The shorter side sets the scale, so the circles stay round and the icon keeps its
        // proportion in both tall and wide windows.
        const qreal unit = std::min(width(), height());
        painter.drawEllipse(QPointF(width() * 0.2, height() * 0.3), unit * 0.35, unit * 0.35);
        painter.drawEllipse(QPointF(width() * 0.85, height() * 0.75), unit * 0.28, unit * 0.28);
        const int iconSize = static_cast<int>(unit * 0.3);
        const QPixmap icon = materialPixmap(QString::fromLatin1(look.icon), IconStyle::round,
                                            std::max(iconSize, 16), c.onImage);
        const QPointF iconAt(width() / 2.0 - iconSize / 2.0, height() * 0.42 - iconSize / 2.0);
        painter.drawPixmap(iconAt, icon);
        QFont font = painter.font();
        font.setBold(true);
        font.setPixelSize(std::max(18, static_cast<int>(unit * 0.045)));
        painter.setFont(font);
        painter.setPen(c.onImage);
        painter.drawText(QRectF(0, height() * 0.6, width(), height() * 0.1), Qt::AlignCenter,
                         QString::fromUtf16(look.title));
    }

private:
    int _index;
};

// One dot per picture; the current one is wide and in the accent colour.
class PageDots : public QWidget {
public:
    // The animated value runs from 0 to 1 and is a blend factor for paintEvent(), not a size. The
    // fixed width has room to spare: four dots give 90 pixels, while one wide dot, three small
    // ones and the gaps between them take 74.
    PageDots(int count, QWidget* parent) : QWidget(parent), _count(count) {
        _animation.setDuration(300);
        _animation.setStartValue(0.0);
        _animation.setEndValue(1.0);
        QObject::connect(&_animation, &QVariantAnimation::valueChanged, this, [this] { update(); });
        setFixedSize(count * 16 + 26, 8);
    }
    // Remembers the dot that is being left, so that paintEvent() can shrink it while the new one
    // grows. A call with the current index changes nothing, which is why selecting page 0 at
    // construction starts no animation.
    void setCurrent(int index) {
        if (index == _current) {
            return;
        }
        _previous = _current;
        _current = index;
        _animation.stop();
        _animation.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // At rest the blend counts as 1, so the current dot has its full width even before any
        // animation has run.
        const qreal t = _animation.state() == QAbstractAnimation::Running
                            ? _animation.currentValue().toReal()
                            : 1.0;
        const QColor idle = light(153);
        const QColor accent = AppTheme::current().colors.primary;
        // Right to left: the first dot is at the right end.
        qreal x = width();
        for (int i = 0; i < _count; ++i) {
            // The growing and the shrinking dot together take 34 pixels throughout, 17 each at the
            // halfway point, so the dots beyond the pair do not shift during the change.
            qreal w = 8;
            if (i == _current) {
                w = 8 + 18 * t;
            } else if (i == _previous) {
                w = 26 - 18 * t;
            }
            x -= w;
            const qreal mix = i == _current ? t : (i == _previous ? 1 - t : 0);
            QColor colour;
            // Each channel, opacity included, moves from the idle colour towards the accent by the
            // same share. With a mix of 0.5 the opacity goes from 0.6 to 0.8.
            colour.setRgbF(idle.redF() + (accent.redF() - idle.redF()) * mix,
                           idle.greenF() + (accent.greenF() - idle.greenF()) * mix,
                           idle.blueF() + (accent.blueF() - idle.blueF()) * mix,
                           idle.alphaF() + (1 - idle.alphaF()) * mix);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawRoundedRect(QRectF(x, 0, w, 8), 4, 4);
            x -= 8;
        }
    }

private:
    int _count;
    int _current = 0;
    // -1 matches no dot, so nothing is drawn as shrinking until the first page change.
    int _previous = -1;
    QVariantAnimation _animation;
};

// The shades at the top and the bottom, over the pictures, so the controls stay readable.
class PictureShades : public QWidget {
public:
    explicit PictureShades(QWidget* parent) : QWidget(parent) {
        // The shades cover the whole screen, so without this they would take the presses and
        // releases that the swipe needs.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QLinearGradient top(0, 0, 0, 100);
        top.setColorAt(0, shade(166));
        top.setColorAt(1, shade(0));
        painter.fillRect(QRect(0, 0, width(), 100), top);
        // Runs upwards: darkest at the lower edge and fully clear 120 pixels above it, so the
        // shade has no visible border.
        QLinearGradient bottom(0, height(), 0, height() - 120);
        bottom.setColorAt(0, shade(191));
        bottom.setColorAt(1, shade(0));
        painter.fillRect(QRect(0, height() - 120, width(), 120), bottom);
    }
};

QPushButton* circleButton(const QString& icon, QWidget* parent) {
    auto* button = new QPushButton(parent);
    // The corner radius of 26 in the style below is half of this size; the two have to change
    // together for the button to stay round.
    button->setFixedSize(52, 52);
    button->setIcon(materialIcon(icon, IconStyle::round, 28, light(255)));
    button->setIconSize(QSize(28, 28));
    button->setCursor(Qt::PointingHandCursor);
    // Keyboard focus stays with the screen, whose keyPressEvent() does the paging. A focused
    // button would take Space for itself.
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(
        // No padding or minimum height: the application's button rule would stretch the
        // circle into an oval.
        QStringLiteral("QPushButton { background: %1; border-radius: 26px; "
                       "border: 1px solid %2; padding: 0; min-height: 0px; }")
            .arg(shade(90).name(QColor::HexArgb), light(60).name(QColor::HexArgb)));
    return button;
}

}  // namespace

// The length of this list is the page count used for creating the pictures and dots and for
// finding the last page.
const QStringList& OnBordingScreen::images() {
    static const QStringList list = {
        QStringLiteral("assets/images/windows/windows.jpg"),
        QStringLiteral("assets/images/windows/options.jpg"),
        QStringLiteral("assets/images/windows/allWorks.jpg"),
        QStringLiteral("assets/images/windows/barcode.jpg"),
    };
    return list;
}

OnBordingScreen::OnBordingScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("OnBordingScreen"));
    setLayoutDirection(Qt::RightToLeft);
    setFocusPolicy(Qt::StrongFocus);
    // Tells Qt not to clear the background first, which obliges paintEvent() to fill the whole
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    // Created before the shades and the controls, because later siblings are stacked above earlier
    // ones.
    _strip = new QWidget(this);
    for (int i = 0; i < images().size(); ++i) {
        _pictures << new OnboardingPicture(i, _strip);
    }
    _shades = new PictureShades(this);
    // The animated value is the strip's x position in pixels, so its end value holds for one
    // screen width only.
    _slide = new QVariantAnimation(this);
    _slide->setDuration(350);
    _slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(_slide, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& x) { _strip->move(x.toInt(), 0); });

    _skip = new QPushButton(QStringLiteral("رد کردن"), this);
    _skip->setObjectName(QStringLiteral("skipButton"));
    _skip->setIcon(materialIcon(QStringLiteral("arrow_back"), IconStyle::round, 18, light(255)));
    _skip->setCursor(Qt::PointingHandCursor);
    _skip->setFocusPolicy(Qt::NoFocus);
    _skip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; "
                                        "border-radius: 18px; padding: 8px 16px; }")
                             .arg(light(255).name(), shade(90).name(QColor::HexArgb)));
    connect(_skip, &QPushButton::clicked, this, &OnBordingScreen::_goToLogin);

    _previous = circleButton(QStringLiteral("chevron_right"), this);
    _previous->setObjectName(QStringLiteral("previousButton"));
    connect(_previous, &QPushButton::clicked, this, &OnBordingScreen::_prevPage);
    _next = circleButton(QStringLiteral("chevron_left"), this);
    _next->setObjectName(QStringLiteral("nextButton"));
    connect(_next, &QPushButton::clicked, this, &OnBordingScreen::_nextPage);
    // The side buttons are faded rather than hidden. The effect works on the button, while the
    // animation below drives the effect's opacity property.
    _previousFade = new QGraphicsOpacityEffect(_previous);
    _previous->setGraphicsEffect(_previousFade);
    _nextFade = new QGraphicsOpacityEffect(_next);
    _next->setGraphicsEffect(_nextFade);
    _previousAnimation = new QPropertyAnimation(_previousFade, "opacity", this);
    _previousAnimation->setDuration(200);
    _nextAnimation = new QPropertyAnimation(_nextFade, "opacity", this);
    _nextAnimation->setDuration(200);

    _dots = new PageDots(static_cast<int>(images().size()), this);
    _dots->setObjectName(QStringLiteral("pageDots"));

    // Shares _nextPage() with the side button, but stays enabled on the last page, where that
    // method goes to the login instead.
    _main = new QPushButton(this);
    _main->setObjectName(QStringLiteral("mainButton"));
    _main->setFixedHeight(50);
    _main->setCursor(Qt::PointingHandCursor);
    _main->setFocusPolicy(Qt::NoFocus);
    AppTheme::whenApplied(_main, [this](const ThemeColors& c) {
        _main->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; "
                           "font-weight: bold; padding: 0 26px; }")
                .arg(c.primary.name(), c.onPrimary.name()));
    });
    connect(_main, &QPushButton::clicked, this, &OnBordingScreen::_nextPage);

    // Has to follow the creation of the controls, since it sets their state and then positions
    // them through placeControls().
    onPageChanged(0);
    _previousFade->setOpacity(0.0);
}

void OnBordingScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Focus is requested on the first show only; a later show leaves it where it is.
    if (!_focused) {
        _focused = true;
        setFocus();
    }
}

// Brings the controls in line with the page but does not touch the strip, which is left to
// showPage(). The side buttons are enabled or disabled at once, ahead of their fade.
void OnBordingScreen::onPageChanged(int index) {
    _currentPage = index;
    const int last = static_cast<int>(images().size()) - 1;
    const bool hasPrevious = index > 0;
    const bool hasNext = index < last;
    _previous->setEnabled(hasPrevious);
    _next->setEnabled(hasNext);
    auto fade = [](QPropertyAnimation* animation, QGraphicsOpacityEffect* effect, bool visible) {
        animation->stop();
        // Starting from the present opacity lets a fade that was cut short turn round without a
        // jump.
        animation->setStartValue(effect->opacity());
        animation->setEndValue(visible ? 1.0 : 0.0);
        animation->start();
    };
    fade(_previousAnimation, _previousFade, hasPrevious);
    fade(_nextAnimation, _nextFade, hasNext);
    // The member is declared as a plain QWidget because PageDots is local to this source file; the
    // cast holds since the constructor stores nothing else in it.
    static_cast<PageDots*>(_dots)->setCurrent(index);
    const ThemeColors& colors = AppTheme::current().colors;
    if (hasNext) {
        _main->setText(QStringLiteral("بعدی"));
        _main->setIcon(
            materialIcon(QStringLiteral("arrow_back"), IconStyle::round, 20, colors.onPrimary));
    } else {
        _main->setText(QStringLiteral("ورود به حساب"));
        _main->setIcon(
            materialIcon(QStringLiteral("check_circle"), IconStyle::round, 20, colors.onPrimary));
    }
    // The two captions differ in width, so the button is measured again before it is placed.
    _main->adjustSize();
    placeControls();
}

void OnBordingScreen::showPage(int index, bool animate) {
    // Right to left: the first picture is at the right, later ones come in from the left.
    const int count = static_cast<int>(_pictures.size());
    // The strip is shifted left by the widths of the pictures that come after this one. With four
    // pictures and a width of 1000, page 0 puts it at -3000 and page 3 at 0.
    const int target = -(count - 1 - index) * width();
    onPageChanged(index);
    if (animate && isVisible()) {
        // A slide still under way is taken over from where the strip is now. _currentPage has
        // already changed, so quick presses count on from the new page and not from the one still
        // in view.
        _slide->stop();
        _slide->setStartValue(_strip->x());
        _slide->setEndValue(target);
        _slide->start();
    } else {
        _strip->move(target, 0);
    }
}

// On the last page, going forward means leaving for the login; this is how the main button and the
// keys get there.
void OnBordingScreen::_nextPage() {
    if (_currentPage >= static_cast<int>(images().size()) - 1) {
        _goToLogin();
        return;
    }
    showPage(_currentPage + 1, true);
}

void OnBordingScreen::_prevPage() {
    if (_currentPage <= 0) {
        return;
    }
    showPage(_currentPage - 1, true);
}

void OnBordingScreen::_goToLogin() {
    // After the current frame, if the screen is still the one shown.
    QTimer::singleShot(0, this, [this] {
        // Being tied to this object, the queued call is dropped if the screen is destroyed first.
        // The test runs when the call is made, not when it was requested, so a screen that is no
        // longer current pushes nothing.
        if (Navigator* navigator = Navigator::of(this); navigator && navigator->isCurrent(this)) {
            navigator->pushNamed(QStringLiteral("login"));
        }
    });
}

void OnBordingScreen::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Right:
            _prevPage();
            break;
        case Qt::Key_Left:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            _nextPage();
            break;
        case Qt::Key_Escape:
            _goToLogin();
            break;
        default:
            // Keys not handled here go to the base class, and the early return keeps them from
            // being marked as accepted below.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void OnBordingScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int count = static_cast<int>(_pictures.size());
    _strip->resize(width() * count, height());
    for (int i = 0; i < count; ++i) {
        // Pictures are laid out from the right end: with four, page 0 takes the last slot of the
        // strip and page 3 the first. showPage() relies on this same order.
        _pictures[i]->setGeometry((count - 1 - i) * width(), 0, width(), height());
    }
    // The end value of a running slide was computed for the old width, so the slide is dropped and
    // the strip set straight to the current page.
    _slide->stop();
    _strip->move(-(count - 1 - _currentPage) * width(), 0);
    placeControls();
}

// Positions depend on the size of the screen and of the buttons, so this runs after a resize and
// after a page change, which alters the main button's width.
void OnBordingScreen::placeControls() {
    _shades->setGeometry(rect());
    _skip->adjustSize();
    _skip->move(width() - 24 - _skip->width(), 36);
    _previous->move(width() - 16 - _previous->width(), (height() - _previous->height()) / 2);
    _next->move(16, (height() - _next->height()) / 2);
    // Centres the dots on the main button: 28 is its distance from the lower edge and 25 is half
    // of its height of 50.
    _dots->move(width() - 28 - _dots->width(), height() - 28 - 25 - _dots->height() / 2);
    _main->move(28, height() - 28 - _main->height());
    _skip->raise();
    _previous->raise();
    _next->raise();
    _dots->raise();
    _main->raise();
}

void OnBordingScreen::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().colors.imageViewerBackground);
}

void OnBordingScreen::mousePressEvent(QMouseEvent* event) {
    // Pictures and strip do not handle the mouse, so a press on them passes up to the screen,
    // where its position becomes the start of a possible swipe.
    _pressAt = event->position().toPoint();
    QWidget::mousePressEvent(event);
}

void OnBordingScreen::mouseReleaseEvent(QMouseEvent* event) {
    // A swipe: right to left pages, so dragging to the right shows the next picture.
    const int dx = event->position().toPoint().x() - _pressAt.x();
    // The page test keeps a swipe on the last picture from opening the login, which _nextPage()
    // would otherwise do. A movement of exactly 60 pixels either way changes nothing.
    if (dx > 60 && _currentPage < static_cast<int>(images().size()) - 1) {
        _nextPage();
    } else if (dx < -60) {
        _prevPage();
    }
    QWidget::mouseReleaseEvent(event);
}
