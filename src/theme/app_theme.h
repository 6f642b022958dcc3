#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPalette>
#include <QString>

#include <functional>
#include <utility>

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

    QColor shellBorder;   // the edges of the side panel and the header
    QColor mutedIcon;     // idle icons (side-panel entries, footers)
    QColor disabledText;  // a control that cannot be used yet
    QColor tooltipBackground, tooltipText;
    // The connection chip: online (green) and still connecting (orange).
    QColor onlineChip, onlineChipText, onlineDot;
    QColor pendingChip, pendingChipText, pendingDot;
    // The theme switch's pill and its sun and moon.
    QColor switchPill, switchPillEdge, sunIcon, moonIcon;
    // The message cards: the accent of each kind and the frosted card's edge.
    QColor messageSuccess, messageError, messageInfo;
    QColor glassEdge;
    QColor dialogBarrier;  // behind a waiting dialog
    QColor dialogDimming;  // behind a festive dialog
    QColor cardShadow;
    // The lottery card's gradient and its two answers.
    QColor lotteryFrom, lotteryTo, lotteryApply, lotteryCancel;
    QColor imageViewerBackground;  // the full-screen image page
    QColor productBadgeFrom, productBadgeTo;  // the pink badge of a product without a picture
    QColor onImage;                // text and icons over pictures and gradients
    // The theme selector's own icon colours for light, dark and system.
    QColor lightOption, darkOption, systemOption;
    QColor qrModules;    // the dots of the store's QR code, on screen and on paper
    QColor qrCard;       // the light card the code stands on, so it scans in either look
    QColor supportCard;  // the support card's deep ground on the profile page
    // The due-date marks of the reminders page (the same in both looks) and the calendar's
    // reminder dot; bronze for the third best seller.
    QColor dueAmber, dueRed, dueSky, dueViolet, dueOrange, dueGreen;
    QColor reminderDot, bronze;
};

// A colour for a style sheet, its transparency kept: "rgba(22,22,30,26)".
QString cssColor(const QColor& colour);

// Every named colour of ThemeColors with its name, so a look can be checked whole.
const QList<std::pair<const char*, QColor ThemeColors::*>>& namedThemeColours();

// The 500 shades of the Material colour families from red to blue grey (eighteen colours).
const QList<QColor>& materialFamilyColours();

// The two ends of each onboarding picture's gradient, in picture order.
const QList<std::pair<QColor, QColor>>& onboardingGradients();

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

    // Runs `restyle` with the look in force now and again after every apply(), for as long as
    // `owner` lives. A widget that bakes colours into a style sheet, a palette or a pixmap sets
    // them here, so it follows a live switch of the look like everything else.
    static void whenApplied(QObject* owner, std::function<void(const ThemeColors&)> restyle);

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
