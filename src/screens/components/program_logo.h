#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// A round logo frame: a disc of `fill`, the program's own logo ("assets/logo/logo.png") filling
// it when `withLogo` (where the picture is missing, the named icon stands in the middle), and an
// accent ring of `ringWidth` around it.
void paintLogoCircle(QPainter& painter, const QRectF& circle, const QColor& fill, qreal ringWidth,
                     const QString& fallbackIcon, bool withLogo = true);
