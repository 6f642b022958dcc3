#pragma once

#include <QList>
#include <QListView>
#include <QString>

// One row of a dashboard list: a title with a detail beside it, a figure at the other end in the
// row's tone, a bar of its share and a foot line at each end.
struct FigureRow {
    QString title;
    QString detail;
    QString figure;
    bool good = true;  // the figure and bar in the success tone, else the danger one
    double share = 0;  // of the bar, 0 to 1
    QString foot;
    QString footEnd;
};

// A dashboard's long list (the profit-and-loss page's days and categories), one painted row per
// entry: a whole period holds thousands of days, and a card of widgets per row cost seconds and
// hundreds of megabytes at every load. Only the rows on screen are painted.
class FigureRowList : public QListView {
    Q_OBJECT
public:
    // Qt::DisplayRole is the title.
    enum Role {
        DetailRole = Qt::UserRole + 1,
        FigureRole,
        GoodRole,
        ShareRole,
        FootRole,
        FootEndRole
    };

    explicit FigureRowList(QList<FigureRow> rows, QWidget* parent = nullptr);
};
