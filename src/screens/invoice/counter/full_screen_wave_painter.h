#pragma once

#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

// A wave band that sweeps once from the top of a region to its bottom in 650 ms (eased out):
// under the band the region shows blurred and faintly tinted, its wavy edges drawn with soft
// lines. It takes no input and deletes itself when done.
class FullScreenWavePainter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDurationMs = 650;
    static constexpr int kBandHeight = 150;

    // Plays over `region` (in the parent's coordinates) of `parent`.
    static FullScreenWavePainter* play(QWidget* parent, const QRect& region);

    double progress() const { return _t; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FullScreenWavePainter(QWidget* parent, const QRect& region);

    QVariantAnimation _waveAnimationController;
    QPixmap _blurred;
    double _t = 0;
};
