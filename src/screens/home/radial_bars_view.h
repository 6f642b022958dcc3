#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

// Concentric rings, one per value, each over a full faint track whose whole circle stands for
// `maximum`; the bars have rounded ends and start at the top, running clockwise. A caption and a
// figure stand in the centre. Qt Charts has no radial bar, so the home charts card paints these.
class RadialBarsView : public QWidget {
    Q_OBJECT
public:
    struct Ring {
        double value = 0;
        QColor color;
    };

    explicit RadialBarsView(QWidget* parent = nullptr);

    // The rings from the outside in.
    void setRings(const QList<Ring>& rings, double maximum);
    void setCentre(const QString& caption, const QString& figure, const QColor& figureColor);

    const QList<Ring>& rings() const { return _rings; }
    double maximum() const { return _maximum; }
    QString centreFigure() const { return _figure; }
    // The sweep of a ring in degrees (0..360).
    static double sweepOf(double value, double maximum);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<Ring> _rings;
    double _maximum = 1;
    QString _caption;
    QString _figure;
    QColor _figureColor;
};
