#pragma once

#include <QStackedWidget>

// A dashboard's body: its loading view, its tabs and its unreadable notice, one shown at a time.
// The tabs stay shown under the two views, which cover them while current: showing the tabs
// again after each load (every label and card shown and laid out anew) held the window longer
// than painting them, so a load only paints.
class DashboardBody : public QStackedWidget {
    Q_OBJECT
public:
    enum Page { Loading, Figures, Unreadable };

    DashboardBody(QWidget* loading, QWidget* figures, QWidget* unreadable, QWidget* parent);

    void showPage(Page page);
};
