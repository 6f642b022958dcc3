/*
 * Draws the collapsible navigation panel: a head with logo and store card, a scrolling list of
 * page entries under section headings, and a foot. The list's entries are made once in the
 * constructor and afterwards only change state, while the head, the foot and the headings sit in
 * containers that are replaced as a whole when their content changes. _expanded and _selectedIndex
 * are the shared state; the setters store the new value first, then update the entries and rebuild
 * the parts that depend on it. A click on an entry is only reported through _select, and the mark
 * moves when setSelectedIndex is called.
 */
#include "components/desktop_side_panel.h"

#include "components/shell_parts.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/app_version.h"
#include "util/digits.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QLinearGradient>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVariantAnimation>
#include <QVBoxLayout>

using shellparts::rgba;
using shellparts::thinDivider;

namespace {

QPixmap glyph(const QString& name, bool rounded, const QColor& colour, int px) {
    return materialPixmap(name, rounded ? IconStyle::Round : IconStyle::Outlined, px, colour);
}

}  // namespace

// A band over one edge of the navigation list, from the panel's colour at the edge to clear:
// an entry that the edge slices reads as the list going on, not as a cut panel. Clicks pass
// through it to the entries.
class SidePanelEdgeFade : public QWidget {
public:
    static constexpr int kHeight = 28;

    SidePanelEdgeFade(bool atTop, QWidget* parent) : QWidget(parent), _atTop(atTop) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedHeight(kHeight);
        // Hidden until _placeEdgeFades finds that the list goes on beyond this edge.
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The colour is read at each paint, so after a theme change an update() is enough.
        QColor solid = AppTheme::current().colors.surface;
        // The clear end is the same colour with zero alpha, so only the opacity changes along the
        // band.
        QColor clear = solid;
        clear.setAlpha(0);
        QLinearGradient fade(0, 0, 0, height());
        fade.setColorAt(0, _atTop ? solid : clear);
        fade.setColorAt(1, _atTop ? clear : solid);
        painter.fillRect(rect(), fade);
    }

private:
    bool _atTop;
};

DesktopNavTile::DesktopNavTile(const DesktopNavItem& item, QWidget* parent)
    : QPushButton(parent), _item(item) {
    setObjectName(QStringLiteral("navTile_%1").arg(item.pageIndex));
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    // The entry draws itself; the application's button rule would only add its padding and
    // minimum height to the entry's size.
    setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; border: none; }"));
    setFixedHeight(kHeight);
    setToolTip(item.title);
    // Makes Qt repaint the entry when the pointer enters or leaves; paintEvent needs that, since
    // it chooses the ground by underMouse().
    setAttribute(Qt::WA_Hover);
    setText(item.title);
    // Gives the two dynamic properties their first values, so they are present before any
    // selection is made.
    setSelected(false);
}

void DesktopNavTile::setSelected(bool selected) {
    _selected = selected;
    setProperty("selected", selected);
    setProperty("iconForm", selected ? QStringLiteral("round") : QStringLiteral("outlined"));
    update();
}

// Only switches the form of the entry; the panel's own animation changes the width. The button's
// text is emptied when narrow, while the tooltip keeps the title.
void DesktopNavTile::setExpanded(bool expanded) {
    _expanded = expanded;
    setText(expanded ? _item.title : QString());
    updateGeometry();
    update();
}

// Leaves the title out of the width: a long title is elided in paintEvent instead of widening the
// list.
QSize DesktopNavTile::sizeHint() const {
    return {kIconSize + 2 * kPadding, kHeight};
}

// Paints the whole entry without the base class, in the order ground, icon, title. Positions are
// worked out from left to right and mirrored by visualRect, so one calculation serves both
// directions.
void DesktopNavTile::paintEvent(QPaintEvent*) {
    const ThemeColors& c = AppTheme::current().colors;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QColor ground = Qt::transparent;
    // Hover is tested first: a selected entry is tinted at 0.16 under the pointer and 0.12
    // otherwise, an unselected one at 0.06 under the pointer. In the remaining case the ground
    // stays transparent and nothing is filled.
    if (underMouse()) {
        ground = c.primary;
        ground.setAlphaF(_selected ? 0.16 : 0.06);
    } else if (_selected) {
        ground = c.primary;
        ground.setAlphaF(0.12);
    }
    if (ground.alpha() > 0) {
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(box, ground);
    }

    // Laid out for left to right, then mirrored: right to left the icon column is at the right
    // edge and the title ends beside it.
    const int iconTop = (height() - kIconSize) / 2;
    // Expanded, the icon stands one padding from the start edge; narrow, it is centred in whatever
    // width the entry has at that moment.
    const QRect logicalIcon = _expanded
                                  ? QRect(kPadding, iconTop, kIconSize, kIconSize)
                                  : QRect((width() - kIconSize) / 2, iconTop, kIconSize, kIconSize);
    const QRect icon = QStyle::visualRect(layoutDirection(), rect(), logicalIcon);
    const QColor iconColour = _selected ? c.primary : c.mutedIcon;
    painter.drawPixmap(icon, glyph(_item.icon, _selected, iconColour, kIconSize));
    if (!_expanded) {
        return;
    }
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: an icon at x = 10 that
    // is 20 wide has right() 29, and the title starts at 30 + kGap. The width leaves kPadding free
    // at the far side.
    const QRect logicalText(logicalIcon.right() + 1 + kGap, 0,
                            width() - kPadding - (logicalIcon.right() + 1 + kGap), height());
    const QRect textBox = QStyle::visualRect(layoutDirection(), rect(), logicalText);
    QFont font = this->font();
    font.setBold(_selected);
    painter.setFont(font);
    painter.setPen(_selected ? c.primary : c.bodyLarge);
    painter.setLayoutDirection(layoutDirection());
    // Measured with the same font that is drawn, bold included; the plain font's narrower figures
    // could let a selected title run over its box.
    const QString shown =
        QFontMetrics(font).elidedText(_item.title, Qt::ElideRight, textBox.width());
    // The reading start, where the icon stands: absolute, as drawText would mirror a plain side.
    const Qt::Alignment start =
        layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(textBox, Qt::AlignAbsolute | start | Qt::AlignVCenter, shown);
}

// Builds the panel expanded. The fixed widgets come first, then the headings, and _restyle is
// registered last because it uses the scroll area, the fades, the head and the foot.
DesktopSidePanel::DesktopSidePanel(std::function<std::optional<ShellAccount>()> account,
                                   std::function<void(int)> select, int selectedIndex,
                                   QWidget* parent)
    : QFrame(parent),
      _account(std::move(account)),
      _select(std::move(select)),
      _selectedIndex(selectedIndex),
      _animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("sidePanel"));
    setFixedWidth(kExpandedWidth);
    _animation->setDuration(kAnimationMs);
    _animation->setEasingCurve(QEasingCurve::InOutCubic);
    // Each animation step sets a fixed width, so the surrounding layout follows the panel as it
    // moves.
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setFixedWidth(v.toInt()); });

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(10, 14, 10, 10);
    v->setSpacing(6);
    // An empty container with its layout; _buildTop fills the one that takes its place.
    _top = new QWidget(this);
    _top->setObjectName(QStringLiteral("sideTop"));
    auto* topLayout = new QVBoxLayout(_top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->setSpacing(6);
    v->addWidget(_top);

    // The navigation list: "داشبورد اصلی", then the four sections, each behind its heading.
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("navList"));
    _scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the viewport's width, so the entries shrink and grow with the panel and no
    // horizontal bar is needed.
    _scroll->setWidgetResizable(true);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(_scroll);
    list->setObjectName(QStringLiteral("navListBody"));
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 4, 0, 4);
    lv->setSpacing(2);
    auto addTile = [&](const DesktopNavItem& item) {
        auto* tile = new DesktopNavTile(item, list);
        tile->setSelected(item.pageIndex == _selectedIndex);
        // The index is copied into the lambda: item refers to an entry of a temporary list that is
        // gone when the click comes.
        connect(tile, &QPushButton::clicked, this, [this, index = item.pageIndex] {
            if (_select) {
                _select(index);
            }
        });
        _tiles << tile;
        lv->addWidget(tile);
    };
    addTile(desktop_nav::homeItem());
    for (const DesktopNavSection& section : desktop_nav::navSections()) {
        // A slot holds the heading's place between the entries, so the heading can be exchanged
        // without moving them. _sectionSlots and _sectionTitles grow together, and the same
        // position in both belongs to one section.
        auto* slot = new QWidget(list);
        auto* slotLayout = new QVBoxLayout(slot);
        slotLayout->setContentsMargins(0, 0, 0, 0);
        slotLayout->setSpacing(0);
        _sectionSlots << slot;
        _sectionTitles << section.title;
        lv->addWidget(slot);
        for (const DesktopNavItem& item : section.items) {
            addTile(item);
        }
    }
    // Keeps the entries together at the top when the list is shorter than the viewport.
    lv->addStretch();
    _scroll->setWidget(list);
    // setWidget() makes the list fill its ground; the panel's colour shows through instead.
    list->setAutoFillBackground(false);
    v->addWidget(_scroll, 1);
    // The fades are children of the viewport, not of the list, so they stay at the edges while the
    // list scrolls beneath them.
    _fadeAbove = new SidePanelEdgeFade(true, _scroll->viewport());
    _fadeAbove->setObjectName(QStringLiteral("navMoreAbove"));
    _fadeBelow = new SidePanelEdgeFade(false, _scroll->viewport());
    _fadeBelow->setObjectName(QStringLiteral("navMoreBelow"));
    // Installed after both fades exist, as the filter places them. It is needed besides the scroll
    // bar's signals: a change of the panel's width may leave range and value as they are, yet the
    // fades must take the new width.
    _scroll->viewport()->installEventFilter(this);
    QScrollBar* bar = _scroll->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this] { _placeEdgeFades(); });
    connect(bar, &QScrollBar::valueChanged, this, [this] { _placeEdgeFades(); });

    _foot = new QWidget(this);
    _foot->setObjectName(QStringLiteral("sideFoot"));
    auto* footLayout = new QVBoxLayout(_foot);
    footLayout->setContentsMargins(0, 0, 0, 0);
    v->addWidget(_foot);

    _rebuildSectionHeadings();
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _restyle(); });
}

// Returns null for an index without an entry, so callers have to check.
DesktopNavTile* DesktopSidePanel::tile(int pageIndex) const {
    for (DesktopNavTile* t : _tiles) {
        if (t->pageIndex() == pageIndex) {
            return t;
        }
    }
    return nullptr;
}

bool DesktopSidePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _scroll->viewport() && event->type() == QEvent::Resize) {
        _placeEdgeFades();
    }
    return QFrame::eventFilter(watched, event);
}

void DesktopSidePanel::_placeEdgeFades() {
    const QWidget* viewport = _scroll->viewport();
    const QScrollBar* bar = _scroll->verticalScrollBar();
    _fadeAbove->setGeometry(0, 0, viewport->width(), SidePanelEdgeFade::kHeight);
    _fadeBelow->setGeometry(0, viewport->height() - SidePanelEdgeFade::kHeight, viewport->width(),
                            SidePanelEdgeFade::kHeight);
    // With a range of 0 to 200, value 0 shows only the lower fade, 200 only the upper one, and
    // anything between shows both. A list that fits has equal ends, and both stay hidden.
    _fadeAbove->setVisible(bar->value() > bar->minimum());
    _fadeBelow->setVisible(bar->value() < bar->maximum());
    // Raised so that they are painted over the list, their sibling in the viewport.
    _fadeAbove->raise();
    _fadeBelow->raise();
}

void DesktopSidePanel::setSelectedIndex(int index) {
    _selectedIndex = index;
    for (DesktopNavTile* t : _tiles) {
        t->setSelected(t->pageIndex() == index);
    }
    // The head is built again too, which asks _account anew, so the store card follows a changed
    // name or status at the next selection.
    _rebuildTop();
}

void DesktopSidePanel::setExpanded(bool expanded) {
    // Asking for the present form does nothing: no animation starts and no part is rebuilt.
    if (expanded == _expanded) {
        return;
    }
    // Set before the rebuilds below, which choose their content by it.
    _expanded = expanded;
    _animation->stop();
    // Starts from the width at this moment, not from the full or narrow one, so a change of
    // direction halfway goes on without a jump. The contents switch at once; only the width is
    // animated.
    _animation->setStartValue(width());
    _animation->setEndValue(expanded ? kExpandedWidth : kNarrowWidth);
    _animation->start();
    for (DesktopNavTile* t : _tiles) {
        t->setExpanded(expanded);
    }
    _rebuildTop();
    _rebuildSectionHeadings();
    _rebuildFoot();
}

// Applies the current theme. Entries and fades read their colours while painting and need only an
// update, whereas the head and the foot hold colours in pixmaps and style sheets and are built
// again. The headings are left out because they follow the theme on their own.
void DesktopSidePanel::_restyle() {
    const ThemeColors& c = AppTheme::current().colors;
    // The selector names the panel itself, so the frames inside it, such as the store card, do not
    // inherit its ground and border.
    setStyleSheet(QStringLiteral("QFrame#sidePanel { background: %1; border-left: 1px solid %2; }")
                      .arg(c.surface.name(), c.shellBorder.name()));
    _scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                       " min-height: 30px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                       " { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                       " { background: transparent; }")
            .arg(rgba(c.primary, 0.45)));
    for (DesktopNavTile* t : _tiles) {
        t->update();
    }
    _fadeAbove->update();
    _fadeBelow->update();
    _rebuildTop();
    _rebuildFoot();
}

void DesktopSidePanel::_rebuildTop() {
    // The container is replaced, not emptied, so the returned widget has to be stored; the layout
    // and later rebuilds work with the new one.
    _top = shellparts::rebuilt(_top, [this](QWidget* top) { _buildTop(top); });
}

void DesktopSidePanel::_buildTop(QWidget* top) {
    const ThemeColors& c = AppTheme::current().colors;
    // Relies on the container having a QVBoxLayout already; the cast does not check it. The
    // heading and foot builders rely on the same.
    auto* v = static_cast<QVBoxLayout*>(top->layout());

    // The head: logo, product name and collapse button (expanded); the logo alone (narrow).
    auto* headRow = new QWidget(top);
    auto* head = new QHBoxLayout(headRow);
    head->setContentsMargins(0, 0, 0, 0);
    auto* logo = new QLabel(headRow);
    logo->setObjectName(QStringLiteral("logo"));
    const QPixmap logoImage(QStringLiteral(":/assets/logo/logo.png"));
    // If the logo cannot be loaded, a storefront icon stands in for it.
    if (logoImage.isNull()) {
        logo->setPixmap(glyph(QStringLiteral("storefront"), true, c.primary, 30));
    } else {
        logo->setPixmap(logoImage.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    if (_expanded) {
        head->addWidget(logo);
        auto* name = new QLabel(QStringLiteral("سولوانتا"), headRow);
        name->setObjectName(QStringLiteral("productName"));
        QFont f = name->font();
        f.setBold(true);
        f = AppFonts::scaled(f, 1.25);
        name->setFont(f);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyLarge.name()));
        // The stretch gives the name the spare width, which moves the collapse button to the far
        // end of the row.
        head->addWidget(name, 1);
        auto* collapse = new QPushButton(headRow);
        collapse->setObjectName(QStringLiteral("collapseButton"));
        collapse->setFlat(true);
        collapse->setIcon(QIcon(glyph(QStringLiteral("menu_open"), true, c.bodyMedium, 22)));
        collapse->setToolTip(QStringLiteral("جمع کردن"));
        // The click replaces the whole head, this button included; the narrow head offers the
        // expand button in its place.
        connect(collapse, &QPushButton::clicked, this, [this] { setExpanded(false); });
        head->addWidget(collapse);
    } else {
        // Equal stretches on both sides centre the logo in the narrow panel.
        head->addStretch();
        head->addWidget(logo);
        head->addStretch();
    }
    v->addWidget(headRow);

    // The store card, only expanded and with a store name.
    const std::optional<ShellAccount> account = _account ? _account() : std::nullopt;
    if (_expanded && account && !account->name.isEmpty()) {
        auto* card = new QFrame(top);
        card->setObjectName(QStringLiteral("storeCard"));
        card->setStyleSheet(
            QStringLiteral("QFrame#storeCard { background: %1; border-radius: 12px; }")
                .arg(rgba(c.primary, 0.07)));
        auto* h = new QHBoxLayout(card);
        auto* avatar = new QLabel(card);
        // Half of the 40 pixels is the radius of 20 set below, which makes the ground a circle.
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setPixmap(glyph(QStringLiteral("person"), true, c.onPrimary, 24));
        avatar->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 20px;").arg(c.primary.name()));
        h->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(account->name, card);
        name->setObjectName(QStringLiteral("storeName"));
        QFont f = name->font();
        f.setBold(true);
        name->setFont(f);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyLarge.name()));
        // The default wording is used only when there is no status at all; an empty status stays
        // an empty line.
        auto* status = new QLabel(account->status.value_or(QStringLiteral("مدیر سیستم")), card);
        status->setObjectName(QStringLiteral("storeStatus"));
        status->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyMedium.name()));
        texts->addWidget(name);
        texts->addWidget(status);
        h->addLayout(texts, 1);
        v->addWidget(card);
    }

    // The expand button when narrow.
    if (!_expanded) {
        auto* expand = new QPushButton(top);
        expand->setObjectName(QStringLiteral("expandButton"));
        expand->setFlat(true);
        expand->setIcon(QIcon(glyph(QStringLiteral("menu"), true, c.bodyMedium, 22)));
        expand->setToolTip(QStringLiteral("باز کردن"));
        connect(expand, &QPushButton::clicked, this, [this] { setExpanded(true); });
        v->addWidget(expand, 0, Qt::AlignHCenter);
    }

    v->addWidget(thinDivider(top, c.shellBorder));
}

void DesktopSidePanel::_rebuildSectionHeadings() {
    // Made again only when the panel widens or narrows; a new look restyles them in place, so
    // the list keeps its length and its scroll position.
    for (int i = 0; i < _sectionSlots.size(); ++i) {
        const QString title = _sectionTitles.at(i);
        // Each new slot is written back to the position of the old one, so the pairing with the
        // titles holds.
        _sectionSlots[i] = shellparts::rebuilt(
            _sectionSlots[i], [this, &title](QWidget* slot) { _buildSectionHeading(slot, title); });
    }
}

void DesktopSidePanel::_buildSectionHeading(QWidget* slot, const QString& heading) {
    auto* layout = static_cast<QVBoxLayout*>(slot->layout());
    if (_expanded) {
        // The title behind a short accent bar.
        auto* title = new QWidget(slot);
        title->setObjectName(QStringLiteral("sectionTitle"));
        auto* th = new QHBoxLayout(title);
        th->setContentsMargins(6, 12, 6, 4);
        auto* bar = new QFrame(title);
        bar->setFixedSize(4, 14);
        auto* text = new QLabel(heading, title);
        th->addWidget(bar);
        th->addWidget(text, 1);
        layout->addWidget(title);
        // Restyles the bar and the text in place when the theme is applied. Both are children of
        // title, the object the callback is registered with, so they belong to the same heading
        // and go with it.
        AppTheme::whenApplied(title, [bar, text](const ThemeColors& c) {
            bar->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 2px;").arg(c.primary.name()));
            text->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: bold;")
                                    .arg(c.bodyMedium.name()));
        });
    } else {
        // Narrow, there is no room for the words, so a thin line separates the sections instead.
        auto* line = new QFrame(slot);
        line->setObjectName(QStringLiteral("sectionDivider"));
        line->setFixedHeight(1);
        layout->addSpacing(6);
        layout->addWidget(line);
        layout->addSpacing(6);
        AppTheme::whenApplied(line, [line](const ThemeColors& c) {
            // HexArgb keeps the border colour's alpha, which the plain name() would drop, so a
            // translucent border stays translucent.
            line->setStyleSheet(
                QStringLiteral("background: %1;").arg(c.shellBorder.name(QColor::HexArgb)));
        });
    }
}

void DesktopSidePanel::_rebuildFoot() {
    _foot = shellparts::rebuilt(_foot, [this](QWidget* foot) { _buildFoot(foot); });
}

void DesktopSidePanel::_buildFoot(QWidget* foot) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* v = static_cast<QVBoxLayout*>(foot->layout());
    if (_expanded) {
        // The version is shown in Persian digits to match the words before it; when narrow, a
        // small icon takes the place of the line.
        auto* version =
            new QLabel(QStringLiteral("نسخه ویندوز ") + persianDigits(appVersion()), foot);
        version->setObjectName(QStringLiteral("versionLabel"));
        version->setAlignment(Qt::AlignCenter);
        version->setStyleSheet(
            QStringLiteral("color: %1; font-size: 10px;").arg(c.mutedIcon.name()));
        v->addWidget(version);
    } else {
        auto* computer = new QLabel(foot);
        computer->setObjectName(QStringLiteral("footIcon"));
        computer->setAlignment(Qt::AlignCenter);
        computer->setPixmap(glyph(QStringLiteral("desktop_windows"), false, c.mutedIcon, 18));
        v->addWidget(computer);
    }
}
