#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Runs `restyle` once after each switch between the light and the dark look, when the switch has
// finished: for screens that set colours of the look by hand (style sheets, palettes, icons).
class LookFollower : public QObject {
    Q_OBJECT
public:
    LookFollower(QWidget* screen, std::function<void()> restyle);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> _restyle;
    bool _dark;
    bool _pending = false;
};
