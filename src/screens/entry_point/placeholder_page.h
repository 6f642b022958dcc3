#pragma once

#include <QWidget>

// A plain page that names a screen not written yet, so every route and page can be reached.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& viewName, const QString& title, QWidget* parent = nullptr);

    QString viewName() const { return _viewName; }
    QString title() const { return _title; }

private:
    QString _viewName;
    QString _title;
};
