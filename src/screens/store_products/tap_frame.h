#pragma once

#include <QFrame>

#include <functional>

// A frame that reports taps on itself (the picture card, a catalogue row, the close badges).
class TapFrame : public QFrame {
public:
    TapFrame(std::function<void()> onTap, QWidget* parent);

protected:
    // The press is taken here, so it never reaches a sheet's dimmed edge beneath (which would
    // close the sheet) when the frame floats outside the sheet's panel.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onTap;
};
