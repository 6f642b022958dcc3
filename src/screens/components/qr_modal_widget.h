#pragma once

#include "platform/print_service.h"
#include "util/qr_code.h"

#include <QColor>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;

// What the store QR sheet needs from the rest of the program; defaultQrModalPorts() wires the
// system clipboard and the registered printing service. Its messages are the usual cards.
struct QrModalPorts {
    // Puts the text on the clipboard; false when the clipboard did not take it.
    std::function<bool(const QString& text)> copyText;
    std::function<PrintService&()> printService;
};

QrModalPorts defaultQrModalPorts();

// The store's public link as a QR code that customers scan to see its products: the link can be
// copied, and the code exported as a one-page A4 PDF. Keeps no state of its own.
class QRModalWidget : public QWidget {
    Q_OBJECT
public:
    explicit QRModalWidget(QWidget* parent = nullptr);
    explicit QRModalWidget(QrModalPorts ports, QWidget* parent = nullptr);

    // The server base address + "apis/store/" + the signed-in account's id.
    static QString storeLink();
    // Teal dots on a transparent ground, on screen and on paper.
    static QColor codeColour();
    static constexpr int kScreenSide = 220;
    static constexpr int kImageSide = 200;

    // The one A4 page (2 cm margins) holding the image centred in a 500 x 500 pt box.
    static PrintDocument pageDocument(const QImage& image);

    // Copies the link (a tap on the link box).
    void copyLink();
    // Paints the code into a PNG, lays it on an A4 page and shares the PDF as "qr_code.pdf".
    void generatePDF();

private:
    QrModalPorts _ports;
    QString _link;
    qrcode::QrMatrix _matrix;
};

// The code painted in its square.
class QrCodeView : public QWidget {
    Q_OBJECT
public:
    QrCodeView(qrcode::QrMatrix matrix, const QColor& colour, QWidget* parent = nullptr);
    const qrcode::QrMatrix& matrix() const { return _matrix; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qrcode::QrMatrix _matrix;
    QColor _colour;
};
