#include "services/barcode_card.h"

#include "util/code128.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace barcodecard {

QString shownName(const QString& name) {
    if (name.size() <= kNameLimit) {
        return name;
    }
    return name.left(kNameLimit) + QStringLiteral(" ...");
}

void paint(QPainter& painter, const QRectF& area, const QString& name, const QString& serial) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xDD, 0xDD, 0xDD), 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    const QRectF inner = area.adjusted(16, 12, -16, -12);
    QFont bold = painter.font();
    bold.setBold(true);
    bold.setPixelSize(15);
    painter.setFont(bold);
    painter.setPen(Qt::black);
    const QFontMetricsF nameMetrics(bold);
    const QRectF nameBox(inner.left(), inner.top(), inner.width(), nameMetrics.height() + 4);
    painter.drawText(nameBox, Qt::AlignCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(shownName(name), Qt::ElideRight, nameBox.width()));

    QFont spaced = bold;
    spaced.setPixelSize(14);
    spaced.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    const QFontMetricsF serialMetrics(spaced);
    const QRectF serialBox(inner.left(), inner.bottom() - serialMetrics.height() - 2, inner.width(),
                           serialMetrics.height() + 2);

    const std::vector<bool> bars = code128::encode(serial);
    const qreal barsTop = nameBox.bottom() + 8;
    const qreal barsHeight = serialBox.top() - 6 - barsTop;
    if (!bars.empty() && barsHeight > 0) {
        // Whole pixels per module keep every bar the same width on screen and in the file.
        const qreal module = std::max<qreal>(1.0, std::floor(inner.width() / qreal(bars.size())));
        const qreal width = std::min(inner.width(), module * qreal(bars.size()));
        const QRectF barsBox(inner.center().x() - width / 2, barsTop, width, barsHeight);
        code128::paint(painter, barsBox, bars, Qt::black);
    }
    painter.setFont(spaced);
    // Left to right whatever the window's direction, centred; the spacing after the last digit
    // is not counted so the digits sit in the middle.
    painter.setLayoutDirection(Qt::LeftToRight);
    painter.drawText(serialBox.adjusted(kLetterSpacing, 0, 0, 0), Qt::AlignCenter, serial);
    painter.restore();
}

QImage render(const QString& name, const QString& serial, qreal pixelRatio) {
    const QSize pixels(qRound(kSize.width() * pixelRatio), qRound(kSize.height() * pixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(pixelRatio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(QPointF(0, 0), kSize), name, serial);
    painter.end();
    return image;
}

QString exportFileName(const QString& name) {
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    for (const QChar c : name) {
        safe.append(reserved.contains(c) || c.category() == QChar::Other_Control ? QChar(u'_') : c);
    }
    while (safe.contains(QStringLiteral(".."))) {
        safe.replace(QStringLiteral(".."), QStringLiteral("_"));
    }
    safe = safe.trimmed();
    // A leading dot would hide the file.
    while (safe.startsWith(QLatin1Char('.'))) {
        safe.remove(0, 1);
    }
    if (safe.isEmpty()) {
        safe = QStringLiteral("product");
    }
    return safe + QStringLiteral("_barcode.png");
}

QString exportPng(const QString& folder, const QString& name, const QString& serial) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists()) {
        qWarning() << "Barcode export: the download folder does not exist";
        return QString();
    }
    const QString path = dir.absoluteFilePath(exportFileName(name));
    // The name cannot step out of the folder; checked once more on the final path.
    if (QFileInfo(path).absolutePath() != dir.absolutePath()) {
        return QString();
    }
    const QImage image = render(name, serial);
    // A plain write: a picture for printing needs no sync to disk, which costs far more than
    // drawing and encoding it.
    QFile file(path);
    if (image.isNull() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !image.save(&file, "PNG")) {
        qWarning() << "Barcode export failed:" << file.errorString();
        return QString();
    }
    return path;
}

}  // namespace barcodecard
