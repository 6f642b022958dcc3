#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QPageLayout>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <variant>

#include "models/store_products.h"
#include "platform/print_service.h"
#include "providers/invoice_state.h"

class QObject;

// A page in PDF points (1/72 inch). A height of 0 is a roll: the page is as tall as its content
// plus the top and bottom margins.
struct InvoicePageFormat {
    double width = 0.0;
    double height = 0.0;
    double marginTop = 0.0;
    double marginBottom = 0.0;
    double marginLeft = 0.0;
    double marginRight = 0.0;

    bool isRoll() const { return height <= 0.0; }
    double printableWidth() const { return width - marginLeft - marginRight; }
};

// How big everything is drawn, chosen by the printable width.
enum class InvoiceSizeTier { Tiny, Small, Medium, Large };

struct InvoiceSizes {
    double storeName, numberLine, info, tableHeader, tableBody, grandTotal, payable, footer;
    double logo, padding, aboveFooter, belowFooter;
};

// One invoice line as handed over: a stored order line (a map) or a cart line record.
using InvoiceLine = std::variant<QVariantMap, StoreProducts>;

// One body row of the lines table, already written as printed.
struct InvoiceRow {
    QString name;
    QString unitPrice;
    QString quantity;
    QString discount;
    QString total;
};

// Everything the printed invoice shows; the callers fill every value.
// Amounts are whole toman.
struct InvoicePdfArgs {
    qint64 clubOff = 0;
    QString defaultText;
    bool deptPricing = false;
    QString factorId;
    qint64 debt = 0;
    qint64 invoiceOff = 0;
    qint64 finalPrice = 0;
    qint64 remindPrice = 0;
    QString paperSize;
    QList<InvoiceLine> orders;
    std::optional<QString> address;
    QString logoUrl;
    QString storeName;
    QString phone;
    QVariant turn;  // a whole number or text holding one; a badge when above 0
    QString userName;
    QString userPhone;
    std::optional<InvoicePageFormat> customPageFormat;
    std::optional<QString> date;
    std::optional<QString> time;
};

// The printed invoice of the whole system: one layout for 58/80 mm rolls and A4/A5 sheets, drawn
// with QPainter so the PDF and a direct print are the same. Holds no state between calls.
class InvoicePdfHelper {
public:
    using Done = std::function<void(PrintDocument document)>;

    // Fetches the logo (at most the logo time limit), lays the invoice out and hands the document
    // to `done` on the event loop, unless `context` is gone by then. The document is invalid
    // when the fonts cannot be loaded.
    static void generateInvoicePdf(const InvoicePdfArgs& args, QObject* context, Done done);

    // The layout itself once the logo is known (a null image: no logo); `now` gives the date and
    // time when the arguments carry none.
    static PrintDocument layoutInvoice(const InvoicePdfArgs& args, const QImage& logo,
                                       const QDateTime& now);

    static InvoicePageFormat getPageFormat(const QString& paperSize);
    // The page chosen in a print dialog as a page format.
    static InvoicePageFormat pageFormatOf(const QPageLayout& page);
    static InvoiceSizeTier tierFor(double printableWidth);
    static InvoiceSizes sizesFor(InvoiceSizeTier tier);
    static bool showsDiscountColumn(double printableWidth, const QList<InvoiceLine>& orders);
    static InvoiceRow readLine(const InvoiceLine& line);
    // The date and time printed when the arguments leave them open.
    static QString todayText(const QDateTime& now);
    static QString timeText(const QDateTime& now);

    // The logo bytes: a relative path is put behind the server base address; status 200 gives
    // the body, anything else (other status, time limit, error) gives empty bytes.
    static void fetchImage(const QString& logoUrl, QObject* context,
                           std::function<void(QByteArray bytes)> done);
    // The decoded logo: the fetched bytes when they are an image, else the built-in mark.
    static QImage logoFrom(const QByteArray& fetched);
    static QImage builtInLogo();

    // The time limit of the logo request (4 s); tests shorten it.
    static void setLogoTimeoutMs(int milliseconds);
    // Where "now" comes from for generateInvoicePdf; nullptr goes back to the system clock.
    static void setClock(class Clock* clock);
};

// Amounts as printed: the value rounded half away from zero, "," between groups of three.
QString invoiceAmountText(double value);

// A "printInPc" request read as the printed invoice's arguments (no page format; the date and
// time as the request gives them, "" when it gives none).
InvoicePdfArgs invoicePdfArgsFor(const InvoicePrintRequest& request, const PrintStore& store,
                                 const QString& paperSize);
// The layout InvoiceState prints "printInPc" requests with.
InvoiceState::DocumentBuilder invoiceDocumentBuilder();
