/*
 * Stacks three pages so that the middle one stays shown while either of the others lies over it.
 */
#include "screens/analytics/dashboard_body.h"

#include <QStackedLayout>

DashboardBody::DashboardBody(QWidget* loading, QWidget* figures, QWidget* unreadable,
                             QWidget* parent)
    : QStackedWidget(parent) {
    // Added in the order of Page, whose values showPage uses as indexes.
    addWidget(loading);
    addWidget(figures);
    addWidget(unreadable);
    static_cast<QStackedLayout*>(layout())->setStackingMode(QStackedLayout::StackAll);
    for (QWidget* cover : {loading, unreadable}) {
        cover->setAutoFillBackground(true);  // opaque: the tabs under it are not painted
    }
    showPage(Loading);
}

void DashboardBody::showPage(Page page) {
    setCurrentIndex(page);  // raised above the others
    // Stacking all pages hides none, so each cover is hidden here by hand.
    widget(Loading)->setVisible(page == Loading);
    widget(Unreadable)->setVisible(page == Unreadable);
}
