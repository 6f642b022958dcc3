#pragma once

#include <QColor>
#include <QDialog>
#include <QList>
#include <QRandomGenerator>
#include <QVariantMap>

#include <functional>
#include <optional>

// One piece of confetti: x and y as fractions of the area (from the left and the top), the
// diameter in pixels, the colour and the fall per frame as a fraction of the area's height.
struct Leaf {
    qreal x = 0;
    qreal y = 0;
    qreal diameter = 4;
    QColor color;
    qreal speed = 0.002;
};

// Draws leaves as filled circles; advances them one frame at a time.
class LeafPainter {
public:
    static QList<QColor> palette();  // the 18 Material primary colours
    static QList<Leaf> makeLeaves(QRandomGenerator& random, int count = 100);
    // Adds each leaf's speed to y; a leaf past 1 starts again at 0.
    static void advance(QList<Leaf>& leaves);
    static void paint(class QPainter& painter, const QSizeF& size, const QList<Leaf>& leaves);
};

// Tells the cashier that the customer holds a club lottery discount and asks whether to apply
// it to this invoice. Closes with {"approvedDiscount": true|false}; a click outside the card
// closes with no result.
class LotteryConfettiDialog : public QDialog {
    Q_OBJECT
public:
    LotteryConfettiDialog(qint64 discountAmount, QWidget* parent = nullptr);

    // The map the dialog closed with; empty when it was dismissed by a click outside.
    std::optional<QVariantMap> result() const { return _result; }
    const QList<Leaf>& leaves() const { return _leaves; }
    QString amountSentence() const;

    // Opens the dialog over the window of `context` (window-modal, not blocking) and hands the
    // closing value to `done` (nullopt for a click outside) while `context` lives; it closes
    // when `context` goes.
    static LotteryConfettiDialog* open(QWidget* context, qint64 discountAmount,
                                       std::function<void(std::optional<QVariantMap>)> done);

    QWidget* card() const { return _card; }
    class QPushButton* applyButton() const {
        return _apply;
    }
    class QPushButton* cancelButton() const {
        return _cancel;
    }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void _finish(std::optional<QVariantMap> result);

    qint64 _amount;
    QList<Leaf> _leaves;
    QRandomGenerator _random;
    QWidget* _card;
    class QPushButton* _apply;
    class QPushButton* _cancel;
    int _frameTimer = 0;
    std::optional<QVariantMap> _result;
};
