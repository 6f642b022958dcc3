#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

// The wobbling help icon: a click opens the help page or video at `url` in the system's handler.
class HelpIconWidget : public QWidget {
    Q_OBJECT
public:
    HelpIconWidget(const QString& url, const QString& title, QWidget* parent = nullptr);

    QString url() const { return _url; }
    QString title() const { return _title; }
    qreal angle() const { return _angle; }
    QSize sizeHint() const override { return {32, 32}; }

    // How addresses are opened; QDesktopServices by default. Returns false on failure.
    using UrlOpener = std::function<bool(const QString& url)>;
    static void setUrlOpener(UrlOpener opener);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void _openUrl();
    void _advance();
    void _planSteps();
    void _scheduleCapture();
    void _captureBackground();
    void _forgetFrames();

    QString _url;
    QString _title;
    QTimer* _controller;  // one step of the wobble per tick, only while shown
    // The wobble in even steps of angle: step i shows the angle of _angles[i] for _waits[i] ms
    // (one whole swing there and back), so each frame moves the glyph by the same visible amount.
    QList<qreal> _angles;
    QList<int> _waits;
    int _plannedSide = -1;
    qsizetype _step = 0;
    QPixmap _background;     // what lies behind the icon, painted under each frame
    QPixmap _icon;           // the glyph in the look's colour, drawn again on a new look
    QList<QPixmap> _frames;  // background and turned glyph, per step, once taken
    int _iconSide = 0;
    bool _capturing = false;
    bool _capturePending = false;
    qreal _angle = 0;
};
