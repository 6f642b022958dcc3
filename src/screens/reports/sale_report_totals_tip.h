#pragma once

#include <QLabel>

// The totals pop-up: drawn inside the window beside its icon (to its left, as it opens towards
// the page), kept within the window's edges, and closed by any click outside it or by Escape.
// It shows itself on construction and deletes itself once closed.
class SaleReportTotalsTip : public QLabel {
public:
    static constexpr int kMargin = 8;

    SaleReportTotalsTip(const QString& text, QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _close();

    bool _closing = false;
};
