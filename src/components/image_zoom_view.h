#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

// A full-window page on black: the image fitted whole, centred, panned by dragging and zoomed by
// the wheel (1x to 2.5x), with a close button near the top-left corner.
class ImageZoomView : public QWidget {
    Q_OBJECT
public:
    explicit ImageZoomView(const QString& imageUrl, QWidget* parent = nullptr);

    // Shows the view over the whole window of `context`; it deletes itself when closed.
    static ImageZoomView* open(QWidget* context, const QString& imageUrl);

    qreal scale() const { return _scale; }

signals:
    void closed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void _clampOffset();

    QString _url;
    QImage _image;
    bool _failed = false;
    qreal _scale = 1.0;
    QPointF _offset;
    QPointF _dragStart;
    class QToolButton* _close;
};
