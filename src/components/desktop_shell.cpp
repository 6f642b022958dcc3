#include "components/desktop_shell.h"

#include "theme/app_fonts.h"

#include "components/desktop_nav.h"
#include "theme/material_icon.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

struct ShellColours {
    bool dark = false;
    QColor primary, body, muted, surface, border;
};

ShellColours coloursFor(const QWidget* w) {
    ShellColours c;
    c.dark = w->palette().color(QPalette::Window).lightness() < 128;
    c.primary = c.dark ? QColor(0x8F, 0x79, 0xFF) : QColor(0x7B, 0x61, 0xFF);
    c.body = c.dark ? QColor(0xF3, 0xF4, 0xF8) : QColor(0x16, 0x16, 0x1E);
    c.muted = c.dark ? QColor(0x9E, 0x9E, 0xB6) : QColor(0x73, 0x73, 0x78);
    c.surface = c.dark ? QColor(0x1E, 0x1F, 0x2B) : QColor(Qt::white);
    c.border = c.dark ? QColor(0x2E, 0x30, 0x44) : QColor(0xE8, 0xE8, 0xE9);
    return c;
}

QString rgba(const QColor& c, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(alpha);
}

QIcon glyph(const QString& name, bool rounded, const QColor& colour, int px = 22) {
    return materialIcon(name, rounded ? IconStyle::round : IconStyle::outlined, px, colour);
}

// A rebuilt part may be the button whose click is running: it leaves the tree at once and is
// deleted once that click is over.
void retire(QWidget* w) {
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retire(w);
        }
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

QFrame* thinDivider(QWidget* parent, const QColor& colour, bool vertical = false) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    if (vertical) {
        line->setFixedSize(1, 24);
    } else {
        line->setFixedHeight(1);
    }
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name()));
    return line;
}

}  // namespace

DesktopShell::DesktopShell(QWidget* content, int selectedIndex, std::function<void(int)> select,
                           DesktopShellPorts ports, QWidget* parent)
    : QWidget(parent),
      m_content(content),
      m_selectedIndex(selectedIndex),
      m_select(std::move(select)),
      m_ports(std::move(ports)) {
    setObjectName(QStringLiteral("DesktopShell"));
    setLayoutDirection(Qt::RightToLeft);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Right to left: the first widget of the row stands at the right edge.
    m_sidePanel = new QFrame(this);
    m_sidePanel->setObjectName(QStringLiteral("sidePanel"));
    m_sidePanel->setFixedWidth(kExpandedWidth);
    auto* sideLayout = new QVBoxLayout(m_sidePanel);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_sidePanel);

    m_panelAnimation = new QVariantAnimation(this);
    m_panelAnimation->setDuration(kAnimationMs);
    m_panelAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_panelAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { m_sidePanel->setFixedWidth(v.toInt()); });

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QFrame(this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->setFixedHeight(64);
    new QHBoxLayout(m_header);
    column->addWidget(m_header);
    if (m_content) {
        m_content->setParent(this);
        column->addWidget(m_content, 1);
    }
    row->addLayout(column, 1);

    rebuild();
    attachConnection();
}

void DesktopShell::attachConnection() {
    if (m_connection || !m_ports.connectionState) {
        return;
    }
    m_connection = m_ports.connectionState(this);
    if (m_connection) {
        // The chip alone follows the connection holder.
        connect(m_connection, SIGNAL(changed()), this, SLOT(refreshConnectionChip()));
        refreshConnectionChip();
    }
}

void DesktopShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_shownOnce) {
        // Placed in the window now: the holders of the view tree can be reached.
        m_shownOnce = true;
        attachConnection();
        rebuildHeader();
    }
}

void DesktopShell::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        rebuild();
    }
    QWidget::changeEvent(event);
}

void DesktopShell::setSelectedIndex(int index) {
    m_selectedIndex = index;
    rebuild();
}

void DesktopShell::setExpanded(bool expanded) {
    if (expanded == m_expanded) {
        return;
    }
    m_expanded = expanded;
    m_panelAnimation->stop();
    m_panelAnimation->setStartValue(m_sidePanel->width());
    m_panelAnimation->setEndValue(expanded ? kExpandedWidth : kNarrowWidth);
    m_panelAnimation->start();
    rebuildSidePanel();
}

QString DesktopShell::titleText() const {
    return m_title ? m_title->text() : QString();
}

QString DesktopShell::dateText() const {
    return m_date ? m_date->text() : QString();
}

void DesktopShell::rebuild() {
    rebuildSidePanel();
    rebuildHeader();
}

QPushButton* DesktopShell::buildNavTile(const QString& icon, int pageIndex, const QString& title) {
    const ShellColours c = coloursFor(this);
    const bool selected = pageIndex == m_selectedIndex;
    auto* tile = new QPushButton(m_sideInner);
    tile->setObjectName(QStringLiteral("navTile_%1").arg(pageIndex));
    tile->setProperty("selected", selected);
    tile->setProperty("iconForm", selected ? QStringLiteral("round") : QStringLiteral("outlined"));
    tile->setCursor(Qt::PointingHandCursor);
    tile->setFlat(true);
    tile->setIcon(glyph(icon, selected, selected ? c.primary : QColor(0x9E, 0x9E, 0x9E)));
    tile->setIconSize(QSize(22, 22));
    tile->setFixedHeight(42);
    if (m_expanded) {
        const QFontMetrics fm(tile->font());
        tile->setText(fm.elidedText(title, Qt::ElideRight, kExpandedWidth - 80));
    }
    tile->setToolTip(title);
    tile->setStyleSheet(
        QStringLiteral("QPushButton { text-align: %1; padding: 0 14px; border: none;"
                       " border-radius: 10px; color: %2; font-weight: %3; background: %4; }"
                       "QPushButton:hover { background: %5; }")
            .arg(m_expanded ? QStringLiteral("right") : QStringLiteral("center"))
            .arg(selected ? c.primary.name() : c.body.name())
            .arg(selected ? QStringLiteral("bold") : QStringLiteral("normal"))
            .arg(selected ? rgba(c.primary, 0.12) : QStringLiteral("transparent"))
            .arg(rgba(c.primary, selected ? 0.16 : 0.06)));
    connect(tile, &QPushButton::clicked, this, [this, pageIndex] {
        if (m_select) {
            m_select(pageIndex);
        }
    });
    return tile;
}

void DesktopShell::rebuildSidePanel() {
    const ShellColours c = coloursFor(this);
    m_sidePanel->setStyleSheet(QStringLiteral("QFrame#sidePanel { background: %1; border-left: 1px "
                                              "solid %2; }")
                                   .arg(c.surface.name(), c.border.name()));
    if (m_sideInner) {
        retire(m_sideInner);
    }
    m_sideInner = new QWidget(m_sidePanel);
    m_sideInner->setObjectName(QStringLiteral("sideInner"));
    m_sidePanel->layout()->addWidget(m_sideInner);
    auto* v = new QVBoxLayout(m_sideInner);
    v->setContentsMargins(10, 14, 10, 10);
    v->setSpacing(6);

    // 1. The head: logo, product name and collapse button (expanded); the logo alone (narrow).
    auto* head = new QHBoxLayout;
    auto* logo = new QLabel(m_sideInner);
    logo->setObjectName(QStringLiteral("logo"));
    const QPixmap logoImage(QStringLiteral(":/assets/logo/logo.png"));
    if (logoImage.isNull()) {
        logo->setPixmap(glyph(QStringLiteral("storefront"), true, c.primary, 30).pixmap(30, 30));
    } else {
        logo->setPixmap(logoImage.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    if (m_expanded) {
        head->addWidget(logo);
        auto* name = new QLabel(QStringLiteral("سولوانتا"), m_sideInner);
        name->setObjectName(QStringLiteral("productName"));
        QFont f = name->font();
        f.setBold(true);
        f = AppFonts::scaled(f, 1.25);
        name->setFont(f);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(c.body.name()));
        head->addWidget(name, 1);
        auto* collapse = new QPushButton(m_sideInner);
        collapse->setObjectName(QStringLiteral("collapseButton"));
        collapse->setFlat(true);
        collapse->setIcon(glyph(QStringLiteral("menu_open"), true, c.muted));
        collapse->setToolTip(QStringLiteral("جمع کردن"));
        connect(collapse, &QPushButton::clicked, this, [this] { setExpanded(false); });
        head->addWidget(collapse);
    } else {
        head->addStretch();
        head->addWidget(logo);
        head->addStretch();
    }
    v->addLayout(head);

    // 2. The store card, only expanded and with a store name.
    const std::optional<ShellAccount> account = m_ports.account ? m_ports.account() : std::nullopt;
    if (m_expanded && account && !account->name.isEmpty()) {
        auto* card = new QFrame(m_sideInner);
        card->setObjectName(QStringLiteral("storeCard"));
        card->setStyleSheet(
            QStringLiteral("QFrame#storeCard { background: %1; border-radius: 12px; }")
                .arg(rgba(c.primary, 0.07)));
        auto* h = new QHBoxLayout(card);
        auto* avatar = new QLabel(card);
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setPixmap(glyph(QStringLiteral("person"), true, Qt::white, 24).pixmap(24, 24));
        avatar->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 20px;").arg(c.primary.name()));
        h->addWidget(avatar);
        auto* texts = new QVBoxLayout;
        auto* name = new QLabel(account->name, card);
        name->setObjectName(QStringLiteral("storeName"));
        QFont f = name->font();
        f.setBold(true);
        name->setFont(f);
        name->setStyleSheet(QStringLiteral("color: %1;").arg(c.body.name()));
        auto* status = new QLabel(account->status.value_or(QStringLiteral("مدیر سیستم")), card);
        status->setObjectName(QStringLiteral("storeStatus"));
        status->setStyleSheet(QStringLiteral("color: %1;").arg(c.muted.name()));
        texts->addWidget(name);
        texts->addWidget(status);
        h->addLayout(texts, 1);
        v->addWidget(card);
    }

    // 3. The expand button when narrow.
    if (!m_expanded) {
        auto* expand = new QPushButton(m_sideInner);
        expand->setObjectName(QStringLiteral("expandButton"));
        expand->setFlat(true);
        expand->setIcon(glyph(QStringLiteral("menu"), true, c.muted));
        expand->setToolTip(QStringLiteral("باز کردن"));
        connect(expand, &QPushButton::clicked, this, [this] { setExpanded(true); });
        v->addWidget(expand, 0, Qt::AlignHCenter);
    }

    // 4. A thin divider.
    v->addWidget(thinDivider(m_sideInner, c.border));

    // 5. The navigation list.
    auto* scroll = new QScrollArea(m_sideInner);
    scroll->setObjectName(QStringLiteral("navList"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(
        QStringLiteral("QScrollArea { background: transparent; }"
                       "QScrollBar:vertical { width: 6px; background: transparent; margin: 0; }"
                       "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                       " min-height: 30px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical"
                       " { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical"
                       " { background: transparent; }")
            .arg(rgba(c.primary, 0.3)));
    scroll->viewport()->setAutoFillBackground(false);
    auto* list = new QWidget(scroll);
    list->setAutoFillBackground(false);
    auto* lv = new QVBoxLayout(list);
    lv->setContentsMargins(0, 4, 0, 4);
    lv->setSpacing(2);
    const DesktopNavItem home = desktop_nav::homeItem();
    lv->addWidget(buildNavTile(home.icon, home.pageIndex, home.title));
    for (const DesktopNavSection& section : desktop_nav::navSections()) {
        if (m_expanded) {
            auto* title = new QWidget(list);
            title->setObjectName(QStringLiteral("sectionTitle"));
            auto* th = new QHBoxLayout(title);
            th->setContentsMargins(6, 12, 6, 4);
            auto* bar = new QFrame(title);
            bar->setFixedSize(4, 14);
            bar->setStyleSheet(
                QStringLiteral("background: %1; border-radius: 2px;").arg(c.primary.name()));
            auto* text = new QLabel(section.title, title);
            text->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: bold;")
                                    .arg(c.muted.name()));
            th->addWidget(bar);
            th->addWidget(text, 1);
            lv->addWidget(title);
        } else {
            auto* line = thinDivider(list, c.border);
            line->setObjectName(QStringLiteral("sectionDivider"));
            lv->addSpacing(6);
            lv->addWidget(line);
            lv->addSpacing(6);
        }
        for (const DesktopNavItem& item : section.items) {
            lv->addWidget(buildNavTile(item.icon, item.pageIndex, item.title));
        }
    }
    lv->addStretch();
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    // 6. The foot.
    if (m_expanded) {
        auto* version = new QLabel(QStringLiteral("نسخه ویندوز ۱.۶.۸"), m_sideInner);
        version->setObjectName(QStringLiteral("versionLabel"));
        version->setAlignment(Qt::AlignCenter);
        version->setStyleSheet(QStringLiteral("color: grey; font-size: 10px;"));
        v->addWidget(version);
    } else {
        auto* computer = new QLabel(m_sideInner);
        computer->setObjectName(QStringLiteral("footIcon"));
        computer->setAlignment(Qt::AlignCenter);
        computer->setPixmap(
            glyph(QStringLiteral("desktop_windows"), false, QColor(Qt::gray), 18).pixmap(18, 18));
        v->addWidget(computer);
    }
    m_sideInner->show();
}

void DesktopShell::rebuildHeader() {
    const ShellColours c = coloursFor(this);
    m_header->setStyleSheet(QStringLiteral("QFrame#header { background: %1; border-bottom: 1px "
                                           "solid %2; }")
                                .arg(c.surface.name(), c.border.name()));
    auto* h = static_cast<QHBoxLayout*>(m_header->layout());
    clearLayout(h);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(8);

    const QString chipStyle =
        QStringLiteral("background: %1; border-radius: 10px; padding: 6px 12px; color: %2;");
    m_title = new QLabel(desktop_nav::activePageTitle(m_selectedIndex), m_header);
    m_title->setObjectName(QStringLiteral("titleChip"));
    m_title->setStyleSheet(chipStyle.arg(rgba(c.primary, 0.10), c.primary.name()) +
                           QStringLiteral("font-weight: bold;"));
    h->addWidget(m_title);

    auto* dateChip = new QWidget(m_header);
    dateChip->setObjectName(QStringLiteral("dateChip"));
    auto* dh = new QHBoxLayout(dateChip);
    dh->setContentsMargins(0, 0, 0, 0);
    auto* calendar = new QLabel(dateChip);
    calendar->setPixmap(glyph(QStringLiteral("calendar_today"), false, c.muted, 18).pixmap(18, 18));
    const QDate today = m_ports.today ? m_ports.today() : QDate::currentDate();
    m_date = new QLabel(desktop_nav::shamsiDate(today), dateChip);
    m_date->setObjectName(QStringLiteral("dateText"));
    m_date->setStyleSheet(QStringLiteral("color: %1;").arg(c.body.name()));
    dh->addWidget(calendar);
    dh->addWidget(m_date);
    h->addWidget(dateChip);
    h->addStretch(1);

    auto* qr = new QPushButton(m_header);
    qr->setObjectName(QStringLiteral("storeQrButton"));
    qr->setFlat(true);
    qr->setIcon(glyph(QStringLiteral("qr_code_2"), false, c.body));
    qr->setToolTip(QStringLiteral("بارکد اختصاصی"));
    connect(qr, &QPushButton::clicked, this, [this] {
        if (m_ports.openStoreQr) {
            m_ports.openStoreQr(this);
        }
    });
    h->addWidget(qr);

    auto* quick = new QPushButton(m_header);
    quick->setObjectName(QStringLiteral("quickSaleButton"));
    quick->setFlat(true);
    quick->setIcon(glyph(QStringLiteral("qr_code_scanner"), false, c.body));
    quick->setToolTip(QStringLiteral("بارکد خوان / ثبت سریع"));
    connect(quick, &QPushButton::clicked, this, &DesktopShell::onQuickSale);
    h->addWidget(quick);

    if (m_ports.createHelpIcon) {
        if (QWidget* help = m_ports.createHelpIcon(m_header)) {
            help->setObjectName(QStringLiteral("helpIcon"));
            h->addWidget(help);
        }
    }
    h->addWidget(thinDivider(m_header, c.border, true));
    if (m_ports.createThemeSwitch) {
        if (QWidget* theme = m_ports.createThemeSwitch(m_header)) {
            theme->setObjectName(QStringLiteral("themeSwitch"));
            h->addWidget(theme);
        }
    }

    m_connectionChip = new QPushButton(m_header);
    m_connectionChip->setObjectName(QStringLiteral("connectionChip"));
    m_connectionChip->setCursor(Qt::PointingHandCursor);
    connect(m_connectionChip, &QPushButton::clicked, this, [this] {
        if (m_ports.reconnect) {
            m_ports.reconnect(this);
        }
    });
    h->addWidget(m_connectionChip);
    refreshConnectionChip();

    m_homeButton = nullptr;
    if (m_selectedIndex != desktop_nav::kHomePage) {
        m_homeButton = new QPushButton(glyph(QStringLiteral("home"), true, Qt::white),
                                       QStringLiteral("میزکار اصلی"), m_header);
        m_homeButton->setObjectName(QStringLiteral("homeButton"));
        m_homeButton->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                                   "border-radius: 10px; padding: 6px 14px; }")
                                        .arg(c.primary.name()));
        connect(m_homeButton, &QPushButton::clicked, this, [this] {
            if (m_select) {
                m_select(desktop_nav::kHomePage);
            }
        });
        h->addWidget(m_homeButton);
    }
}

void DesktopShell::refreshConnectionChip() {
    if (!m_connectionChip) {
        return;
    }
    const bool online = m_ports.isOnline && m_ports.isOnline(this);
    const QColor dot = online ? QColor(0x2E, 0xA0, 0x4F) : QColor(0xF0, 0x8C, 0x1A);
    m_connectionChip->setProperty("online", online);
    m_connectionChip->setText(online ? QStringLiteral("برخط (متصل)")
                                     : QStringLiteral("در حال اتصال..."));
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(dot);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(5, 5, 10, 10));
    p.end();
    m_connectionChip->setIcon(QIcon(pm));
    m_connectionChip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; "
                       "padding: 5px 12px; border: none; }")
            .arg(online ? QStringLiteral("#E6F6EA") : QStringLiteral("#FFF1E0"),
                 online ? QStringLiteral("#1E7A3A") : QStringLiteral("#A55A00")));
}

void DesktopShell::onQuickSale() {
    const FlagAnswer answer =
        m_ports.readAddMainOrder ? m_ports.readAddMainOrder() : FlagAnswer::Failed;
    switch (answer) {
        case FlagAnswer::Granted:
            if (m_ports.openQuickSale) {
                m_ports.openQuickSale(this);
            }
            return;
        case FlagAnswer::Denied:
        case FlagAnswer::NoRow:
            if (m_ports.showError) {
                m_ports.showError(this, entry_pages::refusalMessage(AccessFlag::AddMainOrder), 5);
            }
            return;
        case FlagAnswer::Failed:
            return;
    }
}
