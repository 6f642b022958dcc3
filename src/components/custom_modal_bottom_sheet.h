#pragma once

#include <QPointer>
#include <QSizeF>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

// Options of customModalBottomSheet: a fixed height and/or width in logical pixels, else the
// size rules below; and whether a click outside, a downward drag or Escape closes the sheet.
struct BottomSheetOptions {
    std::optional<qreal> height;
    std::optional<qreal> width;
    bool isDismissible = true;
};

// The sheet's size for a window of the given size: wide windows (> 600) get 0.9 of the height,
// others 0.85; the width is the window's, 0.88 of it beyond 900 and 1150 beyond 1300. Given
// values win. Neither side exceeds the window.
QSizeF bottomSheetSize(const QSizeF& window, std::optional<qreal> width = std::nullopt,
                       std::optional<qreal> height = std::nullopt);

// Called once when the sheet closes: with the value the sheet's screen closed with, or an
// invalid QVariant when the user closed it from outside.
using BottomSheetCompletion = std::function<void(const QVariant& result)>;

// A modal sheet at the bottom of the window, above a dimmed barrier that covers the window.
// It owns the view it shows; input to the widgets beneath is blocked while it is open.
class CustomModalBottomSheet : public QWidget {
    Q_OBJECT
public:
    CustomModalBottomSheet(QWidget* window, QWidget* view, const BottomSheetOptions& options,
                           BottomSheetCompletion completion);
    ~CustomModalBottomSheet() override;

    QWidget* view() const { return _view; }
    QWidget* panel() const { return _panel; }
    bool isDismissible() const { return _options.isDismissible; }

    // Closes the sheet with a value (an invalid QVariant means "no result"). The completion
    // runs once; later calls do nothing.
    void closeWith(const QVariant& result = QVariant());

    // The sheet that holds `widget`, or nullptr.
    static CustomModalBottomSheet* enclosing(QWidget* widget);
    // Closes the sheet that holds `widget` with the value; false when it is in no sheet.
    static bool closeEnclosing(QWidget* widget, const QVariant& result = QVariant());
    // The sheets open in a window, oldest first.
    static QList<CustomModalBottomSheet*> openSheets(QWidget* window);

signals:
    void closed(const QVariant& result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _layout();

    QPointer<QWidget> _window;
    QWidget* _panel = nullptr;
    QWidget* _view = nullptr;
    BottomSheetOptions _options;
    BottomSheetCompletion _completion;
    QPointer<QWidget> _previousFocus;
    bool _done = false;
};

// Opens `view` as a modal bottom sheet in the window of `context`. The completion gets the
// value the view closes with (CustomModalBottomSheet::closeEnclosing(view, value)), or an
// invalid QVariant when the user closed the sheet from outside. Returns the sheet, or nullptr
// (after calling the completion with nothing) when there is no window.
CustomModalBottomSheet* customModalBottomSheet(QWidget* context, QWidget* view,
                                               BottomSheetCompletion completion = {},
                                               const BottomSheetOptions& options = {});
