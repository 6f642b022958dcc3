#pragma once

#include <QColor>
#include <QFrame>

// A card that is one tappable surface: tinted with its accent under the pointer, `tapped` on a
// left click. Its border is drawn by the owner's style sheet.
class TappableCard : public QFrame {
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
