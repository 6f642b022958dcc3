/*
 * Shows the signed-in account's store link as a QR code, with a box that copies the link and a
 * button that exports the code. The link is encoded once, at construction, and the same matrix
 * feeds the view on screen and the printed image. An export goes from the matrix to PNG bytes,
 * back to an image, onto a page, into PDF bytes and then to the print service. Clipboard and
 * printing are reached through the ports, and their failures end in an error message.
 */
#include "screens/components/qr_modal_widget.h"

#include "components/show_message.h"
#include "constants.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QBuffer>
#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace {

constexpr qreal kBoxPoints = 500.0;
constexpr qreal kMarginMm = 20.0;

// The link box: a tap anywhere on it copies.
class LinkBox : public QWidget {
public:
    LinkBox(const QString& link, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent), _onTap(std::move(onTap)) {
        const ThemeColors& c = AppTheme::current().colors;
        setObjectName(QStringLiteral("linkBox"));
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setToolTip(link);
        setStyleSheet(QStringLiteral("#linkBox { background: %1; border: 1px dashed %2; "
                                     "border-radius: 12px; }")
                          .arg(c.inputFill.name(QColor::HexArgb), c.primary.name()));
        // The address reads left to right whatever the page's direction.
        setLayoutDirection(Qt::LeftToRight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(10);
        _text = new QLabel(link, this);
        _text->setObjectName(QStringLiteral("linkText"));
        _text->setMinimumWidth(40);
        // The Ignored policy makes the layout disregard the text's own width, so a long link is
        // shortened instead of widening the sheet.
        _text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        _full = link;
        auto* icon = new QLabel(this);
        icon->setPixmap(
            materialPixmap(QStringLiteral("content_copy"), IconStyle::Round, 20, c.primary));
        row->addWidget(_text, 1);
        row->addWidget(icon);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Shortens from the full link each time; starting from the label's current text would keep
        // the cut after the box grows again.
        _text->setText(_text->fontMetrics().elidedText(_full, Qt::ElideRight, _text->width()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // A press that is dragged off the box before the release copies nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _onTap();
        }
    }

private:
    std::function<void()> _onTap;
    QLabel* _text;
    QString _full;
};

}  // namespace

QrModalPorts defaultQrModalPorts() {
    QrModalPorts ports;
    ports.copyText = [](const QString& text) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (!clipboard) {
            return false;
        }
        clipboard->setText(text);
        // The clipboard reports no failure; reading it back tells whether it took the text.
        return clipboard->text() == text;
    };
    ports.printService = []() -> PrintService& { return PrintService::instance(); };
    return ports;
}

QString QRModalWidget::storeLink() {
    const std::optional<qint64> id = constants::user().id;
    // Without a signed-in id the link simply ends after "apis/store/".
    return constants::siteAPI() + QStringLiteral("apis/store/") +
           (id ? QString::number(*id) : QString());
}

QColor QRModalWidget::codeColour() {
    return AppTheme::current().colors.qrModules;
}

PrintDocument QRModalWidget::pageDocument(const QImage& image) {
    PrintDocument document;
    document.pageSize = QPageSize(QPageSize::A4);
    document.marginsMm = QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm);
    // The image is captured by value, so the document can still be painted after the caller's
    // image is gone. False tells that the page was not painted.
    document.paint = [image](QPagedPaintDevice& device) {
        // Also keeps the divisions by the image's width and height below away from zero.
        if (image.isNull()) {
            return false;
        }
        QPainter painter;
        if (!painter.begin(&device)) {
            return false;
        }
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The paint area is the page inside its margins, in device pixels.
        const qreal perPoint = device.logicalDpiX() / 72.0;
        const QRectF area(0, 0, device.width(), device.height());
        // A4 is about 595 pt wide, and two margins of 20 mm take about 57 pt each, which leaves
        // about 482 pt. The width is therefore limited by the page, while the height keeps the
        // full 500 pt.
        const qreal boxWidth = std::min(kBoxPoints * perPoint, area.width());
        const qreal boxHeight = std::min(kBoxPoints * perPoint, area.height());
        // This is the width of the drawn image; the height follows from its proportions. A square
        // image gets 482 by 482 pt. One half as wide as it is high gets the factor 0.5, so 241 by
        // 482 pt, and a wider one keeps the full width and becomes lower.
        const qreal side =
            std::min(boxWidth, boxHeight) * std::min(1.0, qreal(image.width()) / image.height());
        QRectF target(0, 0, side, side * image.height() / image.width());
        target.moveCenter(area.center());
        painter.drawImage(target, image);
        return painter.end();
    };
    return document;
}

QRModalWidget::QRModalWidget(QWidget* parent) : QRModalWidget(defaultQrModalPorts(), parent) {}

// Members are initialised in the order of their declaration, so the link has to stay declared
// before the matrix that is encoded from it. Both are fixed here: a sheet that is already open
// does not follow a change of account.
QRModalWidget::QRModalWidget(QrModalPorts ports, QWidget* parent)
    : QWidget(parent),
      _ports(std::move(ports)),
      _link(storeLink()),
      _matrix(qrcode::encode(_link)) {
    setObjectName(QStringLiteral("QRModalWidget"));
    setLayoutDirection(Qt::RightToLeft);  // also when shown in a sheet of the window
    const ThemeColors& c = AppTheme::current().colors;
    const QString status = constants::user().status.value_or(QString());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("بارکد اختصاصی"), this);
    title->setObjectName(QStringLiteral("qrTitle"));
    QFont bold = AppFonts::scaled(title->font(), 1.15);
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    title->setContentsMargins(0, 14, 0, 10);
    layout->addWidget(title);

    // The title stays outside the scroll area, so it remains in place while the rest moves under
    // it.
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(20, 6, 20, 20);
    auto* column = new QWidget(holder);
    // On a wide window the content stops growing here, and the stretches on both sides of the
    // column centre it.
    column->setMaximumWidth(520);
    auto* items = new QVBoxLayout(column);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(14);

    auto* card = new QWidget(column);
    card->setObjectName(QStringLiteral("qrCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // White in both looks: the code must stand on a light ground to scan.
    card->setStyleSheet(QStringLiteral("#qrCard { background: %1; border-radius: 24px; border: 1px "
                                       "solid %2; }")
                            .arg(c.qrCard.name(QColor::HexArgb), c.divider.name(QColor::HexArgb)));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(22, 22, 22, 22);
    // The view gets its own copy of the matrix; the one kept in this widget is used again for the
    // export.
    auto* code = new QrCodeView(_matrix, codeColour(), card);
    cardLayout->addWidget(code, 0, Qt::AlignCenter);
    items->addWidget(card, 0, Qt::AlignHCenter);

    auto* heading = new QLabel(QStringLiteral("بارکد ") + status + QStringLiteral(" من"), column);
    heading->setObjectName(QStringLiteral("qrHeading"));
    QFont headingFont = AppFonts::scaled(heading->font(), 1.2);
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    items->addWidget(heading);

    auto* line = new QLabel(
        QStringLiteral(
            "با اسکن کردن این بارکد مشتری‌های شما می‌توانند تمام محصولات شما را با جزییات کامل مشاهده کنند."),
        column);
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignCenter);
    QPalette faint = line->palette();
    faint.setColor(QPalette::WindowText, c.bodyMedium);
    line->setPalette(faint);
    items->addWidget(line);

    items->addWidget(new LinkBox(
        _link, [this] { copyLink(); }, column));

    auto* print = new QPushButton(QStringLiteral("چاپ بارکد در اندازه A4"), column);
    print->setObjectName(QStringLiteral("printA4"));
    print->setIcon(materialIcon(QStringLiteral("print"), IconStyle::Round, 20, c.onPrimary));
    print->setFixedHeight(54);
    print->setCursor(Qt::PointingHandCursor);
    connect(print, &QPushButton::clicked, this, &QRModalWidget::generatePDF);
    items->addWidget(print);
    // Takes the spare height when the viewport is taller than the content, so the items stay
    // together at the top.
    items->addStretch();

    holderRow->addStretch();
    // The large factor against the zero ones beside it gives the column the width first, up to its
    // maximum; only what is left goes to the sides.
    holderRow->addWidget(column, 100);
    holderRow->addStretch();
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);
}

void QRModalWidget::copyLink() {
    const QString status = constants::user().status.value_or(QString());
    // An unset copy port counts as a clipboard that refused the text, and both end in the error
    // message.
    if (_ports.copyText && _ports.copyText(_link)) {
        showSuccess(this, QStringLiteral("لینک ") + status + QStringLiteral(" کپی شد"), 4);
    } else {
        showError(this, QStringLiteral("کپی کردن لینک با مشکل مواجه شد"), 3);
    }
}

void QRModalWidget::generatePDF() {
    const QString buildFailed = QStringLiteral("ساخت فایل PDF بارکد با مشکل مواجه شد");
    // The code as a PNG first, so paper carries exactly the image a phone would share.
    const QImage painted = qrcode::render(_matrix, kImageSide, codeColour());
    QByteArray png;
    QBuffer buffer(&png);
    // The order of the tests matters: a null image is turned away first, and save() needs the
    // buffer already open for writing. The three failures share one message, because the user can
    // do the same about each of them.
    if (painted.isNull() || !buffer.open(QIODevice::WriteOnly) || !painted.save(&buffer, "PNG")) {
        qWarning() << "QR image could not be painted";
        showError(this, buildFailed, 3);
        return;
    }
    // A failed decode gives a null image, which the paint function of the page answers with false.
    const QImage image = QImage::fromData(png, "PNG");
    const QByteArray pdf = pageDocument(image).toPdf(QStringLiteral("qr_code"));
    if (pdf.isEmpty()) {
        qWarning() << "QR page could not be built";
        showError(this, buildFailed, 3);
        return;
    }
    // Just the failed outcome is reported; after the others the method ends without a message of
    // its own.
    if (_ports.printService().sharePdf(pdf, QStringLiteral("qr_code.pdf")) ==
        ShareOutcome::failed) {
        showError(this, QStringLiteral("ذخیره فایل PDF بارکد با مشکل مواجه شد"), 3);
    }
}

QrCodeView::QrCodeView(qrcode::QrMatrix matrix, const QColor& colour, QWidget* parent)
    : QWidget(parent), _matrix(std::move(matrix)), _colour(colour) {
    setObjectName(QStringLiteral("qrCode"));
    // The fixed square keeps the code's size independent of the sheet's width. The exported image
    // has its own side, 200 px, and is scaled to the page later.
    setFixedSize(QRModalWidget::kScreenSide, QRModalWidget::kScreenSide);
}

void QrCodeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    qrcode::paint(painter, QRectF(rect()), _matrix, _colour);
}
