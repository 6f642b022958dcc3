/*
 * Turns an invoice into a printable document. The logo is fetched first, with the built-in one as
 * a fallback, and then layoutInvoice measures everything in points and builds a list of pieces,
 * each with a height and a paint function. The pieces are placed on pages only after all heights
 * are known. The resulting document keeps the pieces and their places, and draws them later when a
 * device is handed to it. Heights and painting use the same fonts and widths, so a change to one
 * must be made in the other.
 */
#include "components/invoice_pdf_helper.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <memory>

#include "components/pdf_canvas.h"
#include "constants.h"
#include "platform/clock.h"
#include "services/image_fetcher.h"
#include "theme/app_fonts.h"
#include "util/date_text.h"
#include "util/money.h"
#include "util/json_number.h"
#include "util/money_text.h"

namespace {

using pdfcanvas::Canvas;
using pdfcanvas::fontOf;
using pdfcanvas::kMeasureDpi;
using pdfcanvas::lineHeightOf;
using pdfcanvas::measureSurface;
using pdfcanvas::Piece;
using pdfcanvas::rightToLeft;
using pdfcanvas::widthOf;
using pdfcanvas::wrapText;

// An inch is 72 points or 25.4 mm, so 80 mm is about 226.8 points.
constexpr double kPointsPerMm = 72.0 / 25.4;

// The printed invoice's own colours (paper, not screen: they do not follow the theme).
const QColor kBorderGrey(0x61, 0x61, 0x61);
const QColor kBandGrey(0xE0, 0xE0, 0xE0);
const QColor kRowRuleGrey(0xEE, 0xEE, 0xEE);
const QColor kClosingTextGrey(0x42, 0x42, 0x42);

// Returned by reference so that setLogoTimeoutMs can write the same static value that fetchImage
// reads.
int& logoTimeoutMs() {
    static int milliseconds = 4000;
    return milliseconds;
}

// Null means the system clock. The pointer is only borrowed, so a clock set here must live until
// it is replaced.
Clock*& clockOverride() {
    static Clock* clock = nullptr;
    return clock;
}

// `font`, made smaller (down to 60 %) until every word of `text` fits `width` points on a line
// of its own: a header cell's word such as "تخفیف" must not break between its letters.
QFont fontFittingWords(const QString& text, const QFont& font, double width) {
    // The width comes in points while the metrics answer in the measuring surface's units, so it
    // is converted first. The lower bound of 1 covers a column narrower than its own padding.
    const double deviceWidth = std::max(1.0, width) * kMeasureDpi / 72.0;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QFont fitted = font;
    const double smallest = font.pointSizeF() * 0.6;
    while (fitted.pointSizeF() > smallest) {
        const QFontMetricsF metrics(fitted, &measureSurface());
        double widest = 0.0;
        for (const QString& word : words) {
            widest = std::max(widest, metrics.horizontalAdvance(word));
        }
        if (widest <= deviceWidth) {
            break;
        }
        // Each step takes 5 % off, and the last one lands exactly on the smallest size, which ends
        // the loop. A 10 pt font goes 9.5, 9.03 and so on, down to 6 at the least, even if a word
        // is still too wide there.
        fitted.setPointSizeF(std::max(smallest, fitted.pointSizeF() * 0.95));
    }
    return fitted;
}

// Text lines of one style, drawn from a top edge.
struct TextLines {
    QStringList lines;
    QFont font;
    QColor color = Qt::black;
    double lineHeight = 0.0;

    double height() const { return lines.size() * lineHeight; }
    void paint(Canvas& canvas, const QRectF& area, Qt::Alignment alignment) const {
        for (int i = 0; i < lines.size(); ++i) {
            canvas.text(QRectF(area.x(), area.y() + i * lineHeight, area.width(), lineHeight),
                        lines[i], font, color, alignment);
        }
    }
};

// Wraps the text and stores the line height of the same font, so that height() and paint() of the
// result agree with the wrapping.
TextLines linesOf(const QString& text, const QFont& font, double width, int maxLines = 0,
                  const QColor& color = Qt::black) {
    return {wrapText(text, font, width, maxLines), font, color, lineHeightOf(font)};
}

// A number read from a value's text form: numbers, numeric text; anything else gives nothing.
std::optional<double> numberOf(const QVariant& value) {
    if (!value.isValid() || value.isNull()) {
        return std::nullopt;
    }
    bool ok = false;
    const double number = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(number)) {
        return std::nullopt;
    }
    return number;
}

// A key holding null counts as absent, while an empty text counts as present.
bool present(const QVariantMap& map, const char* key) {
    const QVariant value = map.value(QLatin1String(key));
    return value.isValid() && !value.isNull();
}

QString decimalText(double value) {
    // Fifteen significant digits hide binary rounding noise and print no trailing zeros: 12.5
    // stays "12.5" and 10.0 becomes "10".
    return QString::number(value, 'g', 15);
}

// The first candidate above 0; else the first that has a value; else 0.
double chooseQuantity(const QList<std::optional<double>>& candidates) {
    // For 0, 3, 2 the result is 3. The second loop matters only when nothing is above 0: for
    // nothing, -2, 0 it gives -2.
    for (const auto& candidate : candidates) {
        if (candidate && *candidate > 0) {
            return *candidate;
        }
    }
    for (const auto& candidate : candidates) {
        if (candidate) {
            return *candidate;
        }
    }
    return 0.0;
}

InvoiceRow rowOf(const QString& name, double price, double quantity, double percent,
                 std::optional<double> total) {
    // A given total is printed as it is, even 0; only a missing one is worked out from the
    // whole-number price, the quantity and the percentage.
    const double lineTotal =
        total ? *total : double(money::lineAmount(money::whole(price), quantity, percent));
    return {name, invoiceAmountText(price), moneytext::quantity(quantity),
            percent > 0 ? decimalText(percent) + QLatin1Char('%') : QStringLiteral("-"),
            invoiceAmountText(lineTotal)};
}

QString customerLine(const QString& name, const QString& phone) {
    // A lone "0" is treated like an empty field for both name and phone, so it is never printed as
    // a customer.
    const QString n = name.trimmed() == QLatin1String("0") ? QString() : name.trimmed();
    const QString p = phone.trimmed() == QLatin1String("0") ? QString() : phone.trimmed();
    if (!n.isEmpty() && !p.isEmpty()) {
        return QStringLiteral("مشتری: ") + n + QStringLiteral(" (") + p + QLatin1Char(')');
    }
    if (!n.isEmpty()) {
        return QStringLiteral("مشتری: ") + n;
    }
    if (!p.isEmpty()) {
        return QStringLiteral("مشتری: ") + p;
    }
    return {};
}

// Whole-number types are taken directly and anything else is parsed from its text. Text that is no
// whole number, such as "7.5", gives 0, and the header shows no turn for 0 or less.
qint64 turnNumber(const QVariant& turn) {
    if (turn.typeId() == QMetaType::Int || turn.typeId() == QMetaType::LongLong ||
        turn.typeId() == QMetaType::UInt || turn.typeId() == QMetaType::ULongLong) {
        return turn.toLongLong();
    }
    bool ok = false;
    const qint64 number = turn.toString().trimmed().toLongLong(&ok);
    return ok ? number : 0;
}

// Two texts on one row from the right (the first at the right edge, `gap` between them), or on
// two rows when they do not fit side by side.
struct PairRow {
    QString first;
    QFont firstFont;
    QString second;  // empty: none
    QFont secondFont;
    double gap = 0.0;
    // When the second is a badge: its border, radius and padding.
    bool badge = false;

    // A badge: 5 pt padding each side, its 0.8 pt border, and 2 pt of slack, since a bold run
    // of letters and digits draws a little wider than it measures.
    double secondWidth() const {
        return widthOf(second, secondFont) + (badge ? 10.0 + 1.6 + 2.0 : 0.0);
    }
    // For a badge this adds 1 pt of padding and the 0.8 pt border, both above and below the text.
    double secondHeight() const { return lineHeightOf(secondFont) + (badge ? 2.0 + 1.6 : 0.0); }
    bool sideBySide(double width) const {
        return second.isEmpty() || widthOf(first, firstFont) + gap + secondWidth() <= width;
    }
    // Must follow the same side-by-side decision as paint(), since the next header line is placed
    // by this height.
    double height(double width) const {
        const double firstHeight = lineHeightOf(firstFont);
        if (second.isEmpty()) {
            return firstHeight;
        }
        return sideBySide(width) ? std::max(firstHeight, secondHeight())
                                 : firstHeight + secondHeight();
    }
    void paint(Canvas& canvas, double x, double y, double width) const {
        const double firstHeight = lineHeightOf(firstFont);
        canvas.text(QRectF(x, y, width, firstHeight), first, firstFont, Qt::black, Qt::AlignRight);
        if (second.isEmpty()) {
            return;
        }
        const double w = secondWidth();
        const double h = secondHeight();
        // Side by side, the second text ends `gap` before the first begins. With width 200, a
        // first text of 80, gap 8 and a second of 50, it spans 62 to 112 and the first starts at
        // 120. Otherwise it goes to the right edge of the next row.
        QRectF area = sideBySide(width)
                          ? QRectF(x + width - widthOf(first, firstFont) - gap - w, y, w, h)
                          : QRectF(x + width - w, y + firstHeight, w, h);
        if (badge) {
            canvas.box(area, 0.8, Qt::black, 3.0);
            // Steps inside the border and padding: 5 + 0.8 at the sides, 1 + 0.8 above and below.
            // The 2 pt of slack from secondWidth() stays available to the text.
            area = area.adjusted(5.8, 1.8, -5.8, -1.8);
            canvas.text(area, second, secondFont, Qt::black, Qt::AlignHCenter);
            return;
        }
        canvas.text(area, second, secondFont, Qt::black, Qt::AlignRight);
    }
};

// A totals row: the label at the right, the value at the left.
Piece totalsRow(const QString& label, const QString& value, const QFont& valueFont, double width,
                double sizeInfo) {
    const QFont labelFont = fontOf(sizeInfo, false);
    // A long label gets at most 60 % of the row and wraps, so the value keeps room.
    const double labelWidth = std::min(widthOf(label, labelFont), width * 0.6);
    // The extra point keeps a label that exactly fills its measured width from wrapping through
    // rounding.
    const TextLines labelLines = linesOf(label, labelFont, labelWidth + 1.0);
    const TextLines valueLines = linesOf(value, valueFont, std::max(1.0, width - labelWidth - 4.0));
    Piece piece;
    piece.height = std::max(labelLines.height(), valueLines.height());
    // The lambda copies `piece` as it stands at this moment, so the height has to be set before
    // it. The other pieces that read their own height while painting depend on the same order.
    piece.paint = [=](Canvas& canvas, double top) {
        labelLines.paint(canvas, QRectF(0, top, width, piece.height), Qt::AlignRight);
        valueLines.paint(canvas, QRectF(0, top, width - labelWidth - 4.0, piece.height),
                         Qt::AlignLeft);
    };
    return piece;
}

// The piece is 16 pt tall whatever the thickness, with the line placed 8 pt down, so it also
// separates the rows around it.
Piece rulePiece(double thickness, const QColor& color, double width) {
    Piece piece;
    piece.height = 16.0;
    piece.paint = [=](Canvas& canvas, double top) {
        canvas.rule(0, top + 8.0, width, thickness, color);
    };
    return piece;
}

Piece gapPiece(double height) {
    Piece piece;
    piece.height = height;
    // The page loop calls paint on each piece without a check, so even a gap needs a function.
    piece.paint = [](Canvas&, double) {};
    return piece;
}

}  // namespace

QString invoiceAmountText(double value) {
    return moneytext::signedAmount(jsonnum::roundToInt(value));
}

// The values are width, height, top, bottom, left and right margin. The roll sizes carry height 0,
// because layoutInvoice takes their length from the content. Case and surrounding spaces in the
// name do not matter.
InvoicePageFormat InvoicePdfHelper::getPageFormat(const QString& paperSize) {
    const QString size = paperSize.trimmed().toLower();
    const auto mm = [](double value) { return value * kPointsPerMm; };
    if (size == QLatin1String("58mm")) {
        return {mm(58), 0.0, mm(2), mm(2), mm(3.5), mm(5)};
    }
    if (size == QLatin1String("a4")) {
        return {mm(210), mm(297), mm(10), mm(10), mm(0.5), mm(8)};
    }
    if (size == QLatin1String("a5")) {
        return {mm(148), mm(210), mm(8), mm(8), mm(0.5), mm(6)};
    }
    // The 80 mm roll also serves an empty or unknown paper name.
    return {mm(80), 0.0, mm(3), mm(3), mm(0.5), mm(8)};
}

InvoicePageFormat InvoicePdfHelper::pageFormatOf(const QPageLayout& page) {
    // Millimetres, not points: the layout's points are whole (A5 would be 420 pt wide).
    const QRectF full = page.fullRect(QPageLayout::Millimeter);
    const QMarginsF margins = page.margins(QPageLayout::Millimeter);
    return {full.width() * kPointsPerMm,   full.height() * kPointsPerMm,
            margins.top() * kPointsPerMm,  margins.bottom() * kPointsPerMm,
            margins.left() * kPointsPerMm, margins.right() * kPointsPerMm};
}

// The limits are in points and apply to the width between the side margins. The built-in formats
// come to about 140 (58 mm), 203 (80 mm), 401 (A5) and 571 (A4), one for each tier.
InvoiceSizeTier InvoicePdfHelper::tierFor(double printableWidth) {
    if (printableWidth <= 170) {
        return InvoiceSizeTier::Tiny;
    }
    if (printableWidth <= 300) {
        return InvoiceSizeTier::Small;
    }
    if (printableWidth <= 450) {
        return InvoiceSizeTier::Medium;
    }
    return InvoiceSizeTier::Large;
}

// The numbers fill InvoiceSizes by position, so a new or moved field there means changing all four
// lists.
InvoiceSizes InvoicePdfHelper::sizesFor(InvoiceSizeTier tier) {
    switch (tier) {
        case InvoiceSizeTier::Tiny:
            return {9, 7, 6, 6, 5.6, 7.2, 6.8, 6.2, 34, 4, 6, 4};
        case InvoiceSizeTier::Small:
            return {11, 8.2, 7.2, 7, 6.8, 8.2, 8, 7.5, 44, 5, 8, 6};
        case InvoiceSizeTier::Medium:
            return {15, 11, 9.5, 9.5, 9, 11, 10.5, 9.5, 65, 10, 8, 6};
        case InvoiceSizeTier::Large:
            break;
    }
    return {18, 13, 11, 11, 10.5, 13, 12.5, 11, 80, 12, 8, 6};
}

// Decides for the whole table at once, so all rows have the same columns. Above 300 pt the column
// is always there; on narrower paper one line with a discount is enough to bring it in, and an
// empty order list leaves it out.
bool InvoicePdfHelper::showsDiscountColumn(double printableWidth,
                                           const QList<InvoiceLine>& orders) {
    if (printableWidth > 300) {
        return true;
    }
    return std::any_of(orders.begin(), orders.end(), [](const InvoiceLine& line) {
        if (const auto* map = std::get_if<QVariantMap>(&line)) {
            const QVariant off = map->value(QStringLiteral("off"), QStringLiteral("0"));
            return numberOf(off).value_or(0.0) > 0;
        }
        return std::get<StoreProducts>(line).off > 0;
    });
}

InvoiceRow InvoicePdfHelper::readLine(const InvoiceLine& line) {
    if (const auto* map = std::get_if<QVariantMap>(&line)) {
        const QVariant name = map->value(QStringLiteral("name"));
        double price = 0.0;
        // The first key that is present decides, even when its value is 0 or not a number: price 0
        // with basePrice 500 prints 0. The later keys serve only when the earlier ones are missing
        // or null.
        for (const char* key : {"price", "basePrice", "salePrice"}) {
            if (present(*map, key)) {
                price = numberOf(map->value(QLatin1String(key))).value_or(0.0);
                break;
            }
        }
        const double quantity = chooseQuantity({numberOf(map->value(QStringLiteral("pSaleCount"))),
                                                numberOf(map->value(QStringLiteral("saleCount"))),
                                                numberOf(map->value(QStringLiteral("count")))});
        const double percent =
            numberOf(map->value(QStringLiteral("off"), QStringLiteral("0"))).value_or(0.0);
        // Stays empty only if finalPrice is missing or null, and then rowOf works the total out. A
        // present but unreadable value counts as 0.
        std::optional<double> total;
        if (present(*map, "finalPrice")) {
            total = numberOf(map->value(QStringLiteral("finalPrice"))).value_or(0.0);
        }
        return rowOf(name.isNull() ? QString() : name.toString(), price, quantity, percent, total);
    }
    const StoreProducts& record = std::get<StoreProducts>(line);
    // The line's held quantity, never its field's text (which may be mid-typing or past the stock).
    const double quantity = chooseQuantity({record.pSaleCount, record.count, record.saleCount});
    return rowOf(record.name, double(record.price), quantity, double(record.off),
                 record.finalPrice);
}

QString InvoicePdfHelper::todayText(const QDateTime& now) {
    return datetext::writeJalaliUnpadded(now.date(), QLatin1Char('/'));
}

QString InvoicePdfHelper::timeText(const QDateTime& now) {
    // The hour is not padded but the minute is, so five past nine prints as 9:05.
    return QString::number(now.time().hour()) + QLatin1Char(':') +
           QStringLiteral("%1").arg(now.time().minute(), 2, 10, QLatin1Char('0'));
}

// Read when a request is built, so it affects only fetches started afterwards.
void InvoicePdfHelper::setLogoTimeoutMs(int milliseconds) {
    logoTimeoutMs() = milliseconds;
}

// Passing null goes back to the system clock.
void InvoicePdfHelper::setClock(Clock* clock) {
    clockOverride() = clock;
}

QImage InvoicePdfHelper::builtInLogo() {
    // Decoded once, on the first call, and shared afterwards. If it cannot be read the image is
    // null, and the header is laid out without a logo.
    static const QImage logo(QStringLiteral(":/logo/logo.png"));
    return logo;
}

// Empty bytes and bytes that are no readable picture both lead to the built-in logo, so a failed
// fetch does not stop the printing.
QImage InvoicePdfHelper::logoFrom(const QByteArray& fetched) {
    if (!fetched.isEmpty()) {
        const QImage image = QImage::fromData(fetched);
        if (!image.isNull()) {
            return image;
        }
    }
    return builtInLogo();
}

// Hands over the bytes, or an empty array on any failure. `done` is not called if a given context
// is destroyed first.
void InvoicePdfHelper::fetchImage(const QString& logoUrl, QObject* context,
                                  std::function<void(QByteArray bytes)> done) {
    QPointer<QObject> guard(context);
    // A guard is null both when no context was given and when the context has died. `hasContext`
    // tells the two apart: without a context the answer is always delivered.
    const auto finish = [guard, hasContext = context != nullptr, done](const QByteArray& bytes) {
        if (!hasContext || guard) {
            done(bytes);
        }
    };
    QString address = logoUrl;
    // An address that does not start with "http" is taken as a path on the site. One slash at the
    // end of the base is dropped, so a path that begins with "/" does not get two.
    if (!address.isEmpty() && !address.startsWith(QLatin1String("http"))) {
        QString base = constants::siteAPI();
        if (base.endsWith(QLatin1Char('/'))) {
            base.chop(1);
        }
        address = base + address;
    }
    const QUrl checked(address);
    if (address.isEmpty() || !checked.isValid() || checked.scheme().isEmpty()) {
        // Answered later all the same, as a request would be.
        QTimer::singleShot(0, context ? context : QCoreApplication::instance(),
                           [finish] { finish({}); });
        return;
    }
    ImageRequest request{address};
    request.useDiskCache = false;  // a changed logo prints at once
    request.timeoutMs = logoTimeoutMs();
    // The context is not passed on here, because `finish` checks its lifetime itself.
    ImageFetcher::instance().fetch(request, nullptr, [finish](const FetchedImage& fetched) {
        finish(fetched.ok && fetched.status == 200 ? fetched.bytes : QByteArray());
    });
}

// Returns at once, and `done` runs later from the event loop or the fetcher's reply. The arguments
// are copied into the callback, so the caller's may go away in the meantime.
void InvoicePdfHelper::generateInvoicePdf(const InvoicePdfArgs& args, QObject* context, Done done) {
    fetchImage(args.logoUrl, context, [args, done](const QByteArray& bytes) {
        // The layout measures text with these fonts, so without them the caller gets an empty
        // document instead of a badly measured one.
        if (!AppFonts::load()) {
            qWarning() << "Invoice document: the bundled fonts could not be loaded";
            done(PrintDocument{});
            return;
        }
        // The clock is read when the logo has been answered, so a filled-in date and time are
        // those of the layout and not of the request.
        const Clock& clock = clockOverride() ? *clockOverride() : Clock::system();
        done(layoutInvoice(args, logoFrom(bytes), clock.now()));
    });
}

// Works from top to bottom: header box, lines table, totals box and footer are added to `pieces`,
// then the pages are formed. Apart from loading fonts it only computes; the drawing waits for the
// returned document's paint function.
PrintDocument InvoicePdfHelper::layoutInvoice(const InvoicePdfArgs& args, const QImage& logo,
                                              const QDateTime& now) {
    AppFonts::load();
    // A custom page format takes precedence over the paper name.
    const InvoicePageFormat format =
        args.customPageFormat ? *args.customPageFormat : getPageFormat(args.paperSize);
    const double width = format.printableWidth();
    const InvoiceSizes size = sizesFor(tierFor(width));
    const bool discountColumn = showsDiscountColumn(width, args.orders);
    const qint64 turn = turnNumber(args.turn);

    QString date = args.date.value_or(QString());
    QString time = args.time.value_or(QString());
    // Both missing: both come from `now`. A date without a time prints no time, since the current
    // hour would not belong to a given date. A time without a date is kept and only the date is
    // filled in.
    if (date.isEmpty()) {
        date = todayText(now);
        if (!args.time) {
            time = timeText(now);
        }
    }

    QList<Piece> pieces;

    // Header box: the text column at the right, the logo at the left.
    {
        const double inner = width - 2 * size.padding;
        const bool hasLogo = !logo.isNull();
        // With a logo the column gives up the logo's square and a 6 pt gap; without one it takes
        // the full inner width.
        const double textWidth = inner - (hasLogo ? size.logo + 6.0 : 0.0);
        const double textX = width - size.padding - textWidth;  // the column at the right
        // Each entry draws one part at an offset fixed when it was added, so the calls below must
        // come in printing order. `textHeight` is the running offset, and in the end the height of
        // the column.
        QList<std::function<void(Canvas&, double)>> parts;
        double textHeight = 0.0;
        const auto addLines = [&](const TextLines& lines) {
            const double top = textHeight;
            // Everything needed is copied into the lambda, because it runs after this function has
            // returned.
            parts.append([lines, top, x = textX, textWidth](Canvas& canvas, double y) {
                lines.paint(canvas, QRectF(x, y + top, textWidth, lines.height()), Qt::AlignRight);
            });
            textHeight += lines.height();
        };
        const auto addPair = [&](const PairRow& row) {
            const double top = textHeight;
            parts.append([row, top, x = textX, textWidth](Canvas& canvas, double y) {
                row.paint(canvas, x, y + top, textWidth);
            });
            textHeight += row.height(textWidth);
        };
        const QString storeName =
            args.storeName.isEmpty() ? QStringLiteral("فروشگاه") : args.storeName;
        addLines(linesOf(storeName, fontOf(size.storeName, true), textWidth));
        textHeight += 2.0;
        // With no turn above 0 the second text is empty, and PairRow then draws neither text nor
        // badge border.
        PairRow number{QStringLiteral("شماره فاکتور: ") + args.factorId,
                       fontOf(size.numberLine, false),
                       turn > 0 ? QStringLiteral("نوبت: ") + QString::number(turn) : QString(),
                       fontOf(size.numberLine, true),
                       8.0,
                       true};
        addPair(number);
        const QFont info = fontOf(size.info, false);
        addPair(PairRow{QStringLiteral("تاریخ: ") + datetext::forRightToLeft(date), info,
                        time.isEmpty() ? QString() : QStringLiteral("ساعت: ") + time, info, 6.0,
                        false});
        if (!args.phone.isEmpty()) {
            addLines(linesOf(QStringLiteral("تلفن: ") + args.phone, info, textWidth));
        }
        if (args.address && !args.address->isEmpty()) {
            addLines(linesOf(QStringLiteral("آدرس: ") + *args.address, info, textWidth));
        }
        const QString customer = customerLine(args.userName, args.userPhone);
        if (!customer.isEmpty()) {
            addLines(linesOf(customer, info, textWidth));
        }
        // The taller of text and logo sets the height; the text starts at the top while the logo
        // is centred in it.
        const double rowHeight = std::max(textHeight, hasLogo ? size.logo : 0.0);
        Piece header;
        header.height = rowHeight + 2 * size.padding;
        header.paint = [=](Canvas& canvas, double top) {
            canvas.box(QRectF(0, top, width, header.height), 0.8, kBorderGrey, 6.0);
            for (const auto& part : parts) {
                part(canvas, top + size.padding);
            }
            if (hasLogo) {
                // Scaled into a square without distortion: a 200 x 100 logo in a square of 40
                // becomes 40 x 20, then is centred both ways in the space left.
                QSizeF fitted =
                    QSizeF(logo.size()).scaled(size.logo, size.logo, Qt::KeepAspectRatio);
                const double x = size.padding + (size.logo - fitted.width()) / 2.0;
                const double y = top + size.padding + (rowHeight - fitted.height()) / 2.0;
                canvas.image(QRectF(QPointF(x, y), fitted), logo);
            }
        };
        pieces.append(header);
    }
    pieces.append(gapPiece(4.0));

    // Lines table.
    const QList<double> shares =
        discountColumn ? QList<double>{2.1, 0.9, 1.0, 1.8, 2.9} : QList<double>{2.1, 0.9, 1.9, 3.1};
    double shareSum = 0.0;
    for (double share : shares) {
        shareSum += share;
    }
    QList<double> columnX;
    QList<double> columnWidth;
    double x = 0.0;
    for (double share : shares) {
        columnX.append(x);
        columnWidth.append(width * share / shareSum);
        x += width * share / shareSum;
    }
    // Builds header and body rows alike. The last cell is taken to be the name.
    const auto tableRow = [&](const QStringList& cells, const QFont& font, bool header) {
        QList<TextLines> cellLines;
        double height = 0.0;
        for (int i = 0; i < cells.size(); ++i) {
            // Headers and figures shrink to fit rather than break: "0.375" never prints as "0."
            // over "375". Only the name wraps.
            const bool nameCell = i == cells.size() - 1;
            const QFont cellFont =
                header || !nameCell ? fontFittingWords(cells[i], font, columnWidth[i] - 4.0) : font;
            // The cell is 4 pt narrower than its column, 2 pt each side, and the limit of two
            // lines keeps a long name from making a very tall row.
            cellLines.append(linesOf(cells[i], cellFont, columnWidth[i] - 4.0, 2));
            // A cell without lines still counts as one line high, so an empty cell cannot flatten
            // the row.
            height = std::max(height, std::max(1, int(cellLines.last().lines.size())) *
                                          cellLines.last().lineHeight);
        }
        Piece row;
        row.height = height + 5.0;
        // Marks body rows only; the page loop repeats the header above a row with this mark.
        row.tableRow = !header;
        // Copies the column lists and cell lines, although the enclosing lambda holds them by
        // reference, so the row can be painted after both have ended.
        row.paint = [=](Canvas& canvas, double top) {
            if (header) {
                canvas.band(QRectF(0, top, width, row.height), kBandGrey, 4.0);
            } else {
                canvas.rule(0, top + row.height - 0.25, width, 0.5, kRowRuleGrey);
            }
            for (int i = 0; i < cellLines.size(); ++i) {
                const bool nameCell = i == cellLines.size() - 1;
                cellLines[i].paint(
                    canvas, QRectF(columnX[i] + 2.0, top + 2.5, columnWidth[i] - 4.0, height),
                    nameCell ? Qt::AlignRight : Qt::AlignHCenter);
            }
        };
        return row;
    };
    QStringList headerCells{QStringLiteral("قیمت کل(ت)"), QStringLiteral("تعداد")};
    if (discountColumn) {
        headerCells.append(QStringLiteral("تخفیف"));
    }
    headerCells << QStringLiteral("فی(ت)") << QStringLiteral("نام کالا");
    // Kept in a variable as well as in `pieces`, because later pages draw it again.
    const Piece tableHeader = tableRow(headerCells, fontOf(size.tableHeader, true), true);
    pieces.append(tableHeader);
    const QFont bodyFont = fontOf(size.tableBody, false);
    // One row for each line, in the given order; with no lines the table is just its header.
    for (const InvoiceLine& line : args.orders) {
        const InvoiceRow row = readLine(line);
        QStringList cells{row.total, row.quantity};
        if (discountColumn) {
            cells.append(row.discount);
        }
        cells << row.unitPrice << row.name;
        pieces.append(tableRow(cells, bodyFont, false));
    }
    pieces.append(gapPiece(5.0));

    // Totals box.
    {
        const double inner = width - 2 * size.padding;
        const QFont info = fontOf(size.info, false);
        QList<Piece> rows;
        // Rows are laid out for the inner width and measured from x 0; the box moves them in by
        // its padding when painting.
        const auto add = [&](const QString& label, const QString& value, const QFont& font) {
            rows.append(totalsRow(label, value, font, inner, size.info));
        };
        const QString toman = QStringLiteral(" تومان");
        // Counts the invoice lines, not the quantities: two lines of 3 and 5 pieces print 2.
        add(QStringLiteral("تعداد اقلام:"), QString::number(args.orders.size()),
            fontOf(size.info, true));
        if (args.invoiceOff > 0) {
            rows.append(rulePiece(0.5, kBandGrey, inner));
            add(QStringLiteral("تخفیف فاکتور:"), moneytext::signedAmount(args.invoiceOff) + toman,
                info);
        }
        if (args.clubOff > 0) {
            rows.append(rulePiece(0.5, kBandGrey, inner));
            add(QStringLiteral("تخفیف باشگاه:"), moneytext::signedAmount(args.clubOff) + toman,
                info);
        }
        // On a credit sale `debt` is the part paid now and `remindPrice` what is left on credit.
        if (args.deptPricing && args.debt > 0) {
            rows.append(rulePiece(0.5, kBandGrey, inner));
            add(QStringLiteral("پرداخت نقدی:"), moneytext::signedAmount(args.debt) + toman, info);
        }
        // On a credit sale this row is printed even when nothing remains, unlike the cash row
        // above it.
        if (args.deptPricing) {
            rows.append(rulePiece(0.5, kBandGrey, inner));
            add(QStringLiteral("پرداخت نسیه / مانده:"),
                moneytext::signedAmount(args.remindPrice) + toman, info);
        }
        if (!args.userName.isEmpty()) {
            rows.append(rulePiece(0.5, kBandGrey, inner));
            add(QStringLiteral("خریدار:"), args.userName, info);
        }
        if (!args.userPhone.isEmpty()) {
            rows.append(rulePiece(0.5, kBandGrey, inner));
            add(QStringLiteral("شماره خریدار:"), args.userPhone, info);
        }
        rows.append(rulePiece(0.8, kBorderGrey, inner));
        add(QStringLiteral("جمع کل فاکتور:"), moneytext::signedAmount(args.finalPrice) + toman,
            fontOf(size.grandTotal, true));
        // Shown only when the remaining amount differs from the total: for a total of 500, a
        // remainder of 200 prints, while 500 or 0 does not.
        if (args.remindPrice > 0 && args.remindPrice != args.finalPrice) {
            rows.append(gapPiece(2.0));
            add(QStringLiteral("مبلغ قابل پرداخت:"),
                moneytext::signedAmount(args.remindPrice) + toman, fontOf(size.payable, true));
        }
        if (!args.defaultText.isEmpty()) {
            rows.append(gapPiece(4.0));
            const TextLines closing = linesOf(args.defaultText, fontOf(size.info - 0.5, false),
                                              inner, 0, kClosingTextGrey);
            Piece text;
            text.height = closing.height();
            text.paint = [=](Canvas& canvas, double top) {
                closing.paint(canvas, QRectF(0, top, inner, closing.height()), Qt::AlignHCenter);
            };
            rows.append(text);
        }
        // Must add up exactly what the paint loop below steps through, or the last rows would
        // leave the frame.
        double height = 2 * size.padding;
        for (const Piece& row : rows) {
            height += row.height;
        }
        // The box is a single piece, so a page break moves it as a whole and never splits it.
        Piece totals;
        totals.height = height;
        totals.paint = [=](Canvas& canvas, double top) {
            canvas.box(QRectF(0, top, width, height), 0.8, kBorderGrey, 6.0);
            double y = top + size.padding;
            for (const Piece& row : rows) {
                // Shifts the row's own x 0 to the inside of the padding.
                canvas.shifted(size.padding, [&] { row.paint(canvas, y); });
                y += row.height;
            }
        };
        pieces.append(totals);
    }

    // Footer.
    {
        const TextLines footer = linesOf(QStringLiteral("نرم افزار حسابداری سولوانتا"),
                                         fontOf(size.footer, false), width, 0, kBorderGrey);
        Piece piece;
        piece.height = size.aboveFooter + footer.height() + size.belowFooter;
        piece.paint = [=, above = size.aboveFooter](Canvas& canvas, double top) {
            footer.paint(canvas, QRectF(0, top + above, width, footer.height()), Qt::AlignHCenter);
        };
        pieces.append(piece);
    }

    // Pages: a roll is one page as tall as its content; a sheet continues on further pages,
    // the table header repeated above continued lines, no piece cut.
    double contentHeight = 0.0;
    for (const Piece& piece : pieces) {
        contentHeight += piece.height;
    }
    // For a roll the height follows from the content, so this can be worked out only once all
    // pieces are in the list.
    const double pageHeight =
        format.isRoll() ? format.marginTop + contentHeight + format.marginBottom : format.height;
    // Tops below are counted from the printable area, with 0 just under the top margin.
    const double usable = pageHeight - format.marginTop - format.marginBottom;
    // The paint function outlives this call and may be copied along with the document, so the
    // copies share one list. `pieces` is emptied by the move and must not be used after this.
    auto laidOut = std::make_shared<QList<Piece>>(std::move(pieces));
    auto header = std::make_shared<Piece>(tableHeader);
    QList<QList<std::pair<int, double>>> placement(1);  // piece index (-1: repeated header), top
    double y = 0.0;
    for (int i = 0; i < laidOut->size(); ++i) {
        const Piece& piece = (*laidOut)[i];
        // With 700 usable, a row of 15 at 690 would end at 705, so it opens a new page. The `y >
        // 0` test keeps a piece taller than a page from leaving an empty page before it. Rolls
        // skip the check, so rounding in the sum cannot push the footer to a second page.
        if (!format.isRoll() && y > 0 && y + piece.height > usable) {
            placement.emplaceBack();
            y = 0.0;
            // Only a table row brings the header along; with a header of 20 the row then starts at
            // 20. A totals box or footer starts its page at 0.
            if (piece.tableRow) {
                placement.last().append({-1, y});
                y += header->height;
            }
        }
        placement.last().append({i, y});
        y += piece.height;
    }

    PrintDocument document;
    // ExactMatch keeps Qt from replacing the size with a standard one that is nearly the same.
    document.pageSize = QPageSize(QSizeF(format.width, pageHeight), QPageSize::Point, QString(),
                                  QPageSize::ExactMatch);
    // QPageSize gives its size in points as whole numbers, so the unrounded size is kept beside
    // it.
    document.exactPoints = QSizeF(format.width, pageHeight);
    document.marginsMm =
        QMarginsF(format.marginLeft / kPointsPerMm, format.marginTop / kPointsPerMm,
                  format.marginRight / kPointsPerMm, format.marginBottom / kPointsPerMm);
    // Nothing is used up while painting, so the same document can be drawn again, for example for
    // a preview and then a print.
    document.paint = [laidOut, header, placement](QPagedPaintDevice& device) {
        return pdfcanvas::paintPages(device, int(placement.size()), [&](Canvas& canvas, int page) {
            for (const auto& [index, top] : placement[page]) {
                const Piece& piece = index < 0 ? *header : (*laidOut)[index];
                piece.paint(canvas, top);
            }
        });
    };
    return document;
}

// Copies the request and store data into the arguments of the layout. No custom page format is set
// here, so the paper name decides the format.
InvoicePdfArgs invoicePdfArgsFor(const InvoicePrintRequest& request, const PrintStore& store,
                                 const QString& paperSize) {
    InvoicePdfArgs args;
    args.clubOff = request.clubOff;
    args.defaultText = request.defaultText;
    args.deptPricing = request.credit;
    args.factorId = request.factorId;
    args.debt = request.debt;
    args.invoiceOff = request.invoiceOff;
    args.finalPrice = request.total;
    args.remindPrice = request.remindPrice;
    args.paperSize = paperSize;
    for (const QVariant& line : request.lines) {
        // Lines enter as maps, so readLine takes its map branch for them. A value that is no map
        // becomes an empty one and prints as a row without a name and with zero amounts.
        args.orders.append(line.toMap());
    }
    args.address = store.address;
    args.logoUrl = store.logo;
    args.storeName = store.name;
    args.phone = store.phone;
    args.turn = request.turn;
    args.userName = request.userName;
    args.userPhone = request.userPhone;
    args.date = request.date;
    args.time = request.time;
    return args;
}

// No context is passed, so the answer comes however late it is, and `done` must remain callable
// until then. The request and store are copied before the fetch starts and need not outlive the
// call.
InvoiceState::DocumentBuilder invoiceDocumentBuilder() {
    return [](const InvoicePrintRequest& request, const PrintStore& store, const QString& paperSize,
              std::function<void(const PrintDocument&)> done) {
        InvoicePdfHelper::generateInvoicePdf(
            invoicePdfArgsFor(request, store, paperSize), nullptr,
            [done](const PrintDocument& document) { done(document); });
    };
}
