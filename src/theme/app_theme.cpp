/*
 * Builds the light and dark looks and installs one of them on the application. A look starts as a
 * set of named colours, from which the palette and the style sheet are derived; the two finished
 * looks are kept for the whole run and a pointer marks the one in force. A mode is first resolved
 * to a look, asking the platform where needed, and then the look goes onto the application as
 * font, palette and style sheet. After that the registered callbacks run, so widgets with baked-in
 * colours follow too. The platform's own palette has to be captured before the first look replaces
 * it.
 */
#include "theme/app_theme.h"

#include "providers/theme_provider.h"
#include "theme/app_fonts.h"
#include "theme/check_box_style.h"

#include <QApplication>
#include <QPointer>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

#include <vector>

namespace {

// The top byte is the alpha and is kept: 0xB3000000 gives black with alpha 179. Building a QColor
// straight from the number would drop that byte and make the colour opaque.
QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

// Alpha is written as a whole number from 0 to 255, not as a fraction, so QColor(0, 0, 0, 31)
// becomes "rgba(0,0,0,31)". A colour that was never set would come out as opaque black, not as
// transparent.
QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// Not owned, and null until the first apply(). It points at the very object handed to apply(), so
// that object must stay alive for as long as its look is in force.
const AppTheme* g_current = nullptr;

// The widgets that restyle themselves when a look is applied.
struct Restyler {
    // Becomes null by itself when the owner is destroyed; such an entry is skipped and later
    // erased.
    QPointer<QObject> owner;
    // May hold a plain pointer to the owner, since it is called only after the owner was found
    // alive.
    std::function<void(const ThemeColors&)> restyle;
};
// The list is created at its first use, so it does not depend on the order in which globals are
// initialised. A push_back may move its entries, so nobody should walk it while callbacks can
// register.
std::vector<Restyler>& restylers() {
    static std::vector<Restyler> list;
    return list;
}
// -1: ask the system; 0 or 1: fixed by a test.
int g_systemDarkOverride = -1;
// The palette the platform gave before any look was installed: how "system" is judged off Windows.
QPalette* g_platformPalette = nullptr;

// Takes the copy once and keeps it until the process ends. Without a QGuiApplication nothing is
// captured and a later call tries again. It must run before any setPalette(), or the copy would
// hold one of our own looks and "system" would be judged by that.
void capturePlatformPalette() {
    if (!g_platformPalette && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        g_platformPalette = new QPalette(QGuiApplication::palette());
    }
}

// The colours both looks share: the message accents, the lottery card, pictures and the
// theme selector's icons keep their own colours whatever the look.
ThemeColors withSharedColors(ThemeColors c) {
    // Works on a copy and runs as the last step of both builders, so a value set here wins over
    // one the look gave to the same field.
    c.sunIcon = argb(0xFFFF9800);
    c.moonIcon = argb(0xFFFFD54F);
    c.messageSuccess = argb(0xFF00E676);
    c.messageError = argb(0xFFFF5252);
    c.messageInfo = argb(0xFF40C4FF);
    c.lotteryFrom = argb(0xFF8E24AA);
    c.lotteryTo = argb(0xFF5E35B1);
    c.lotteryApply = argb(0xFF43A047);
    c.lotteryCancel = argb(0xFFFB8C00);
    c.dialogDimming = QColor(0, 0, 0, 138);  // black at 54%
    c.cardShadow = QColor(0, 0, 0, 90);
    c.imageViewerBackground = Qt::black;
    c.productBadgeFrom = argb(0xFFF48FB1);
    c.productBadgeTo = argb(0xFFD81B60);
    c.onImage = Qt::white;
    c.lightOption = argb(0xFFFF9800);
    c.darkOption = argb(0xFF5C6BC0);
    c.systemOption = argb(0xFF26A69A);
    c.qrModules = argb(0xFF009688);
    c.qrCard = Qt::white;
    c.supportCard = violetShade(900);
    return c;
}

// A new field of ThemeColors needs a value here and in darkColors(), or one in withSharedColors();
// otherwise it stays an invalid colour and paints as black.
ThemeColors lightColors() {
    ThemeColors c;
    c.dark = false;
    c.primary = argb(0xFF7B61FF);
    c.onPrimary = Qt::white;
    c.pageBackground = argb(0xFFF6F7FB);
    c.surface = Qt::white;
    c.onSurface = argb(0xFF16161E);
    c.title = argb(0xFF16161E);
    c.bodyLarge = argb(0xFF16161E);
    c.bodyMedium = argb(0xFF737378);
    c.icon = argb(0xFF16161E);
    c.appBar = Qt::white;
    c.appBarIcon = argb(0xFF16161E);
    c.appBarTitle = argb(0xFF16161E);
    c.inputFill = argb(0xFFF8F8F9);
    c.inputHint = argb(0xFF858294);
    // A faint edge: an empty field on a white dialog must still show where it is.
    c.inputBorder = argb(0xFFDCDCE3);
    c.inputFocused = argb(0xFF7B61FF);
    c.inputError = argb(0xFFEA5B5B);
    c.outlinedButtonBorder = argb(0xFFE8E8E9);
    c.textButton = argb(0xFF7B61FF);
    // Dark enough to show an empty box on a white card or the page.
    c.checkboxEdge = argb(0xFF84848C);
    c.scrollbar = argb(0xFF7B61FF);
    c.tableHeading = QColor(0, 0, 0, 31);  // black at 12%
    c.tableFrame = QColor(0, 0, 0, 31);
    c.tableCellText = argb(0xFF16161E);
    c.sheetBackground = argb(0xFFF6F7FB);
    c.sheetBarrier = QColor(0, 0, 0, 138);  // black at 54%
    c.sheetEdge = QColor(0, 0, 0, 20);      // black at 8%
    c.sheetEdgeWidth = 1.0;
    c.dialogBackground = Qt::white;
    c.dialogEdge = QColor(0, 0, 0, 20);
    c.dialogEdgeWidth = 1.0;
    // The light look's text colour at alpha 26, about 10%, so the line tints whatever ground it
    // lies on.
    c.divider = QColor(0x16, 0x16, 0x1E, 26);
    c.danger = argb(0xFFE53935);
    c.success = argb(0xFF2E7D32);
    c.dueAmber = argb(0xFFF59E0B);
    c.dueRed = argb(0xFFEF4444);
    c.dueSky = argb(0xFF0EA5E9);
    c.dueViolet = argb(0xFF8B5CF6);
    c.dueOrange = argb(0xFFF97316);
    c.dueGreen = argb(0xFF10B981);
    c.reminderDot = argb(0xFF6366F1);
    c.bronze = argb(0xFFCD7F32);
    c.warning = argb(0xFFEF6C00);
    c.shellBorder = argb(0xFFE8E8E9);
    c.mutedIcon = argb(0xFF9E9E9E);
    c.disabledText = argb(0xFF9E9E9E);
    c.tooltipBackground = argb(0xFF16161E);
    c.tooltipText = Qt::white;
    c.onlineChip = argb(0xFFE6F6EA);
    c.onlineChipText = argb(0xFF1E7A3A);
    c.onlineDot = argb(0xFF2EA04F);
    c.pendingChip = argb(0xFFFFF1E0);
    c.pendingChipText = argb(0xFFA55A00);
    c.pendingDot = argb(0xFFF08C1A);
    c.switchPill = argb(0xFFF1EEFF);
    c.switchPillEdge = argb(0xFFD7D0FF);
    c.glassEdge = QColor(0, 0, 0, 22);
    // Alpha 110 is about 43% black; the dark look uses 160, about 63%, because its pages are
    // already dark and a weaker veil would hardly show.
    c.dialogBarrier = QColor(0, 0, 0, 110);
    return withSharedColors(c);
}

// Sets the same fields as lightColors(). The dark flag matters beyond the colours: paletteFor()
// and styleSheetFor() branch on it for shades that have no field of their own.
ThemeColors darkColors() {
    ThemeColors c;
    c.dark = true;
    c.primary = argb(0xFF8F79FF);
    c.onPrimary = Qt::white;
    c.pageBackground = argb(0xFF12131A);
    c.surface = argb(0xFF1E1F2B);
    c.onSurface = argb(0xFFF3F4F8);
    c.title = argb(0xFFF3F4F8);
    c.bodyLarge = argb(0xFFF3F4F8);
    c.bodyMedium = argb(0xFF9E9EB6);
    c.icon = argb(0xFFE0E0E6);
    c.appBar = argb(0xFF1E1F2B);
    c.appBarIcon = Qt::white;
    c.appBarTitle = Qt::white;
    c.inputFill = argb(0xFF262837);
    c.inputHint = argb(0xFF7E8199);
    c.inputBorder = argb(0xFF2E3044);
    // The focus edge keeps the same violet as in the light look, although this look's primary is a
    // lighter one.
    c.inputFocused = argb(0xFF7B61FF);
    c.inputError = argb(0xFFEA5B5B);
    c.outlinedButtonBorder = argb(0xFF2E3044);
    c.textButton = argb(0xFF8F79FF);
    c.checkboxEdge = argb(0xFF6B6E8A);
    c.scrollbar = argb(0xFF7B61FF);
    c.tableHeading = argb(0xFF262837);
    c.tableFrame = argb(0xFF2E3044);
    c.tableCellText = argb(0xFFF3F4F8);
    c.sheetBackground = argb(0xFF1A1C26);
    // The alpha byte 0xB3 is 179 of 255, about 70% black, against 54% in the light look.
    c.sheetBarrier = argb(0xB3000000);
    c.sheetEdge = argb(0xFF383B54);
    c.sheetEdgeWidth = 1.5;
    c.dialogBackground = argb(0xFF1E1F2B);
    c.dialogEdge = argb(0xFF383B54);
    c.dialogEdgeWidth = 1.5;
    c.divider = QColor(0xF3, 0xF4, 0xF8, 26);
    c.danger = argb(0xFFFF6B6B);
    c.success = argb(0xFF66BB6A);
    // The due marks, the reminder dot and the bronze repeat the light look's values by hand; a
    // change to one has to be made in both builders to keep them equal.
    c.dueAmber = argb(0xFFF59E0B);
    c.dueRed = argb(0xFFEF4444);
    c.dueSky = argb(0xFF0EA5E9);
    c.dueViolet = argb(0xFF8B5CF6);
    c.dueOrange = argb(0xFFF97316);
    c.dueGreen = argb(0xFF10B981);
    c.reminderDot = argb(0xFF6366F1);
    c.bronze = argb(0xFFCD7F32);
    c.warning = argb(0xFFFFA726);
    c.shellBorder = argb(0xFF2E3044);
    c.mutedIcon = argb(0xFF7E8199);
    c.disabledText = argb(0xFF6B6E8A);
    c.tooltipBackground = argb(0xFFF3F4F8);
    c.tooltipText = argb(0xFF16161E);
    c.onlineChip = argb(0xFF173324);
    c.onlineChipText = argb(0xFF7FD89A);
    c.onlineDot = argb(0xFF3FC06A);
    c.pendingChip = argb(0xFF3A2A14);
    c.pendingChipText = argb(0xFFFFB866);
    c.pendingDot = argb(0xFFF5A23A);
    c.switchPill = argb(0xFF262837);
    c.switchPillEdge = argb(0xFF383B54);
    c.glassEdge = QColor(255, 255, 255, 28);
    c.dialogBarrier = QColor(0, 0, 0, 160);
    return withSharedColors(c);
}

// Maps the named colours to Qt's palette roles, for what is drawn from the palette and not by a
// style sheet rule. The bevel roles from Light to Shadow have no named colour in the light look
// and get literals there.
QPalette paletteFor(const ThemeColors& c) {
    QPalette p;
    // The look's own text colour at alpha 90, about 35%, so disabled text fades into its ground in
    // either look.
    const QColor disabledText =
        c.dark ? QColor(0xF3, 0xF4, 0xF8, 90) : QColor(0x16, 0x16, 0x1E, 90);
    p.setColor(QPalette::Window, c.pageBackground);
    p.setColor(QPalette::WindowText, c.bodyLarge);
    p.setColor(QPalette::Base, c.surface);
    p.setColor(QPalette::AlternateBase, c.inputFill);
    p.setColor(QPalette::Text, c.bodyLarge);
    p.setColor(QPalette::PlaceholderText, c.inputHint);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.bodyLarge);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, c.primary);
    p.setColor(QPalette::HighlightedText, c.onPrimary);
    p.setColor(QPalette::Link, c.primary);
    p.setColor(QPalette::LinkVisited, violetShade(700));
    p.setColor(QPalette::ToolTipBase, c.tooltipBackground);
    p.setColor(QPalette::ToolTipText, c.tooltipText);
    // lighter(130) multiplies the brightness by 1.3: the dark field fill 0x262837 has a brightness
    // of 55, which becomes about 71.
    p.setColor(QPalette::Light, c.dark ? c.inputFill.lighter(130) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, c.dark ? c.inputFill : QColor(0xEE, 0xEE, 0xF2));
    p.setColor(QPalette::Mid, c.dark ? c.tableFrame : QColor(0xD0, 0xD0, 0xD8));
    p.setColor(QPalette::Dark, c.dark ? QColor(0x0C, 0x0D, 0x12) : QColor(0xA2, 0xA2, 0xA5));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, c.dark ? 160 : 60));
    // setColor() without a group writes the active, inactive and disabled groups together. These
    // disabled colours must therefore come after the calls above, which would otherwise overwrite
    // them.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

// The style sheet pieces of one look. Widgets opt into the other button forms with the dynamic
// property "variant" ("outlined" or "text"); a field shows its error border with "error" = true.
QString styleSheetFor(const ThemeColors& c) {
    // Each piece below fills its markers with a single arg() call of several values, so a marker
    // such as %2 can appear many times and the inserted text is never searched for markers again.
    // The number of values has to match the highest marker.
    const QString primary = css(c.primary);
    QString sheet;
    // "text-align: center" lays a button's icon and text out as one group: without it the style
    // set the text against the button's far left in right-to-left, away from its icon.
    sheet += QStringLiteral(
                 "QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                 " padding: 16px; min-height: 32px; text-align: center; }"
                 "QPushButton:hover { background: %3; }"
                 "QPushButton:pressed { background: %4; }"
                 "QPushButton:disabled { background: %5; color: %6; }")
                 .arg(css(argb(0xFF7B61FF)), css(Qt::white), css(violetShade(600)),
                      css(violetShade(800)), css(c.dark ? argb(0xFF2E3044) : argb(0xFFE8E8E9)),
                      css(c.bodyMedium));
    // A [variant] rule weighs the same as QPushButton:hover or :disabled, and between equals the
    // later rule wins, so this piece must stay after the filled one. The hover tint is the primary
    // colour at alpha 20, about 8%. A variant or error property changed on a widget already shown
    // needs its style polished again before the rules see it.
    sheet += QStringLiteral(
                 "QPushButton[variant=\"outlined\"] { background: transparent; color: %1;"
                 " border: 1.5px solid %2; }"
                 "QPushButton[variant=\"outlined\"]:hover { background: %3; }"
                 "QPushButton[variant=\"text\"] { background: transparent; color: %4; border: none;"
                 " padding: 8px; min-height: 0px; }"
                 "QPushButton[variant=\"text\"]:hover { background: %3; }"
                 // A flat button is a text button: the filled rule above would paint it.
                 "QPushButton:flat { background: transparent; color: %4; border: none;"
                 " padding: 8px; min-height: 0px; }"
                 "QPushButton:flat:hover { background: %3; }")
                 .arg(css(c.bodyLarge), css(c.outlinedButtonBorder),
                      css(QColor(c.primary.red(), c.primary.green(), c.primary.blue(), 20)),
                      css(c.textButton));
    // The error rule follows the focus rule and weighs the same, so a field with an error keeps
    // its error border while it has the focus. Both borders are 1px wide like the idle one, so the
    // text does not shift when the state changes.
    sheet +=
        QStringLiteral(
            "QLineEdit, QTextEdit, QPlainTextEdit, QSpinBox, QDoubleSpinBox, QComboBox,"
            " QDateEdit, QTimeEdit { background: %1; color: %2; border: 1px solid %3;"
            " border-radius: 12px; padding: 8px 12px; selection-background-color: %4; }"
            "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QSpinBox:focus,"
            " QDoubleSpinBox:focus, QComboBox:focus, QDateEdit:focus, QTimeEdit:focus"
            " { border: 1px solid %5; }"
            "QLineEdit[error=\"true\"], QTextEdit[error=\"true\"], QPlainTextEdit[error=\"true\"]"
            " { border: 1px solid %6; }"
            "QComboBox::drop-down { border: none; width: 24px; }"
            "QComboBox QAbstractItemView { background: %7; color: %2; border: 1px solid %8;"
            " selection-background-color: %4; }")
            .arg(css(c.inputFill), css(c.bodyLarge), css(c.inputBorder), primary,
                 css(c.inputFocused), css(c.inputError), css(c.surface), css(c.tableFrame));
    // The 10px bar less a 2px margin on each side leaves a 6px handle, which the 3px radius rounds
    // into a full half circle at its ends. A larger radius would no longer fit that width. The
    // zero-sized add-line and sub-line remove the arrow buttons.
    sheet += QStringLiteral(
                 "QScrollBar:vertical { background: transparent; width: 10px; margin: 0; }"
                 "QScrollBar:horizontal { background: transparent; height: 10px; margin: 0; }"
                 "QScrollBar::handle:vertical { background: %1; border-radius: 3px;"
                 " min-height: 24px; margin: 2px; }"
                 "QScrollBar::handle:horizontal { background: %1; border-radius: 3px;"
                 " min-width: 24px; margin: 2px; }"
                 "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
                 "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
                 .arg(css(c.scrollbar));
    // One colour, %3, draws both the outer frame and the grid lines, so they cannot drift apart.
    sheet +=
        QStringLiteral(
            "QTableView { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
            " gridline-color: %3; font-size: 12px; font-weight: 500; }"
            "QHeaderView::section { background: %4; color: %2; border: none;"
            " padding: 6px 12px; font-weight: 600; }")
            .arg(css(c.surface), css(c.tableCellText), css(c.tableFrame), css(c.tableHeading));
    // The selected entry is tinted with the primary colour at alpha 30, about 12%, so the menu's
    // own surface shows through and the text colour can stay as it is.
    sheet += QStringLiteral(
                 "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                 " padding: 6px; }"
                 "QMenu::item { padding: 8px 16px; border-radius: 8px; }"
                 "QMenu::item:selected { background: %4; }"
                 "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }"
                 "QToolTip { background: %5; color: %6; border: none; padding: 4px 8px; }")
                 .arg(css(c.surface), css(c.bodyLarge), css(c.divider),
                      css(QColor(c.primary.red(), c.primary.green(), c.primary.blue(), 30)),
                      css(c.tooltipBackground), css(c.tooltipText));
    return sheet;
}

}  // namespace

// Gives other files the same notation the application's style sheet uses, since css() is visible
// only in this one.
QString cssColor(const QColor& colour) {
    return css(colour);
}

// Each entry pairs a name with a pointer to member, so a caller reads the colour from any look as
// colors.*entry.second. The macro makes both halves from one word, so a name cannot point at
// another field. The table is not derived from the struct: a new colour has to be added here by
// hand.
const QList<std::pair<const char*, QColor ThemeColors::*>>& namedThemeColours() {
#define SOLVANTA_COLOUR(name) \
    { #name, &ThemeColors::name }
    static const QList<std::pair<const char*, QColor ThemeColors::*>> table = {
        SOLVANTA_COLOUR(primary),
        SOLVANTA_COLOUR(onPrimary),
        SOLVANTA_COLOUR(pageBackground),
        SOLVANTA_COLOUR(surface),
        SOLVANTA_COLOUR(onSurface),
        SOLVANTA_COLOUR(title),
        SOLVANTA_COLOUR(bodyLarge),
        SOLVANTA_COLOUR(bodyMedium),
        SOLVANTA_COLOUR(icon),
        SOLVANTA_COLOUR(appBar),
        SOLVANTA_COLOUR(appBarIcon),
        SOLVANTA_COLOUR(appBarTitle),
        SOLVANTA_COLOUR(inputFill),
        SOLVANTA_COLOUR(inputHint),
        SOLVANTA_COLOUR(inputBorder),
        SOLVANTA_COLOUR(inputFocused),
        SOLVANTA_COLOUR(inputError),
        SOLVANTA_COLOUR(outlinedButtonBorder),
        SOLVANTA_COLOUR(textButton),
        SOLVANTA_COLOUR(checkboxEdge),
        SOLVANTA_COLOUR(scrollbar),
        SOLVANTA_COLOUR(tableHeading),
        SOLVANTA_COLOUR(tableFrame),
        SOLVANTA_COLOUR(tableCellText),
        SOLVANTA_COLOUR(sheetBackground),
        SOLVANTA_COLOUR(sheetBarrier),
        SOLVANTA_COLOUR(sheetEdge),
        SOLVANTA_COLOUR(dialogBackground),
        SOLVANTA_COLOUR(dialogEdge),
        SOLVANTA_COLOUR(divider),
        SOLVANTA_COLOUR(danger),
        SOLVANTA_COLOUR(success),
        SOLVANTA_COLOUR(warning),
        SOLVANTA_COLOUR(shellBorder),
        SOLVANTA_COLOUR(mutedIcon),
        SOLVANTA_COLOUR(disabledText),
        SOLVANTA_COLOUR(tooltipBackground),
        SOLVANTA_COLOUR(tooltipText),
        SOLVANTA_COLOUR(onlineChip),
        SOLVANTA_COLOUR(onlineChipText),
        SOLVANTA_COLOUR(onlineDot),
        SOLVANTA_COLOUR(pendingChip),
        SOLVANTA_COLOUR(pendingChipText),
        SOLVANTA_COLOUR(pendingDot),
        SOLVANTA_COLOUR(switchPill),
        SOLVANTA_COLOUR(switchPillEdge),
        SOLVANTA_COLOUR(sunIcon),
        SOLVANTA_COLOUR(moonIcon),
        SOLVANTA_COLOUR(messageSuccess),
        SOLVANTA_COLOUR(messageError),
        SOLVANTA_COLOUR(messageInfo),
        SOLVANTA_COLOUR(glassEdge),
        SOLVANTA_COLOUR(dialogBarrier),
        SOLVANTA_COLOUR(dialogDimming),
        SOLVANTA_COLOUR(cardShadow),
        SOLVANTA_COLOUR(lotteryFrom),
        SOLVANTA_COLOUR(lotteryTo),
        SOLVANTA_COLOUR(lotteryApply),
        SOLVANTA_COLOUR(lotteryCancel),
        SOLVANTA_COLOUR(imageViewerBackground),
        SOLVANTA_COLOUR(productBadgeFrom),
        SOLVANTA_COLOUR(productBadgeTo),
        SOLVANTA_COLOUR(onImage),
        SOLVANTA_COLOUR(lightOption),
        SOLVANTA_COLOUR(darkOption),
        SOLVANTA_COLOUR(systemOption),
        SOLVANTA_COLOUR(qrModules),
        SOLVANTA_COLOUR(qrCard),
        SOLVANTA_COLOUR(supportCard),
    };
#undef SOLVANTA_COLOUR
    return table;
}

// The order is fixed by the comment below, and callers get a reference to one list built at the
// first call.
const QList<QColor>& materialFamilyColours() {
    // red, pink, purple, deep purple, indigo, blue, light blue, cyan, teal, green, light green,
    // lime, yellow, amber, orange, deep orange, brown, blue grey
    static const QList<QColor> colours = {
        argb(0xFFF44336), argb(0xFFE91E63), argb(0xFF9C27B0), argb(0xFF673AB7), argb(0xFF3F51B5),
        argb(0xFF2196F3), argb(0xFF03A9F4), argb(0xFF00BCD4), argb(0xFF009688), argb(0xFF4CAF50),
        argb(0xFF8BC34A), argb(0xFFCDDC39), argb(0xFFFFEB3B), argb(0xFFFFC107), argb(0xFFFF9800),
        argb(0xFFFF5722), argb(0xFF795548), argb(0xFF607D8B),
    };
    return colours;
}

// The list is built once and shared by reference; each pair holds the first and second end of a
// gradient.
const QList<std::pair<QColor, QColor>>& onboardingGradients() {
    static const QList<std::pair<QColor, QColor>> gradients = {
        {argb(0xFF3D2C8D), argb(0xFF7B61FF)},
        {argb(0xFF0F4C5C), argb(0xFF2A9D8F)},
        {argb(0xFF5F0F40), argb(0xFFE36414)},
        {argb(0xFF1B263B), argb(0xFF415A77)},
    };
    return gradients;
}

// An unlisted number is not an error: 500 itself, and also 550 or 0, falls through to the default
// 0xFF7B61FF. It reads no look, which lets the colour builders call it while a look is still being
// built.
QColor violetShade(int shade) {
    switch (shade) {
        case 50:
            return argb(0xFFEFECFF);
        case 100:
            return argb(0xFFD7D0FF);
        case 200:
            return argb(0xFFBDB0FF);
        case 300:
            return argb(0xFFA390FF);
        case 400:
            return argb(0xFF8F79FF);
        case 600:
            return argb(0xFF7359FF);
        case 700:
            return argb(0xFF684FFF);
        case 800:
            return argb(0xFF5E45FF);
        case 900:
            return argb(0xFF6C56DD);
        default:
            return argb(0xFF7B61FF);
    }
}

// The colours come first because the palette and the style sheet are computed from them. Both are
// fixed from then on: changing a colour in a finished look would not reach them.
AppTheme AppTheme::build(bool dark) {
    AppTheme theme;
    theme.colors = dark ? darkColors() : lightColors();
    theme.palette = paletteFor(theme.colors);
    theme.styleSheet = styleSheetFor(theme.colors);
    theme.font = AppFonts::textFont(14);
    return theme;
}

// Built at the first call and kept until the process ends, so its address stays valid for
// g_current. The dark look is built the same way, and only when it is first asked for.
const AppTheme& AppTheme::lightTheme() {
    static const AppTheme theme = build(false);
    return theme;
}

const AppTheme& AppTheme::darkTheme() {
    static const AppTheme theme = build(true);
    return theme;
}

// Before any apply() this falls back to the light look, building it if needed, so callers always
// get a complete look.
const AppTheme& AppTheme::current() {
    return g_current ? *g_current : lightTheme();
}

// A value fixed by a test wins over the platform. Otherwise Windows is asked through its registry
// and other systems through the captured palette, afresh at each call.
bool AppTheme::systemPrefersDark() {
    if (g_systemDarkOverride >= 0) {
        return g_systemDarkOverride == 1;
    }
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    // The registry value says whether applications use the light look, so 0 means dark. When it is
    // missing the default 1 applies and the answer is light.
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
#else
    // Qt 6.4 has no colour-scheme hint: judge by the platform's own palette, kept from before
    // the first look was installed.
    capturePlatformPalette();
    // Lightness runs from 0 to 255: a window of 0xEFEFEF has 239 and counts as light, one of
    // 0x12131A has 22 and counts as dark. With no palette captured the answer is light.
    return g_platformPalette && g_platformPalette->color(QPalette::Window).lightness() < 128;
#endif
}

// Only stores the answer; the look changes at the next apply() with the system mode. Any value
// from 0 up other than 1 counts as light.
void AppTheme::setSystemPrefersDarkForTesting(int dark) {
    g_systemDarkOverride = dark;
}

// Each mode except Dark and System ends in the light look. System is resolved at the moment of the
// call, so a later change in the operating system is picked up by the next call.
void AppTheme::apply(ThemeMode mode) {
    bool dark = mode == ThemeMode::Dark;
    if (mode == ThemeMode::System) {
        dark = systemPrefersDark();
    }
    apply(dark ? darkTheme() : lightTheme());
}

// Keeps the address of the look, so pass one that lives on, such as lightTheme() or darkTheme(),
// never a temporary. The pointer is set before the application is looked up: without a
// QApplication, current() still answers with this look, but nothing is installed and no callback
// runs.
void AppTheme::apply(const AppTheme& theme) {
    g_current = &theme;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        return;
    }
    // The style is installed at the first call that finds an application; later looks change only
    // font, palette and sheet. The flag is set before the attempt, so a missing Fusion style is
    // not tried again.
    static bool styled = false;
    if (!styled) {
        styled = true;
        // Has to come before setPalette() below, which replaces the palette that is being saved.
        capturePlatformPalette();
        // Fusion draws from the palette alike on every platform, so both looks hold everywhere;
        // check boxes are drawn from the look itself.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            // The application takes ownership of the style it is given, so nothing is deleted
            // here.
            QApplication::setStyle(new CheckBoxStyle(fusion));
        }
    }
    // Font, palette and sheet go in before the callbacks run, so a restyle that reads them from
    // the application already finds the new look.
    QApplication::setFont(theme.font);
    QApplication::setPalette(theme.palette);
    app->setStyleSheet(theme.styleSheet);

    // A restyle may build widgets that register in turn: run a snapshot, then drop the owners
    // that are gone.
    const std::vector<Restyler> snapshot = restylers();
    // A widget registered during this loop is not in the snapshot and needs no call: whenApplied()
    // has already styled it with the new look, since g_current was set at the top.
    for (const Restyler& r : snapshot) {
        // Checked right before each call, because an earlier restyle may have destroyed the owner
        // of a later entry.
        if (r.owner) {
            r.restyle(theme.colors);
        }
    }
    std::erase_if(restylers(), [](const Restyler& r) { return r.owner.isNull(); });
}

// A null owner or an empty function is ignored without a call. Entries are not compared, so
// registering twice for one owner runs both functions at every apply(), in the order they were
// registered.
void AppTheme::whenApplied(QObject* owner, std::function<void(const ThemeColors&)> restyle) {
    if (!owner || !restyle) {
        return;
    }
    // Runs before the entry is stored and while the list is not being walked, so the function may
    // itself build widgets that register.
    restyle(current().colors);
    // Clearing at each registration keeps the list from growing with short-lived widgets when the
    // look is rarely switched.
    std::erase_if(restylers(), [](const Restyler& r) { return r.owner.isNull(); });
    restylers().push_back({owner, std::move(restyle)});
}

// Applies at once, then listens; a null provider changes nothing. Call it once per provider, since
// a second call adds a second connection and each change would then be applied twice.
void AppTheme::follow(ThemeProvider* provider) {
    if (!provider) {
        return;
    }
    apply(provider->themeMode());
    // The provider is both sender and context, so the connection ends with it and the captured
    // pointer is never used after its death.
    QObject::connect(provider, &ThemeProvider::changed, provider,
                     [provider] { apply(provider->themeMode()); });
}
