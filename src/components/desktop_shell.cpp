/*
 * Frames the selected page with a side panel and a header, and keeps both in step with the
 * selection, the theme and the connection. A click on a panel entry or the home button goes out
 * through the selection callback; the shell changes only when setSelectedIndex is called, which
 * marks the entry and builds the header anew. Every header build ends in _fitHeader, which also
 * runs when the header is resized or shown and shortens the controls until they fit. The
 * connection holder is looked for at construction and, if it was not found, again at the first
 * show.
 */
#include "components/desktop_shell.h"

#include "components/desktop_nav.h"
#include "components/shell_parts.h"
#include "platform/clock.h"
#include "providers/access_gate.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

using shellparts::rgba;

namespace {

// As large as the help icon draws itself in the same height.
constexpr int kQuickIconSize = DesktopShell::kHeaderControlHeight - 4;

QIcon glyph(const QString& name, bool rounded, const QColor& colour, int px = 22) {
    return materialIcon(name, rounded ? IconStyle::Round : IconStyle::Outlined, px, colour);
}

// A square icon button of the header, as tall as the help icon and the theme pill beside it.
QPushButton* quickButton(QWidget* parent, const QString& objectName, const QString& icon,
                         const QString& tooltip, const QColor& colour) {
    auto* button = new QPushButton(parent);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(DesktopShell::kHeaderControlHeight, DesktopShell::kHeaderControlHeight);
    button->setIcon(glyph(icon, false, colour, kQuickIconSize));
    button->setIconSize(QSize(kQuickIconSize, kQuickIconSize));
    button->setToolTip(tooltip);
    // Without the zero padding the icon, only 4 pixels smaller than the button, would not have its
    // full room.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 0; border-radius: 10px; }"));
    return button;
}

}  // namespace

DesktopShell::DesktopShell(QWidget* content, int selectedIndex, std::function<void(int)> select,
                           DesktopShellPorts ports, QWidget* parent)
    : QWidget(parent),
      _content(content),
      _selectedIndex(selectedIndex),
      _select(std::move(select)),
      _ports(std::move(ports)) {
    setObjectName(QStringLiteral("DesktopShell"));
    setLayoutDirection(Qt::RightToLeft);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Right to left: the first widget of the row stands at the right edge.
    _sidePanel = new DesktopSidePanel(
        _ports.account,
        [this](int index) {
            // The callback may be empty; a click then does nothing.
            if (_select) {
                _select(index);
            }
        },
        _selectedIndex, this);
    row->addWidget(_sidePanel);

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _header = new QFrame(this);
    _header->setObjectName(QStringLiteral("header"));
    _header->setFixedHeight(64);
    // Its width is what the window leaves it; _fitHeader makes its content fit that.
    _header->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    _header->installEventFilter(this);
    // The layout installs itself on the header. rebuildHeader and _fitHeader fetch it from there
    // and cast it, so it has to exist before either runs and has to stay a QHBoxLayout.
    new QHBoxLayout(_header);
    column->addWidget(_header);
    if (_content) {
        // The shell becomes the content's parent and so deletes it with itself. A null content is
        // accepted and leaves the header alone in the column.
        _content->setParent(this);
        column->addWidget(_content, 1);
    }
    row->addLayout(column, 1);

    // Registered after the panel, the header and its layout are made, because rebuildHeader uses
    // them.
    AppTheme::whenApplied(this, [this](const ThemeColors&) { rebuildHeader(); });
    attachConnection();
}

// Called from the constructor and again at the first show. Once a holder is found, later calls
// return at once, so its signal is not connected twice.
void DesktopShell::attachConnection() {
    if (_connection || !_ports.connectionState) {
        return;
    }
    // The holder is known here only as a QObject, so its signal is connected by name; that is why
    // refreshConnectionChip is declared as a slot. A null result leaves the chip as it is.
    _connection = _ports.connectionState(this);
    if (_connection) {
        // The chip alone follows the connection holder.
        connect(_connection, SIGNAL(changed()), this, SLOT(refreshConnectionChip()));
        refreshConnectionChip();
    }
}

void DesktopShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_shownOnce) {
        // Placed in the window now: the holders of the view tree can be reached.
        _shownOnce = true;
        attachConnection();
        rebuildHeader();
    }
}

// Does not call _select, so the owner can call this from within the selection callback without
// starting a loop.
void DesktopShell::setSelectedIndex(int index) {
    _selectedIndex = index;
    _sidePanel->setSelectedIndex(index);
    rebuildHeader();
}

QString DesktopShell::titleText() const {
    return _title ? _title->text() : QString();
}

QString DesktopShell::dateText() const {
    return _date ? _date->text() : QString();
}

// Empties the header's layout and makes its parts again with the current colours, title and date.
// The member pointers to the parts are set anew on the way, and _fitHeader comes last because it
// measures the finished row.
void DesktopShell::rebuildHeader() {
    const ThemeColors& c = AppTheme::current().colors;
    _header->setStyleSheet(
        QStringLiteral("QFrame#header { background: %1; border-bottom: 1px solid %2; }")
            .arg(c.surface.name(), c.shellBorder.name()));
    auto* h = static_cast<QHBoxLayout*>(_header->layout());
    shellparts::clearLayout(h);
    h->setContentsMargins(16, 8, 16, 8);
    h->setSpacing(8);

    const QString chipStyle =
        QStringLiteral("background: %1; border-radius: 10px; padding: 6px 12px; color: %2;");
    _title = new QLabel(desktop_nav::activePageTitle(_selectedIndex), _header);
    _title->setObjectName(QStringLiteral("titleChip"));
    _title->setStyleSheet(chipStyle.arg(rgba(c.primary, 0.10), c.primary.name()) +
                          QStringLiteral("font-weight: bold;"));
    // A fixed policy holds the chip at its size hint, so a tight row does not squeeze the title.
    _title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    h->addWidget(_title);

    auto* dateChip = new QWidget(_header);
    dateChip->setObjectName(QStringLiteral("dateChip"));
    auto* dh = new QHBoxLayout(dateChip);
    dh->setContentsMargins(0, 0, 0, 0);
    auto* calendar = new QLabel(dateChip);
    calendar->setPixmap(
        glyph(QStringLiteral("calendar_today"), false, c.bodyMedium, 18).pixmap(18, 18));
    // A port can supply the date; without one the system clock does. It is read at each rebuild of
    // the header.
    const QDate today = _ports.today ? _ports.today() : Clock::system().now().date();
    _date = new QLabel(desktop_nav::shamsiDate(today), dateChip);
    _date->setObjectName(QStringLiteral("dateText"));
    _date->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyLarge.name()));
    dh->addWidget(calendar);
    dh->addWidget(_date);
    dateChip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    h->addWidget(dateChip);
    // Takes the spare width, which pushes the controls added after it to the far end.
    h->addStretch(1);

    // The far end: every control as tall as the theme pill, on one centre line.
    auto* qr = quickButton(_header, QStringLiteral("storeQrButton"), QStringLiteral("qr_code_2"),
                           QStringLiteral("بارکد اختصاصی"), c.icon);
    connect(qr, &QPushButton::clicked, this, [this] {
        if (_ports.openStoreQr) {
            _ports.openStoreQr(this);
        }
    });
    h->addWidget(qr, 0, Qt::AlignVCenter);
    // Assigned, not appended, so that the buttons of the previous header drop out of the list.
    _quickButtons = {qr};

    auto* quick =
        quickButton(_header, QStringLiteral("quickSaleButton"), QStringLiteral("qr_code_scanner"),
                    QStringLiteral("بارکد خوان / ثبت سریع"), c.icon);
    connect(quick, &QPushButton::clicked, this, &DesktopShell::onQuickSale);
    h->addWidget(quick, 0, Qt::AlignVCenter);
    _quickButtons.append(quick);

    // Both the port and the widget it returns may be null; the header then goes without the help
    // icon. The theme switch below follows the same rule.
    if (_ports.createHelpIcon) {
        if (QWidget* help = _ports.createHelpIcon(_header)) {
            help->setObjectName(QStringLiteral("helpIcon"));
            help->setFixedSize(kHeaderControlHeight, kHeaderControlHeight);
            h->addWidget(help, 0, Qt::AlignVCenter);
        }
    }
    h->addWidget(shellparts::thinDivider(_header, c.shellBorder, true), 0, Qt::AlignVCenter);
    if (_ports.createThemeSwitch) {
        if (QWidget* theme = _ports.createThemeSwitch(_header)) {
            theme->setObjectName(QStringLiteral("themeSwitch"));
            theme->setFixedHeight(kHeaderControlHeight);
            h->addWidget(theme, 0, Qt::AlignVCenter);
        }
    }

    _connectionChip = new QPushButton(_header);
    _connectionChip->setObjectName(QStringLiteral("connectionChip"));
    _connectionChip->setCursor(Qt::PointingHandCursor);
    _connectionChip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(_connectionChip, &QPushButton::clicked, this, [this] {
        if (_ports.reconnect) {
            _ports.reconnect(this);
        }
    });
    h->addWidget(_connectionChip, 0, Qt::AlignVCenter);
    refreshConnectionChip();

    // Cleared first because the home page gets no such button, and _fitHeader takes a null pointer
    // as the sign of that.
    _homeButton = nullptr;
    if (_selectedIndex != desktop_nav::kHomePage) {
        _homeButton = new QPushButton(glyph(QStringLiteral("home"), true, c.onPrimary),
                                      QStringLiteral("میزکار اصلی"), _header);
        _homeButton->setObjectName(QStringLiteral("homeButton"));
        _homeButton->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 10px; "
                           "padding: 0 14px; min-height: 0; }")
                .arg(c.primary.name(), c.onPrimary.name()));
        _homeButton->setFixedHeight(kHeaderControlHeight);
        _homeButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        connect(_homeButton, &QPushButton::clicked, this, [this] {
            if (_select) {
                _select(desktop_nav::kHomePage);
            }
        });
        h->addWidget(_homeButton, 0, Qt::AlignVCenter);
    }
    _fitHeader();
}

// Only listens: the event is passed on to the base class, so the header still handles its own
// resize and show.
bool DesktopShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _header && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        _fitHeader();
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopShell::_fitHeader() {
    auto* h = static_cast<QHBoxLayout*>(_header->layout());
    // Until it is shown its width is not the window's: the full words.
    const int room = _header->isVisible() ? _header->width() : QWIDGETSIZE_MAX;
    // A part made just now is still hidden (the layout shows it later, and a hidden part takes
    // no room in the sum) and has not taken its style sheet's font and padding yet.
    for (int i = 0; i < h->count(); ++i) {
        // The stretch is a layout item without a widget, hence the check. Showing everything also
        // brings back the barcode buttons that an earlier fit may have hidden.
        if (QWidget* part = h->itemAt(i)->widget()) {
            part->setVisible(true);
        }
    }
    for (QWidget* part : _header->findChildren<QWidget*>()) {
        part->ensurePolished();
    }
    // The layout caches its size hint; invalidating it makes the sum count the texts and
    // visibility just changed.
    const auto fits = [h, room] {
        h->invalidate();
        return h->sizeHint().width() <= room;
    };
    constexpr int kSteps = 3;
    // Starts from the full words each time, so a widened header gets them back. If the row needs
    // 1000 pixels in full, 920 with the home icon alone and 850 with the chip's icon alone, a
    // width of 900 stops at step 2 and the barcode buttons stay. Step 3 is kept even if the row is
    // still too wide.
    for (int steps = 0; steps <= kSteps; ++steps) {
        // Set before the chip is refreshed below, as refreshConnectionChip reads it to choose
        // between words and icon.
        _compactSteps = steps;
        if (_homeButton) {
            const QString words = QStringLiteral("میزکار اصلی");
            _homeButton->setText(steps >= 1 ? QString() : words);
            _homeButton->setToolTip(steps >= 1 ? words : QString());
        }
        refreshConnectionChip();
        for (QWidget* button : std::as_const(_quickButtons)) {
            button->setVisible(steps < 3);
        }
        if (fits()) {
            return;
        }
    }
}

void DesktopShell::refreshConnectionChip() {
    if (!_connectionChip) {
        return;
    }
    const ThemeColors& c = AppTheme::current().colors;
    // Without an isOnline port the chip shows the connecting state.
    const bool online = _ports.isOnline && _ports.isOnline(this);
    _connectionChip->setProperty("online", online);
    const QString words =
        online ? QStringLiteral("برخط (متصل)") : QStringLiteral("در حال اتصال...");
    // From step 2 on the words move to the tooltip, so the state can still be read. A refresh
    // caused by the connection keeps the form the last fit chose.
    _connectionChip->setText(_compactSteps >= 2 ? QString() : words);
    _connectionChip->setToolTip(_compactSteps >= 2 ? words : QString());
    // A dot 10 pixels wide, centred in a transparent 20 pixel square by the offset of 5 on each
    // side.
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(online ? c.onlineDot : c.pendingDot);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(5, 5, 10, 10));
    p.end();
    _connectionChip->setIcon(QIcon(pm));
    _connectionChip->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 14px; "
                       "padding: 5px 12px; border: none; min-height: 0; }")
            .arg(online ? c.onlineChip.name() : c.pendingChip.name(),
                 online ? c.onlineChipText.name() : c.pendingChipText.name()));
}

void DesktopShell::onQuickSale() {
    // The gate is asked first, and the port is looked at only if it allows the action.
    if (accessgate::allow(this, GatedAction::ShellQuickSale) && _ports.openQuickSale) {
        _ports.openQuickSale(this);
    }
}
