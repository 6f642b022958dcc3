#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class BusyIndicator;

// The round logo with its camera badge; a click changes the logo.
class LogoFrame : public QWidget {
public:
    static constexpr int kLogoSide = 112;

    explicit LogoFrame(QWidget* parent);

    std::function<void()> onClick;

    // The picked file (drawn from the file), else the packaged logo when `serverPath` is empty,
    // else the server's picture.
    void showPicture(const QString& pickedFile, const QString& serverPath);
    void setBusy(bool busy);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF badgeRect() const;

    QImage _image;
    QString _url;
    bool _failed = false;
    BusyIndicator* _busy = nullptr;
};
