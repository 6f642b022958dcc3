/*
 * Shows a label over the anchor's window until the user presses elsewhere or hits Escape. The
 * constructor sizes it, places it and starts filtering the whole application's events; the filter
 * leads to _close, which undoes this and deletes the label.
 */
#include "screens/reports/sale_report_totals_tip.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

SaleReportTotalsTip::SaleReportTotalsTip(const QString& text, QWidget* anchor)
    : QLabel(text, anchor->window()) {
    setObjectName(QStringLiteral("reportTotalsTip"));
    setLayoutDirection(Qt::RightToLeft);
    setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    setStyleSheet(
        QStringLiteral("background: black; color: white; padding: 12px; border-radius: 8px;"));
    QWidget* host = parentWidget();
    setMaximumWidth(std::max(1, host->width() - 2 * kMargin));
    adjustSize();
    const QPoint below = anchor->mapTo(host, QPoint(0, anchor->height()));
    // The tip's right edge meets the anchor's left edge: 300 less a width of 200 gives 100. The
    // inner max keeps the upper bound from dropping below kMargin, which std::clamp does not
    // allow.
    const int x = std::clamp(below.x() - width(), kMargin,
                             std::max(kMargin, host->width() - width() - kMargin));
    const int y =
        std::clamp(below.y(), kMargin, std::max(kMargin, host->height() - height() - kMargin));
    move(x, y);
    show();
    raise();
    qApp->installEventFilter(this);
}

bool SaleReportTotalsTip::eventFilter(QObject* watched, QEvent* event) {
    if (_closing || !watched->isWidgetType()) {
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        if (!rect().contains(mapFromGlobal(at))) {
            _close();
        }
        // The press goes on to its target, unlike Escape, which is consumed.
        return false;
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        _close();
        return true;
    }
    return false;
}

void SaleReportTotalsTip::_close() {
    _closing = true;
    qApp->removeEventFilter(this);
    hide();
    // Deferred because eventFilter of this same object is still running.
    deleteLater();
}
