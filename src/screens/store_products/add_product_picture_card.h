#pragma once

#include "screens/store_products/tap_frame.h"

#include <QString>

#include <functional>

class QLabel;
class QStackedWidget;

// The add-product form's picture card: a tap opens the form's picture choice; at its end a
// chevron, the picked file's rounded thumbnail or the catalogue's picture, each picture with a
// close badge that drops it. The form keeps which picture it holds and shows it here.
class AddProductPictureCard : public TapFrame {
public:
    static constexpr int kThumbnailSize = 56;

    AddProductPictureCard(std::function<void()> onTap, std::function<void()> dropPicked,
                          std::function<void()> dropMain, QWidget* parent);
    // The small sheet that offers the gallery and the camera; the pick runs once it has closed.
    static void openChoice(QWidget* context, std::function<void()> gallery,
                           std::function<void()> camera);
    QLabel* subtitle() const { return _subtitle; }
    // Shows the catalogue's picture when there is one, else the picked file (its thumbnail read
    // on a worker), else the chevron.
    void showPicture(const QString& pickedFile, bool hasMainImage, const QString& mainImageAddress);

private:
    std::function<void()> _dropMain;
    QLabel* _subtitle = nullptr;
    QStackedWidget* _end = nullptr;
    QLabel* _thumbnail = nullptr;
    QWidget* _mainHolder = nullptr;
    QString _shownFile;
};
