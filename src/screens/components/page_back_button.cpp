/*
 * Keeps a back arrow in step with the place of its page: an event filter on the page recomputes
 * the visibility when the page is shown or gets another parent. A click passes the request to the
 * navigator found from the page.
 */
#include "screens/components/page_back_button.h"

#include "route/navigator.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QEvent>

PageBackButton::PageBackButton(QWidget* page, QWidget* parent) : QToolButton(parent), _page(page) {
    setObjectName(QStringLiteral("pageBackButton"));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("بازگشت"));
    // The page reads right to left: back points to the right. In the colour of the look.
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        setIcon(materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 22, c.icon));
    });
    setIconSize(QSize(22, 22));
    setVisible(false);
    _page->installEventFilter(this);
    connect(this, &QToolButton::clicked, this, [this] {
        // The navigator's stack may have changed since the last show or parent event, so the
        // condition is tested again at the click.
        if (Navigator* nav = Navigator::of(_page); nav && canGoBack(_page)) {
            nav->requestBack();
        }
    });
}

bool PageBackButton::canGoBack(const QWidget* page) {
    const Navigator* nav = Navigator::of(page);
    // The page must be a direct child of the navigator; one nested deeper, inside another page,
    // gets no arrow.
    return nav && page->parentWidget() == nav && nav->contains(page) && nav->canPop();
}

bool PageBackButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _page &&
        (event->type() == QEvent::Show || event->type() == QEvent::ParentChange)) {
        setVisible(canGoBack(_page));
    }
    return QToolButton::eventFilter(watched, event);
}
