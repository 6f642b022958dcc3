#pragma once

#include <QStackedWidget>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

class BusyButton;
class QComboBox;
class QFrame;
class QPushButton;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;
class QWidget;
class SuggestionList;
struct ThemeColors;

// The pieces the add-product form and the edit-product sheet are both built from, so the two
// look and behave alike: cards with titles, framed one-line fields with an icon and a caption,
// the field highlight that follows the focus, and the style sheet that dresses them.
namespace productform {

QToolButton* iconButton(const QString& icon, const QString& tip, QWidget* parent);
QLabel* iconLabel(const QString& icon, int size, QWidget* parent, bool accent = false);
QFrame* card(QWidget* parent);
QLabel* cardTitle(const QString& text, QWidget* parent);
// The field inside a frame with its icon, under its caption (none when `label` is empty), with
// an optional widget at its end. Returns the holder to put in a layout.
QWidget* cleanField(QLineEdit* field, const QString& icon, const QString& label,
                    QWidget* end = nullptr);
// The category box under `field`: as the user types it filters `categories()` into `*filtered`
// and lists `*shown` (both owned by the form, which may read them); a picked row goes into the
// field.
SuggestionList* categorySuggestions(QLineEdit* field, std::function<QVariantList()> categories,
                                    QStringList* filtered, QStringList* shown);
// The online flag of the connection state of `context`'s window at this moment.
bool windowIsOnline(QWidget* context);
// The number entries of the forms: a barcode (digits only, kMostBarcodeDigits at most); or money,
// digits grouped in threes by "," within the largest amount.
inline constexpr int kMostBarcodeDigits = 32;
void keepDigitsInput(QLineEdit* field);
void keepMoneyInput(QLineEdit* field);
// Sets a money field's text (grouped) as if typed.
void setMoneyText(QLineEdit* field, const QString& text);
// Draws the focused field of `root` highlighted (frame, caption and icon in the accent colour).
void highlightFocused(QWidget* root);
// A sheet's top bar: a back arrow that runs `onBack`, the title and, when not empty, a one-line
// subtitle cut with an ellipsis.
QWidget* sheetHeader(const QString& title, const QString& subtitle, std::function<void()> onBack,
                     QWidget* parent);
// The frame of a form sheet: `sheet`'s own column (`outer`) holds a scroll area ("formScroll")
// over the body ("formBody"); the form puts its cards in `column` and its submit bar in `outer`
// below the scroll.
struct FormFrame {
    QVBoxLayout* outer = nullptr;
    QWidget* body = nullptr;
    QVBoxLayout* column = nullptr;
};
FormFrame formFrame(QWidget* sheet);
// The sale unit's box under its caption ("واحد فروش"). Returns the holder to put in a layout.
QWidget* unitField(QComboBox* box, QWidget* parent);
// The style sheet of a form built from these pieces ("formBody", "formCard", "headerCard",
// "fieldBox", "submitBar", ...).
QString styleSheet(const ThemeColors& colours);

// The frame of the stock sheets: the header, then a card whose layout (`fields`) starts with the
// amount field (whole digits, its icon and caption). The sheet adds its own lines to `fields`
// and anything below the card to `column`.
struct StockSheetFrame {
    QVBoxLayout* column = nullptr;
    QFrame* box = nullptr;
    QVBoxLayout* fields = nullptr;
    QLineEdit* amount = nullptr;
    QObject* focusWatcher = nullptr;  // highlights the focused field of the sheet
};
StockSheetFrame stockSheetFrame(QWidget* sheet, const QString& title, const QString& name,
                                std::function<void()> onBack, const QString& amountHint,
                                const QString& amountIcon, const QString& amountCaption);
// Ends a stock sheet once its fields are made: the submit button at the bottom, the theme's
// style, the fields right-aligned with the focused one highlighted, the caret in the amount.
BusyButton* finishStockSheet(QWidget* sheet, const StockSheetFrame& frame,
                             const QString& submitLabel);

}  // namespace productform

// A button that shows a loading animation in place of its label, and takes no taps, while busy.
class BusyButton : public QStackedWidget {
public:
    BusyButton(const QString& label, QWidget* parent);
    QPushButton* button() const { return _button; }
    void setBusy(bool busy) { setCurrentIndex(busy ? 1 : 0); }
    bool isBusy() const { return currentIndex() == 1; }

private:
    QPushButton* _button = nullptr;
};
