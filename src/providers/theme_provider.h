#pragma once

#include <QObject>
#include <QString>

// The look the user chose: light, dark, or the operating system's.
enum class ThemeMode { Light, Dark, System };

// Holds the theme mode in force and keeps it in "SolvantaConfig/app_theme.json" under the
// documents folder. Starts light; the stored mode is read right after construction (queued on
// the event loop) and every change is written at once.
class ThemeProvider : public QObject {
    Q_OBJECT
public:
    explicit ThemeProvider(QObject* parent = nullptr);

    ThemeMode themeMode() const { return _themeMode; }
    // True only for the dark mode; "system" counts as not dark, as the day/night toggle shows it.
    bool isDarkMode() const { return _themeMode == ThemeMode::Dark; }

    // Reads the theme file; a missing file keeps the mode, a bad one is logged and kept.
    void loadThemeMode();
    // Applies the mode, notifies, then stores it. A failed store is logged; the mode holds.
    void setThemeMode(ThemeMode mode);
    // Dark becomes light; light or system becomes dark.
    void toggleTheme();

    // The theme file's path; creates its folder on the way, as every look-up does.
    static QString settingsFilePath();
    static QString modeToText(ThemeMode mode);
    // "dark" and "system" exactly; anything else is light.
    static ThemeMode modeFromText(const QString& text);

signals:
    void changed();

private:
    ThemeMode _themeMode = ThemeMode::Light;
};
