#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;
class QWidget;
class ThemeProvider;
enum class ThemeMode;

// The named colours of one look. Screens that draw by hand take their colours from here
// (AppTheme::current().colors) rather than from literals, so both looks stay consistent.
struct ThemeColors {
    bool dark = false;

    QColor primary;         // the violet accent
    QColor onPrimary;       // text on the accent
    QColor pageBackground;  // behind every page
    QColor surface;         // cards, dialogs, canvas
    QColor onSurface;       // text on cards
    QColor title;           // bold titles
    QColor bodyLarge;       // main text
    QColor bodyMedium;      // secondary text
    QColor icon;            // icons on pages
    QColor appBar, appBarIcon, appBarTitle;
    QColor inputFill, inputHint, inputBorder;  // inputBorder transparent in light until focused
    QColor inputFocused, inputError;
    QColor outlinedButtonBorder;
    QColor textButton;
    QColor checkboxEdge;
    QColor scrollbar;
    QColor tableHeading, tableFrame, tableCellText;
    QColor sheetBackground, sheetBarrier, sheetEdge;
    qreal sheetEdgeWidth = 1.0;
    QColor dialogBackground, dialogEdge;
    qreal dialogEdgeWidth = 1.0;
    QColor divider;  // thin dividers and faint borders
    QColor danger;   // red for destructive entries
    QColor success;  // green for confirmations
    QColor warning;  // orange for pending states
};

// A colour for a style sheet, its transparency kept: "rgba(22,22,30,26)".
QString cssColor(const QColor& colour);

// The shade of the violet swatch: 50, 100, 200, ..., 900 (500 is the primary 0xFF7B61FF).
QColor violetShade(int shade);

// One complete look: palette, application style sheet, font and named colours.
class AppTheme {
public:
    static const AppTheme& lightTheme();
    static const AppTheme& darkTheme();

    // The look in force; light until apply() has run.
    static const AppTheme& current();
    static bool isDark() { return current().colors.dark; }

    // Resolves the mode (system asks the operating system), installs the look's palette, style
    // sheet and font on the application and makes it current. Fonts are loaded on first use.
    static void apply(ThemeMode mode);
    static void apply(const AppTheme& theme);
    // Applies the provider's mode now and after every change it announces.
    static void follow(ThemeProvider* provider);

    // Whether the operating system asks applications for a dark look.
    static bool systemPrefersDark();
    // Tests fix the answer of systemPrefersDark(): 1 dark, 0 light, -1 asks the system again.
    static void setSystemPrefersDarkForTesting(int dark);

    ThemeColors colors;
    QPalette palette;
    QString styleSheet;
    QFont font;

private:
    static AppTheme build(bool dark);
};
