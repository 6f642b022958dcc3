#pragma once

#include <QString>
#include <QWidget>

class QLabel;

// A floating bar at the bottom of the window: the text right-aligned, right to left, with a red
// close cross; it leaves by itself after 4 seconds. A newer bar replaces an older one.
class BottomMessageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSeconds = 4;

    // Shows the bar in the window of `context`; nullptr when there is no window.
    static BottomMessageBar* show(QWidget* context, const QString& text);
    // The bar shown in the window of `context`, or nullptr.
    static BottomMessageBar* current(QWidget* context);

    QString text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BottomMessageBar(QWidget* window, const QString& text);
    void _place();

    QLabel* _label = nullptr;
};
