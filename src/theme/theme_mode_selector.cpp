/*
 * Shows a card with three theme choices as tiles and keeps the highlighted one in step with the
 * provider. A click does not mark its tile: it passes the mode to the provider, whose changed
 * signal runs _sync, and that tells each tile whether it is the chosen one. Tiles and card read
 * their colours from the current theme at paint time, so a repaint is enough to follow a new look;
 * the header icon holds a finished pixmap and has to be made again.
 */
#include "theme/theme_mode_selector.h"

#include "providers/theme_provider.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <functional>

// One option of the selector: icon above label; the option in force in the accent colour.
class _ThemeOptionTile : public QWidget {
public:
    // The icon keeps its own colour (a named colour of the look) until the option is chosen.
    _ThemeOptionTile(const QString& label, const QString& icon, QColor ThemeColors::*iconColour,
                     std::function<void()> onTap, QWidget* parent)
        : QWidget(parent),
          _label(label),
          _icon(icon),
          _iconColour(iconColour),
          _onTap(std::move(onTap)),
          _mix(new QVariantAnimation(this)) {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(84);
        _mix->setDuration(250);
        connect(_mix, &QVariantAnimation::valueChanged, this, [this] { update(); });
    }

    // Either fades from the value now on screen or jumps to the end state. A tile at rest in the
    // asked state returns at once. One that is deselected halfway, with the mix at 0.4, fades back
    // from 0.4 instead of jumping to 1 first.
    void setSelected(bool selected, bool animate) {
        if (selected == _selected && _mix->state() != QAbstractAnimation::Running) {
            return;
        }
        _selected = selected;
        // Read before the stop and the new end values, which can change the current value; with no
        // value yet, the fade starts from the opposite state.
        const qreal from =
            _mix->currentValue().isValid() ? _mix->currentValue().toReal() : (selected ? 0.0 : 1.0);
        _mix->stop();
        _mix->setStartValue(animate ? from : (selected ? 1.0 : 0.0));
        _mix->setEndValue(selected ? 1.0 : 0.0);
        if (animate) {
            _mix->start();
        }
        update();
    }
    bool isSelected() const { return _selected; }
    QString label() const { return _label; }

protected:
    // A release outside the tile does nothing, so a press can be called off by dragging away.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            _onTap) {
            _onTap();
        }
    }

    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        // The animation's value counts only while it runs; at rest _selected decides, so a jump
        // needs no animation step.
        const qreal t = _mix->state() == QAbstractAnimation::Running ? _mix->currentValue().toReal()
                                                                     : (_selected ? 1.0 : 0.0);
        // Mixes each channel on its own, alpha included: t at 0 gives a, at 1 gives b, and at 0.5
        // the midpoint.
        auto blend = [t](const QColor& a, const QColor& b) {
            return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                                    a.greenF() + (b.greenF() - a.greenF()) * t,
                                    a.blueF() + (b.blueF() - a.blueF()) * t,
                                    a.alphaF() + (b.alphaF() - a.alphaF()) * t);
        };
        QColor tint = c.primary;
        tint.setAlpha(c.dark ? 40 : 22);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(QPen(blend(c.divider, c.primary), 1.5));
        painter.setBrush(blend(c.inputFill, tint));
        painter.drawRoundedRect(box, 14, 14);
        const QColor iconColour = blend(c.*_iconColour, c.primary);
        painter.drawPixmap(QRectF(box.center().x() - 14, box.top() + 12, 28, 28),
                           materialPixmap(_icon, IconStyle::round, 28, iconColour), QRectF());
        painter.setPen(blend(c.bodyMedium, c.primary));
        painter.setFont(AppFonts::textFont(13, _selected ? QFont::Bold : QFont::Normal));
        // In a tile 84 high the box spans 1 to 83: the icon takes 13 to 41 and the label 45 to 79.
        painter.drawText(QRectF(box.left(), box.top() + 44, box.width(), box.height() - 48),
                         Qt::AlignHCenter | Qt::AlignTop, _label);
    }

private:
    QString _label;
    QString _icon;
    // Points to a field of ThemeColors instead of holding a colour, so each paint reads it from
    // the look then in force.
    QColor ThemeColors::*_iconColour;
    std::function<void()> _onTap;
    QVariantAnimation* _mix;
    bool _selected = false;
};

ThemeModeSelector::ThemeModeSelector(ThemeProvider* provider, QWidget* parent)
    : QWidget(parent), _provider(provider) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* head = new QHBoxLayout;
    auto* palette = new QLabel;
    AppTheme::whenApplied(palette, [palette](const ThemeColors& c) {
        palette->setPixmap(
            materialPixmap(QStringLiteral("palette"), IconStyle::round, 26, c.primary));
    });
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("پوسته‌ی برنامه (قالب)"));
    title->setFont(AppFonts::textFont(15, QFont::Bold));
    auto* subtitle = new QLabel(
        QStringLiteral("انتخاب ظاهر روز یا شب به سلیقه‌ی شما"));
    subtitle->setFont(AppFonts::textFont(12));
    subtitle->setForegroundRole(QPalette::PlaceholderText);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    head->addWidget(palette);
    head->addLayout(titles, 1);
    column->addLayout(head);

    auto* options = new QHBoxLayout;
    options->setSpacing(10);
    struct Option {
        QString label;
        QString icon;
        QColor ThemeColors::*colour;
        ThemeMode mode;
    };
    const Option all[] = {
        {QStringLiteral("روز (روشن)"), QStringLiteral("light_mode"), &ThemeColors::lightOption,
         ThemeMode::light},
        {QStringLiteral("شب (تاریک)"), QStringLiteral("dark_mode"), &ThemeColors::darkOption,
         ThemeMode::dark},
        {QStringLiteral("سیستم"), QStringLiteral("brightness_auto"), &ThemeColors::systemOption,
         ThemeMode::system},
    };
    for (const Option& option : all) {
        // Copied by value into the handler, since the options array is gone once the constructor
        // returns.
        const ThemeMode mode = option.mode;
        auto* tile = new _ThemeOptionTile(
            option.label, option.icon, option.colour,
            [this, mode] {
                if (_provider) {
                    _provider->setThemeMode(mode);
                }
            },
            this);
        // _sync reads this number back to match the tile with the provider's mode.
        tile->setProperty("themeMode", int(mode));
        _tiles << tile;
        options->addWidget(tile, 1);
    }
    column->addLayout(options);

    if (_provider) {
        connect(_provider, &ThemeProvider::changed, this, &ThemeModeSelector::_sync);
    }
    _sync();
}

// With no provider the light tile is marked. Tiles fade only while the card is visible; the call
// from the constructor comes before it is shown and so sets them directly.
void ThemeModeSelector::_sync() {
    const int inForce = _provider ? int(_provider->themeMode()) : int(ThemeMode::light);
    for (auto* tile : _tiles) {
        tile->setSelected(tile->property("themeMode").toInt() == inForce, isVisible());
    }
}

void ThemeModeSelector::paintEvent(QPaintEvent*) {
    const ThemeColors& c = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(c.divider, 1));
    painter.setBrush(c.surface);
    // The half-unit inset keeps the one-unit outline inside the widget, whose edge would otherwise
    // cut half of it off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}
