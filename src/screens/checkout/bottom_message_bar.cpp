/*
 * Floats a message over the lower edge of a window as a direct child widget, found again by object
 * name and visibility instead of a stored pointer. Showing one retires the visible bar, then the
 * constructor styles the new one, watches the window for resizes, starts its timer and places it.
 * The cross and the timer both end in deleteLater.
 */
#include "screens/checkout/bottom_message_bar.h"

#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QToolButton>

namespace {
const char* const kName = "bottomMessageBar";
}

BottomMessageBar* BottomMessageBar::show(QWidget* context, const QString& text) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    if (BottomMessageBar* old = current(context)) {
        // Deletion waits for the event loop, so hiding takes the old bar off the screen at once
        // and makes current() skip it.
        old->hide();
        old->deleteLater();
    }
    auto* bar = new BottomMessageBar(window, text);
    // The static show() hides the inherited one, so the base class has to be named.
    bar->QWidget::show();
    bar->raise();
    return bar;
}

BottomMessageBar* BottomMessageBar::current(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    for (auto* bar : window->findChildren<BottomMessageBar*>(QString::fromLatin1(kName),
                                                             Qt::FindDirectChildrenOnly)) {
        if (bar->isVisible()) {
            return bar;
        }
    }
    return nullptr;
}

BottomMessageBar::BottomMessageBar(QWidget* window, const QString& text) : QWidget(window) {
    // The name is both the key current() searches by and the selector in the style sheet below.
    setObjectName(QString::fromLatin1(kName));
    setAttribute(Qt::WA_StyledBackground);
    setLayoutDirection(Qt::RightToLeft);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 10, 10);
    _label = new QLabel(text, this);
    _label->setWordWrap(true);
    _label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    _label->setLayoutDirection(Qt::RightToLeft);
    row->addWidget(_label, 1);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("bottomMessageClose"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 20, QColor(0xEF4444)));
    connect(close, &QToolButton::clicked, this, &QObject::deleteLater);
    row->addWidget(close);
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        const QColor ground = c.dark ? QColor(0x2A2A35) : QColor(0x323232);
        setStyleSheet(QStringLiteral("#bottomMessageBar { background: %1; border-radius: 8px; }"
                                     "QLabel { color: %2; }")
                          .arg(ground.name(), c.onImage.name()));
    });
    window->installEventFilter(this);
    // Being the timer's context, a bar closed early takes its timeout with it; each new bar gets
    // its own 4000 ms.
    QTimer::singleShot(kSeconds * 1000, this, &QObject::deleteLater);
    _place();
}

QString BottomMessageBar::text() const {
    return _label->text();
}

bool BottomMessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        _place();
    }
    return QWidget::eventFilter(watched, event);
}

// Keeps 16 px at each side and below, up to 720 px wide: a 400 px window gives width 368 at x 16,
// a 1000 px one gives 720 at x 140.
void BottomMessageBar::_place() {
    QWidget* window = parentWidget();
    const int width = std::min(window->width() - 32, 720);
    resize(width, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    move((window->width() - width) / 2, window->height() - height() - 16);
}
