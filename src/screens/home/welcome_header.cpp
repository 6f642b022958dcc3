/*
 * Builds a right-to-left row of logo, greeting, store line and a sideways scrolling strip of
 * chips, and keeps it in step with two state holders. The constructor creates the widgets and ties
 * both holders' changed signals to redraw(), which reads everything again; a resize takes the same
 * path. Either holder may be null, and the row then shows as offline or with nothing pending. Chip
 * clicks leave through the callbacks in WelcomeHeaderActions.
 */
#include "screens/home/welcome_header.h"

#include "components/network_image_with_loader.h"
#include "constants.h"
#include "providers/connecting_state.h"
#include "services/sync_service.h"
#include "theme/app_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kLogoSize = 52;

// Scales the picture until it covers the circle and draws it from the top left corner, so what
// sticks out is cut at the right or bottom: a 200x100 source becomes 104x52 and its left 52
// columns show. A null source gives a transparent pixmap that is itself not null.
QPixmap circled(const QPixmap& source) {
    QPixmap out(kLogoSize, kLogoSize);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, kLogoSize, kLogoSize);
    painter.setClipPath(circle);
    painter.drawPixmap(0, 0,
                       source.scaled(kLogoSize, kLogoSize, Qt::KeepAspectRatioByExpanding,
                                     Qt::SmoothTransformation));
    return out;
}

QString dotColour(const QString& dot) {
    if (dot == QLatin1String("green")) {
        return QStringLiteral("#2e7d32");
    }
    if (dot == QLatin1String("amber")) {
        return QStringLiteral("#ffa000");
    }
    // Every name other than green and amber ends up red.
    return QStringLiteral("#d32f2f");
}

}  // namespace

WelcomeHeader::WelcomeHeader(ConnectingState* connection, SyncService* sync,
                             WelcomeHeaderActions actions, QWidget* parent)
    : QWidget(parent), _connection(connection), _sync(sync), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("welcomeHeader"));
    setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);

    _logo = new QLabel;
    _logo->setObjectName(QStringLiteral("storeLogo"));
    _logo->setFixedSize(kLogoSize, kLogoSize);
    row->addWidget(_logo);

    auto* texts = new QVBoxLayout;
    auto* greeting = new QLabel(QStringLiteral("سلام، وقت بخیر! 👋"));
    QFont bold = greeting->font();
    bold.setBold(true);
    bold = AppFonts::scaled(bold, 1.15);
    greeting->setFont(bold);
    texts->addWidget(greeting);
    _storeLine = new QLabel;
    _storeLine->setObjectName(QStringLiteral("storeLine"));
    texts->addWidget(_storeLine);
    row->addLayout(texts);
    row->addStretch(1);

    auto* chips = new QWidget;
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // Text and tooltip start empty because redraw() sets the text by state. The empty word also
    // keeps this chip out of _wordChips, so the wide/narrow pass at the end of redraw() does not
    // overwrite it.
    _connectionChip =
        _chip(QStringLiteral("connectionChip"), QString(), QString(), QString(), [this] {
            // Calling an empty std::function throws, so an action the caller left unset is
            // skipped; the other chips do the same.
            if (_actions.reconnect) {
                _actions.reconnect();
            }
        });
    chipRow->addWidget(_connectionChip);
    _offlineChip = _chip(QStringLiteral("offlineChip"), QString(), QString(), QString(), [this] {
        if (_actions.openOfflineQueue) {
            _actions.openOfflineQueue();
        }
    });
    chipRow->addWidget(_offlineChip);
    chipRow->addWidget(_chip(QStringLiteral("shortcutsChip"), QStringLiteral("⌨"),
                             QStringLiteral("F1 کلیدها"),
                             QStringLiteral("راهنمای کلیدهای میانبر سریع (F1)"), [this] {
                                 if (_actions.showShortcuts) {
                                     _actions.showShortcuts();
                                 }
                             }));
    chipRow->addWidget(_chip(QStringLiteral("analyticsChip"), QStringLiteral("📈"),
                             QStringLiteral("هوش تجاری"),
                             QStringLiteral("هوش تجاری و آمار تحلیلی (F9)"), [this] {
                                 if (_actions.openAnalytics) {
                                     _actions.openAnalytics();
                                 }
                             }));
    chipRow->addWidget(_chip(
        QStringLiteral("remindersChip"), QStringLiteral("⏰"), QStringLiteral("یادآور سررسیدها"),
        QStringLiteral("یادآور سررسید چک‌ها و بدهی مشتریان (F11)"),
        [this] {
            if (_actions.openReminders) {
                _actions.openReminders();
            }
        }));
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The strip is resized with the scroll area, so it follows when the offline chip comes and
    // goes or a text grows.
    scroller->setWidgetResizable(true);
    scroller->setWidget(chips);
    scroller->setMaximumHeight(56);
    row->addWidget(scroller, 2);

    if (_connection) {
        connect(_connection, &ConnectingState::changed, this, &WelcomeHeader::redraw);
    }
    if (_sync) {
        connect(_sync, &SyncService::changed, this, &WelcomeHeader::redraw);
    }
    // The first fill has to come last: redraw() uses the logo, the store line and both state chips
    // without checking that they exist.
    redraw();
}

// Returns a chip without a parent; the caller must put it in a layout, which gives it an owner.
QToolButton* WelcomeHeader::_chip(const QString& objectName, const QString& icon,
                                  const QString& word, const QString& tooltip,
                                  std::function<void()> action) {
    auto* chip = new QToolButton;
    chip->setObjectName(objectName);
    chip->setAutoRaise(true);
    chip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    chip->setText(icon);
    chip->setToolTip(tooltip);
    chip->setCursor(Qt::PointingHandCursor);
    connect(chip, &QToolButton::clicked, this, std::move(action));
    if (!word.isEmpty()) {
        // The icon is kept here as the text for a narrow window, and the word travels with the
        // chip as a dynamic property; redraw() joins the two when there is room.
        _wordChips.append({chip, icon});
        chip->setProperty("word", word);
    }
    return chip;
}

void WelcomeHeader::redraw() {
    // Logo: the application's own picture until the server names one.
    const QString logoPath = _connection ? _connection->logoPath() : QString();
    // redraw() runs on every resize and change signal, so the picture is touched only when the
    // path differs from the one shown last, or on the first call, while the label has no pixmap
    // yet. Without this test each resize would start the load again.
    if (logoPath != _shownLogo || _logo->pixmap().isNull()) {
        _shownLogo = logoPath;
        const QPixmap own = circled(QPixmap(QStringLiteral(":/assets/logo/logo.png")));
        // Set before any load, so a changed or emptied path never leaves the previous store's logo
        // standing.
        _logo->setPixmap(own);
        if (!logoPath.isEmpty()) {
            QString base = constants::siteAPI();
            // Drops one trailing slash, so "host/" and "/a.png" join as "host/a.png" without a
            // double slash.
            base.chop(base.endsWith(QLatin1Char('/')) ? 1 : 0);
            NetworkImageCache::instance().load(
                base + logoPath, _logo, [this, logoPath](const QImage& image) {
                    // A logo that does not load keeps the application's picture.
                    if (!image.isNull() && logoPath == _shownLogo) {
                        // The path captured with the request is still the current one here, so a
                        // late answer for an earlier logo cannot replace a newer one.
                        _logo->setPixmap(circled(QPixmap::fromImage(image)));
                    }
                });
        }
    }
    const QString storeName = constants::user().name.value_or(QString());
    _storeLine->setText(QStringLiteral("فروشگاه ") + storeName);

    // A null connection counts as offline with an empty status text.
    const bool online = _connection && _connection->online();
    const QString status = _connection ? _connection->textMain() : QString();
    // Being online wins over whatever the status text says; the text is consulted only to tell
    // amber from red.
    if (online) {
        _dot = QStringLiteral("green");
    } else if (status == ConnectingState::connectingText() ||
               status == ConnectingState::updatingText()) {
        _dot = QStringLiteral("amber");
    } else {
        _dot = QStringLiteral("red");
    }
    // The words know two states and the dot three: amber and red share the same text and differ by
    // colour alone.
    _connectionChip->setText(QStringLiteral("● ") + (online ? QStringLiteral("آنلاین")
                                                            : QStringLiteral("در حال اتصال...")));
    _connectionChip->setStyleSheet(QStringLiteral("QToolButton{color:%1;}").arg(dotColour(_dot)));

    const int pending = _sync ? _sync->pendingCount() : 0;
    const bool syncing = _sync && _sync->isSyncing();
    // Stays visible during a sync even when nothing is pending any more, so the progress can be
    // followed to its end.
    _offlineChip->setVisible(pending > 0 || syncing);
    if (syncing) {
        // With 3 of 10 invoices sent this reads "⟳ 3/10".
        _offlineChip->setText(
            QStringLiteral("⟳ %1/%2").arg(_sync->syncedCount()).arg(_sync->totalCount()));
        _offlineChip->setToolTip(QStringLiteral(
            "در حال همگام‌سازی فاکتورهای آفلاین با سرور..."));
        _offlineChip->setStyleSheet(QStringLiteral("QToolButton{color:#7b1fa2;}"));
    } else {
        _offlineChip->setText(QStringLiteral("⇪ %1 آفلاین").arg(pending));
        _offlineChip->setToolTip(
            QStringLiteral("%1 فاکتور آفلاین ثبت نشده (کلیک برای باز کردن)").arg(pending));
        _offlineChip->setStyleSheet(QStringLiteral("QToolButton{color:#ff8f00;}"));
    }
    // The window's width decides, not the header's own: at 1179 the chips show just their icons,
    // at 1180 icon and word.
    const bool wide = (window() ? window()->width() : width()) >= kWideFrom;
    for (const auto& [chip, icon] : std::as_const(_wordChips)) {
        chip->setText(wide ? icon + QLatin1Char(' ') + chip->property("word").toString() : icon);
    }
}

void WelcomeHeader::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The width may have crossed kWideFrom, which changes the chip texts.
    redraw();
}
