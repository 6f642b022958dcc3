#pragma once

#include <QObject>

// The home dashboard's sales figures, shared by every view. Construction does no database work;
// refresh() recomputes the figures and tells the views. The figures themselves come with the
// home dashboard; until then a refresh only tells the views to redraw.
class StatisticsProvider : public QObject {
    Q_OBJECT
public:
    explicit StatisticsProvider(QObject* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    // How many refreshes have run (one that found another running does not count).
    int refreshCount() const { return _refreshCount; }

    // Does nothing while a refresh is running.
    void refresh();

signals:
    void changed();

private:
    bool _isLoading = false;
    int _refreshCount = 0;
};
