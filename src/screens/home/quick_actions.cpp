/*
 * Lays out a heading and a right-to-left row of gradient cards, one per action handed in, inside a
 * strip that can be dragged sideways. `_card` builds each card, files it and its badge under the
 * action's key, and wraps it in a context-menu region that offers the same run and the shortcuts
 * list. `setBadge`, `card` and `badge` later find their widgets by that key, so keys must be
 * unique: a second action with the same key would replace the first in both hashes. The hashes
 * hold plain pointers to widgets of the Qt tree.
 */
#include "screens/home/quick_actions.h"

#include "components/app_context_menu_region.h"
#include "theme/app_fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

namespace {

// The narrowest card; one whose texts and key need more grows to them, as a cut subtitle or a
// key chip over the texts says nothing.
constexpr int kCardWidth = 175;
constexpr int kCardHeight = 58;

// A card that runs its action on a left click.
class ActionCard : public QFrame {
public:
    explicit ActionCard(std::function<void()> run) : _run(std::move(run)) {
        setCursor(Qt::PointingHandCursor);
        // Never squeezed below what its texts and key need; the row scrolls instead.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // Takes the larger side by side: a layout hint of 210x50 becomes 210x58, one of 120x40 becomes
    // 175x58.
    QSize sizeHint() const override {
        return QFrame::sizeHint().expandedTo(QSize(kCardWidth, kCardHeight));
    }

protected:
    // Qt sends the release to the widget where the button went down, even when the pointer has
    // left it, so the `rect()` test lets the user call off a click by moving away.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            _run) {
            _run();
        }
        QFrame::mouseReleaseEvent(event);
    }

private:
    // May be empty; the release handler tests it first, as calling an empty `std::function`
    // throws.
    std::function<void()> _run;
};

}  // namespace

QuickActions::QuickActions(QList<QuickAction> actions, std::function<void()> showShortcuts,
                           QWidget* parent)
    : QWidget(parent), _actions(std::move(actions)), _showShortcuts(std::move(showShortcuts)) {
    setObjectName(QStringLiteral("quickActions"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(QStringLiteral("دسترسی سریع"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);

    auto* strip = new QWidget;
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Runs over the member, since the parameter of the constructor has been moved from by now.
    for (const QuickAction& action : std::as_const(_actions)) {
        row->addWidget(_card(action));
    }
    // Takes up spare width, so the cards stay together at the right edge instead of spreading out.
    row->addStretch(1);
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    // The strip fills a wide viewport but keeps its minimum width in a narrow one, which is what
    // makes it scroll.
    scroller->setWidgetResizable(true);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidget(strip);
    // 58 for the card plus 22 gives an 80-pixel strip; the vertical bar is off, so a taller card
    // needs this height raised too.
    scroller->setFixedHeight(kCardHeight + 22);
    QScroller::grabGesture(scroller->viewport(), QScroller::LeftMouseButtonGesture);
    column->addWidget(scroller);
}

// Returns the menu region to put in the row, while `_cards` holds the card inside it; callers of
// `card` get the inner widget.
QWidget* QuickActions::_card(const QuickAction& action) {
    auto* card = new ActionCard(action.run);
    // The name is the style sheet's selector, where a "+" ("Shift+F9") would end it.
    QString name = QStringLiteral("quickAction_") + action.key;
    name.replace(QLatin1Char('+'), QLatin1Char('_'));
    // Must come before the style sheet below, which reads the name back: "Shift+F9" becomes
    // "quickAction_Shift_F9".
    card->setObjectName(name);
    card->setFixedHeight(kCardHeight);
    card->setToolTip(action.title + QStringLiteral(" (کلید میانبر: ") + action.key +
                     QLatin1Char(')'));
    // The `#name` selector keeps the gradient on the card itself. The second rule clears its
    // labels, and the icon, key and badge override that with style sheets of their own.
    card->setStyleSheet(QStringLiteral("#%1{border-radius:12px;background:qlineargradient(x1:0,"
                                       "y1:0,x2:1,y2:1,stop:0 %2,stop:1 %3);}"
                                       "#%1 QLabel{color:white;background:transparent;}")
                            .arg(card->objectName(), action.from.name(), action.to.name()));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 4, 8, 4);
    auto* icon = new QLabel(action.icon);
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(32, 32);
    icon->setStyleSheet(QStringLiteral("background:white;border-radius:16px;color:black;"));
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* title = new QLabel(action.title);
    title->setObjectName(QStringLiteral("cardTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    auto* subtitle = new QLabel(action.subtitle);
    subtitle->setObjectName(QStringLiteral("cardSubtitle"));
    QFont small = subtitle->font();
    small = AppFonts::scaled(small, 0.85);
    subtitle->setFont(small);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);

    // The key chip in the row's last place, at its foot, so the texts make room for it; the
    // badge at the top-left, over the card.
    auto* key = new QLabel(action.key, card);
    key->setObjectName(QStringLiteral("keyChip"));
    // Starts from the subtitle's font, so both scalings apply and the key is set smaller than the
    // subtitle.
    QFont mono = AppFonts::scaled(small, 0.9);
    mono.setFamily(QStringLiteral("monospace"));
    key->setFont(mono);
    key->setStyleSheet(
        QStringLiteral("background:rgba(0,0,0,0.25);color:white;border-radius:4px;padding:0 3px;"));
    row->addWidget(key, 0, Qt::AlignBottom);
    // A child of the card that is in no layout, so it can lie over the other contents; `setBadge`
    // has to size and place it.
    auto* badge = new QLabel(card);
    badge->setObjectName(QStringLiteral("badge"));
    badge->setStyleSheet(QStringLiteral(
        "background:#e53935;color:white;border-radius:8px;padding:0 5px;font-weight:bold;"));
    badge->hide();
    _badges.insert(action.key, badge);
    _cards.insert(action.key, card);

    // Copied so that the menu's lambdas, which run long after this call, hold values of their own
    // and not the reference `action`.
    const QString keyText = action.key;
    const std::function<void()> run = action.run;
    const QString iconText = action.icon;
    const QString titleText = action.title;
    return new AppContextMenuRegion(
        card,
        [keyText, titleText] {
            QList<ContextMenuItemOption> items;
            ContextMenuItemOption runItem;
            runItem.value = QStringLiteral("run");
            runItem.label = QStringLiteral("اجرای ") + titleText;
            runItem.shortcut = keyText;
            items << runItem;
            items << ContextMenuItemOption::divider();
            ContextMenuItemOption help;
            help.value = QStringLiteral("help");
            help.label = QStringLiteral("راهنمای کلیدهای میانبر");
            help.shortcut = QStringLiteral("F1");
            items << help;
            return items;
        },
        [this, run](const QVariant& value) {
            // The strings must match the `value` fields set in the item list above; any other
            // value does nothing.
            if (value.toString() == QLatin1String("run") && run) {
                run();
            } else if (value.toString() == QLatin1String("help") && _showShortcuts) {
                _showShortcuts();
            }
        });
}

// A key with no card is ignored. A count of 3 shows "3"; zero or less hides the badge.
void QuickActions::setBadge(const QString& key, int count) {
    QLabel* badge = _badges.value(key);
    if (!badge) {
        return;
    }
    badge->setVisible(count > 0);
    badge->setText(QString::number(count));
    // No layout sizes the badge, so without this a step from 9 to 10 would be cut to the old
    // width.
    badge->adjustSize();
    badge->move(3, 3);
}

// Null for a key that has no card, and the same holds for `badge`.
QWidget* QuickActions::card(const QString& key) const {
    return _cards.value(key);
}

QLabel* QuickActions::badge(const QString& key) const {
    return _badges.value(key);
}
