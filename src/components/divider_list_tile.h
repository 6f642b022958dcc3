#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// A menu row: leading view, title view, a left-pointing arrow at the end; optionally followed by
// a thin divider. A click runs the callback.
class DividerListTile : public QWidget {
    Q_OBJECT
public:
    DividerListTile(QWidget* leading, QWidget* title, std::function<void()> onTap, bool showDivider,
                    QWidget* parent = nullptr);

    bool showsDivider() const { return _showDivider; }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::function<void()> _onTap;
    bool _showDivider;
    bool _hover = false;
    class QLabel* _arrow;
    QRgb _arrowColour = 0;
};
