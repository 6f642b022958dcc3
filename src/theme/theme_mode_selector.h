#pragma once

#include <QWidget>

class ThemeProvider;
class _ThemeOptionTile;

// The settings page's card with three options: day, night and the system's look.
class ThemeModeSelector : public QWidget {
    Q_OBJECT
public:
    explicit ThemeModeSelector(ThemeProvider* provider, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _sync();

    ThemeProvider* _provider;
    QList<_ThemeOptionTile*> _tiles;
};
