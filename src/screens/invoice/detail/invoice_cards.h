#pragma once

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QString>

class ConnectingState;
class NetworkImageWithLoader;
class SafeBackgroundService;

// What the invoice screens use around them; anything left empty takes the process-wide one.
struct InvoiceScreenServices {
    SafeBackgroundService* bus = nullptr;
    ConnectingState* connection = nullptr;  // none: the link counts as down

    // The same with every empty one filled in from the process.
    InvoiceScreenServices resolved() const;
    SafeBackgroundService& busOrShared() const;
    bool online() const;
};

// The font a step larger or smaller (in points; the application's font may be set in pixels).
QFont resizedFont(QFont font, qreal pointDelta);

// A label in the screen's font, `pointDelta` points larger (or smaller), bold when asked.
QLabel* invoiceLabel(const QString& text, QWidget* parent, qreal pointDelta = 0, bool bold = false);

// The rounded card the invoice screens group their parts in; follows the look.
QFrame* invoiceCard(QWidget* parent);
// A small rounded label ("نوبت: 7"); `tone` is "accent", "danger", "success" or "muted".
QLabel* invoiceChip(const QString& text, const QString& tone, QWidget* parent);

// A small round dot ("accent", "danger", "success").
QLabel* invoiceDot(const QString& tone, QWidget* parent);
// A thin horizontal divider in the look's divider colour.
QFrame* invoiceDivider(QWidget* parent);

// A product's round picture: the stored image (a full address, or a path under the server's
// "media/") or, when there is none or it cannot be loaded, a pink badge with a shopping bag.
class ProductBadge : public QWidget {
    Q_OBJECT
public:
    ProductBadge(const QString& image, int size, QWidget* parent = nullptr);

    // The address the picture is loaded from; empty when the badge shows.
    QString imageUrl() const { return _url; }
    bool showsFallback() const;

    static QString imageUrlFor(const QString& image);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _url;
    QPointer<NetworkImageWithLoader> _image;
};
