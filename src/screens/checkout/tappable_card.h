#pragma once

#include <QColor>
#include <QFrame>

// A rounded box painted with a fill and a border: cheaper than a style sheet where a page holds
// hundreds of them.
class RoundedBox : public QFrame {
    Q_OBJECT
public:
    explicit RoundedBox(QWidget* parent = nullptr);
    void setColours(const QColor& fill, const QColor& border, qreal borderWidth = 1,
                    qreal radius = 16);

protected:
    void paintEvent(QPaintEvent* event) override;
    qreal radius() const { return _radius; }

private:
    QColor _fill;
    QColor _border;
    qreal _borderWidth = 1;
    qreal _radius = 16;
};

// A card that is one tappable surface: tinted with its accent under the pointer, `tapped` on a
// left click.
class TappableCard : public RoundedBox {
    Q_OBJECT
public:
    explicit TappableCard(const QColor& accent, QWidget* parent = nullptr);

signals:
    void tapped();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _accent;
    bool _hovered = false;
};
