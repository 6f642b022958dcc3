#pragma once

#include <QString>
#include <QWidget>

class NetworkImageWithLoader;

// A product's thumbnail, 100 x 60 covering its box. An address that is only the image host's
// base (scheme and host, nothing after) means "no image": the text "تصویری یافت نشد".
class ImageWidget : public QWidget {
    Q_OBJECT
public:
    explicit ImageWidget(const QString& imageUrl, QWidget* parent = nullptr);

    bool showsNoImageText() const { return _noImage; }
    QSize sizeHint() const override { return {100, 60}; }

    // The product-image host's base address: a deployment setting (SOLVANTA_IMAGE_HOST, else the
    // scheme and host of SOLVANTA_SITE_API); tests set it here.
    static void setImageHostBase(const QString& base);
    static QString imageHostBase();
    // True when `url` is the bare base address (a trailing "/" allowed).
    static bool isBareHostAddress(const QString& url);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool _noImage = false;
    NetworkImageWithLoader* _image = nullptr;
};
