#include "theme/app_theme.h"

#include "providers/theme_provider.h"
#include "theme/app_fonts.h"

#include <QApplication>
#include <QSettings>
#include <QStyle>
#include <QStyleFactory>

namespace {

QColor argb(quint32 value) {
    return QColor::fromRgba(value);
}

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

const AppTheme* g_current = nullptr;
// -1: ask the system; 0 or 1: fixed by a test.
int g_systemDarkOverride = -1;
// The palette the platform gave before any look was installed: how "system" is judged off Windows.
QPalette* g_platformPalette = nullptr;

void capturePlatformPalette() {
    if (!g_platformPalette && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        g_platformPalette = new QPalette(QGuiApplication::palette());
    }
}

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
    c.inputHint = argb(0xFFB8B5C3);
    c.inputBorder = QColor(0, 0, 0, 0);
    c.inputFocused = argb(0xFF7B61FF);
    c.inputError = argb(0xFFEA5B5B);
    c.outlinedButtonBorder = argb(0xFFE8E8E9);
    c.textButton = argb(0xFF7B61FF);
    c.checkboxEdge = argb(0xFFA2A2A5);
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
    c.divider = QColor(0x16, 0x16, 0x1E, 26);
    c.danger = argb(0xFFE53935);
    c.success = argb(0xFF2E7D32);
    c.warning = argb(0xFFEF6C00);
    return c;
}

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
    c.sheetBarrier = argb(0xB3000000);
    c.sheetEdge = argb(0xFF383B54);
    c.sheetEdgeWidth = 1.5;
    c.dialogBackground = argb(0xFF1E1F2B);
    c.dialogEdge = argb(0xFF383B54);
    c.dialogEdgeWidth = 1.5;
    c.divider = QColor(0xF3, 0xF4, 0xF8, 26);
    c.danger = argb(0xFFFF6B6B);
    c.success = argb(0xFF66BB6A);
    c.warning = argb(0xFFFFA726);
    return c;
}

QPalette paletteFor(const ThemeColors& c) {
    QPalette p;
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
    p.setColor(QPalette::ToolTipBase, c.dark ? QColor(0xF3, 0xF4, 0xF8) : QColor(0x16, 0x16, 0x1E));
    p.setColor(QPalette::ToolTipText, c.dark ? QColor(0x16, 0x16, 0x1E) : QColor(Qt::white));
    p.setColor(QPalette::Light, c.dark ? c.inputFill.lighter(130) : QColor(Qt::white));
    p.setColor(QPalette::Midlight, c.dark ? c.inputFill : QColor(0xEE, 0xEE, 0xF2));
    p.setColor(QPalette::Mid, c.dark ? c.tableFrame : QColor(0xD0, 0xD0, 0xD8));
    p.setColor(QPalette::Dark, c.dark ? QColor(0x0C, 0x0D, 0x12) : QColor(0xA2, 0xA2, 0xA5));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0, c.dark ? 160 : 60));
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, disabledText);
    }
    return p;
}

// The style sheet pieces of one look. Widgets opt into the other button forms with the dynamic
// property "variant" ("outlined" or "text"); a field shows its error border with "error" = true.
QString styleSheetFor(const ThemeColors& c) {
    const QString primary = css(c.primary);
    QString sheet;
    sheet += QStringLiteral(
                 "QPushButton { background: %1; color: %2; border: none; border-radius: 12px;"
                 " padding: 16px; min-height: 32px; }"
                 "QPushButton:hover { background: %3; }"
                 "QPushButton:pressed { background: %4; }"
                 "QPushButton:disabled { background: %5; color: %6; }")
                 .arg(css(argb(0xFF7B61FF)), css(Qt::white), css(violetShade(600)),
                      css(violetShade(800)), css(c.dark ? argb(0xFF2E3044) : argb(0xFFE8E8E9)),
                      css(c.bodyMedium));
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
    sheet +=
        QStringLiteral(
            "QTableView { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
            " gridline-color: %3; font-size: 12px; font-weight: 500; }"
            "QHeaderView::section { background: %4; color: %2; border: none;"
            " padding: 6px 12px; font-weight: 600; }")
            .arg(css(c.surface), css(c.tableCellText), css(c.tableFrame), css(c.tableHeading));
    sheet += QStringLiteral(
                 "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: 12px;"
                 " padding: 6px; }"
                 "QMenu::item { padding: 8px 16px; border-radius: 8px; }"
                 "QMenu::item:selected { background: %4; }"
                 "QMenu::separator { height: 1px; background: %3; margin: 4px 8px; }"
                 "QToolTip { background: %5; color: %6; border: none; padding: 4px 8px; }")
                 .arg(css(c.surface), css(c.bodyLarge), css(c.divider),
                      css(QColor(c.primary.red(), c.primary.green(), c.primary.blue(), 30)),
                      css(c.dark ? QColor(0xF3, 0xF4, 0xF8) : QColor(0x16, 0x16, 0x1E)),
                      css(c.dark ? QColor(0x16, 0x16, 0x1E) : QColor(Qt::white)));
    return sheet;
}

}  // namespace

QString cssColor(const QColor& colour) {
    return css(colour);
}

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

AppTheme AppTheme::build(bool dark) {
    AppTheme theme;
    theme.colors = dark ? darkColors() : lightColors();
    theme.palette = paletteFor(theme.colors);
    theme.styleSheet = styleSheetFor(theme.colors);
    theme.font = AppFonts::textFont(14);
    return theme;
}

const AppTheme& AppTheme::lightTheme() {
    static const AppTheme theme = build(false);
    return theme;
}

const AppTheme& AppTheme::darkTheme() {
    static const AppTheme theme = build(true);
    return theme;
}

const AppTheme& AppTheme::current() {
    return g_current ? *g_current : lightTheme();
}

bool AppTheme::systemPrefersDark() {
    if (g_systemDarkOverride >= 0) {
        return g_systemDarkOverride == 1;
    }
#ifdef Q_OS_WIN
    const QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    return personalize.value(QStringLiteral("AppsUseLightTheme"), 1).toInt() == 0;
#else
    // Qt 6.4 has no colour-scheme hint: judge by the platform's own palette, kept from before
    // the first look was installed.
    capturePlatformPalette();
    return g_platformPalette && g_platformPalette->color(QPalette::Window).lightness() < 128;
#endif
}

void AppTheme::setSystemPrefersDarkForTesting(int dark) {
    g_systemDarkOverride = dark;
}

void AppTheme::apply(ThemeMode mode) {
    bool dark = mode == ThemeMode::dark;
    if (mode == ThemeMode::system) {
        dark = systemPrefersDark();
    }
    apply(dark ? darkTheme() : lightTheme());
}

void AppTheme::apply(const AppTheme& theme) {
    g_current = &theme;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app) {
        return;
    }
    static bool styled = false;
    if (!styled) {
        styled = true;
        capturePlatformPalette();
        // Fusion draws from the palette alike on every platform, so both looks hold everywhere.
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
            QApplication::setStyle(fusion);
        }
    }
    QApplication::setFont(theme.font);
    QApplication::setPalette(theme.palette);
    app->setStyleSheet(theme.styleSheet);
}

void AppTheme::follow(ThemeProvider* provider) {
    if (!provider) {
        return;
    }
    apply(provider->themeMode());
    QObject::connect(provider, &ThemeProvider::changed, provider,
                     [provider] { apply(provider->themeMode()); });
}
