#pragma once

#include <QList>
#include <QListView>
#include <QString>

#include <functional>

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
// hundreds of megabytes at every load. Only the rows on screen are painted, and only they are
// written: a row's texts are made when it is painted, not for every day at every load.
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

    // Makes the row at an index, 0 to the count less one.
    using RowMaker = std::function<FigureRow(int)>;

    FigureRowList(int count, RowMaker rowAt, QWidget* parent = nullptr);

    // New rows in the same list: the rows on screen are repainted, and the scroll position stays
    // while the count does.
    void setRows(int count, RowMaker rowAt);
};
