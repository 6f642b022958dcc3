#pragma once

#include <QFrame>
#include <QJsonObject>
#include <QList>
#include <QPointer>

class QLineEdit;

// The floating list of catalogue products under the search field: 52 px below the field's top,
// from its left edge (moved left only as far as it must to stay inside its sheet), as wide as the
// window less 48 px, at most 280 px high and scrolling beyond.
// A tap on a row reports its index.
class CatalogueOverlay : public QFrame {
    Q_OBJECT
public:
    static constexpr int kTopOffset = 52;
    static constexpr int kWidthMargin = 48;
    static constexpr int kMaxHeight = 280;

    CatalogueOverlay(QLineEdit* anchor, const QList<QJsonObject>& products, QWidget* host);
    int rowCount() const { return _rows; }
    void place();

signals:
    void picked(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QLineEdit> _anchor;
    int _rows = 0;
    int _contentHeight = 0;
};
