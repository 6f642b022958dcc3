#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QVariantAnimation;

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

private:
    void _openUrl();

    QString _url;
    QString _title;
    QVariantAnimation* _controller;  // 500 ms forth and back, -0.4 .. +0.4 rad
    qreal _angle = 0;
};
