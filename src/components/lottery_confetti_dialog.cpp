/*
 * Shows a lottery discount on a card over falling confetti and reports whether the user applies
 * it, declines it or dismisses the dialog. open() lays the dialog over the whole window of the
 * calling widget; the first show places the card, starts the frame timer and fades the card in.
 * Each timer tick moves the leaves through LeafPainter and repaints them behind the card. Both
 * buttons and a press outside the card end in _finish, which stores the answer before closing,
 * because the finished handler set up in open() reads it from there.
 */
#include "components/lottery_confetti_dialog.h"

#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "util/number_to_words.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kLeafCount = 100;
// 16 ms a frame is about 62 frames a second. Leaf speeds are per frame, so changing this also
// changes how fast the confetti falls.
constexpr int kFrameMs = 16;

// The rounded card with its diagonal purple gradient.
class LotteryCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The theme colours are read on every paint, not kept. The area outside the rounded corners
    // stays unpainted, so the confetti shows there.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
        const ThemeColors& c = AppTheme::current().colors;
        gradient.setColorAt(0, c.lotteryFrom);
        gradient.setColorAt(1, c.lotteryTo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawRoundedRect(rect(), 24, 24);
    }
};

// The colours are written into the style sheet once, when the button is made. arg() fills by
// number, not by position: %1 is the background, %2 the darker hover shade and %3 the text. The
// button has no parent until its layout is added to the card's.
QPushButton* makeButton(const QString& text, const QColor& colour) {
    auto* button = new QPushButton(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %3; border: none;"
                                         " border-radius: 12px; padding: 12px; font-weight: bold; }"
                                         "QPushButton:hover { background: %2; }")
                              .arg(colour.name(), colour.darker(112).name(),
                                   AppTheme::current().colors.onImage.name()));
    return button;
}

}  // namespace

QList<QColor> LeafPainter::palette() {
    return materialFamilyColours();
}

// Positions are fractions of the area (0 to 1), diameters run from 4 to 12 pixels and speeds from
// 0.002 to 0.005 of the height per frame. At 16 ms a frame a full fall takes between 500 frames (8
// s) and 200 frames (3.2 s). The palette must hold at least one colour, as one is picked by index.
// The same generator state gives the same leaves, so the order of the draws matters.
QList<Leaf> LeafPainter::makeLeaves(QRandomGenerator& random, int count) {
    const QList<QColor> colours = palette();
    QList<Leaf> leaves;
    leaves.reserve(count);
    for (int i = 0; i < count; ++i) {
        Leaf leaf;
        leaf.x = random.generateDouble();
        leaf.y = random.generateDouble();
        leaf.diameter = 4 + random.generateDouble() * 8;
        leaf.color = colours.at(int(random.bounded(quint32(colours.size()))));
        leaf.speed = 0.002 + random.generateDouble() * 0.003;
        leaves << leaf;
    }
    return leaves;
}

// A leaf past the bottom starts again at the top in the same column: 0.999 plus 0.004 is 1.003,
// which becomes 0.
void LeafPainter::advance(QList<Leaf>& leaves) {
    for (Leaf& leaf : leaves) {
        leaf.y += leaf.speed;
        if (leaf.y > 1) {
            leaf.y = 0;
        }
    }
}

// Scales the fractions to the given size, so the pattern fits an area of any size. The painter's
// pen and brush are left changed.
void LeafPainter::paint(QPainter& painter, const QSizeF& size, const QList<Leaf>& leaves) {
    painter.setPen(Qt::NoPen);
    for (const Leaf& leaf : leaves) {
        painter.setBrush(leaf.color);
        const qreal r = leaf.diameter / 2;
        painter.drawEllipse(QPointF(leaf.x * size.width(), leaf.y * size.height()), r, r);
    }
}

LotteryConfettiDialog::LotteryConfettiDialog(qint64 discountAmount, QWidget* parent)
    : QDialog(parent),
      _amount(discountAmount),
      // Not seeded by the caller: every opening draws a new pattern.
      _random(QRandomGenerator::global()->generate()),
      _card(new LotteryCard(this)),
      _apply(makeButton(QStringLiteral("اعمال 😍"), AppTheme::current().colors.lotteryApply)),
      _cancel(makeButton(QStringLiteral("لغو"), AppTheme::current().colors.lotteryCancel)) {
    // An overlay inside the parent's window rather than a window of its own: the confetti covers
    // the whole window above the dimming and below the card.
    if (parent) {
        setWindowFlags(Qt::Widget);
    }
    // With no background of its own, the dialog lets the window show through wherever the painted
    // colour is translucent.
    setAttribute(Qt::WA_NoSystemBackground);
    setLayoutDirection(Qt::RightToLeft);
    _leaves = LeafPainter::makeLeaves(_random, kLeafCount);

    auto* column = new QVBoxLayout(_card);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("🎉 تبریک!"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(AppFonts::textFont(24, QFont::Bold));
    const QString onCard = AppTheme::current().colors.onImage.name();
    QColor veil = AppTheme::current().colors.onImage;
    // 38 of 255 is about 15 % opacity. The style sheet below needs the HexArgb form, since the
    // plain name() drops the alpha.
    veil.setAlpha(38);
    title->setStyleSheet(QStringLiteral("color: %1;").arg(onCard));
    auto* sentence = new QLabel(amountSentence());
    sentence->setWordWrap(true);
    sentence->setAlignment(Qt::AlignCenter);
    sentence->setFont(AppFonts::textFont(16, QFont::Medium));
    sentence->setStyleSheet(QStringLiteral("color: %1;").arg(onCard));
    auto* offer = new QLabel(QStringLiteral(" در همین فاکتور اعمال کنید 😍"));
    offer->setAlignment(Qt::AlignCenter);
    offer->setWordWrap(true);
    offer->setFont(AppFonts::textFont(15, QFont::Bold));
    offer->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 12px; padding: 10px;")
            .arg(onCard, veil.name(QColor::HexArgb)));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addWidget(_cancel, 1);
    buttons->addWidget(_apply, 1);
    column->addWidget(title);
    column->addWidget(sentence);
    column->addWidget(offer);
    column->addLayout(buttons);

    connect(_apply, &QPushButton::clicked, this, [this] {
        _finish(QVariantMap{{QStringLiteral("approvedDiscount"), true}});
    });
    // Declining still gives a map, with the value false; that is how the caller tells it from a
    // dismissal, which gives none.
    connect(_cancel, &QPushButton::clicked, this, [this] {
        _finish(QVariantMap{{QStringLiteral("approvedDiscount"), false}});
    });
}

QString LotteryConfettiDialog::amountSentence() const {
    return QStringLiteral("مشتری شما ") + digitsToPersianWords(QString::number(_amount)) +
           QStringLiteral(" تومان تخفیف قرعه‌کشی دارد");
}

// Without a context there is no window to cover: `done` gets none at once and the return value is
// null. Otherwise the dialog deletes itself after closing, so the returned pointer must not be
// kept beyond that.
LotteryConfettiDialog* LotteryConfettiDialog::open(
    QWidget* context, qint64 discountAmount, std::function<void(std::optional<QVariantMap>)> done) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) {
        if (done) {
            done(std::nullopt);
        }
        return nullptr;
    }
    auto* dialog = new LotteryConfettiDialog(discountAmount, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // It covers the whole window but is the page's: its answer goes to the page only while the
    // page lives, and it goes with the page.
    const QPointer<QWidget> owner = context;
    connect(dialog, &QDialog::finished, dialog, [dialog, owner, done] {
        if (done && owner) {
            done(dialog->result());
        }
    });
    // Hiding and deleting does not emit finished, so no answer is sent for a page that is gone.
    connect(context, &QObject::destroyed, dialog, [dialog] {
        dialog->hide();
        dialog->deleteLater();
    });
    dialog->setGeometry(window->rect());
    dialog->show();
    dialog->raise();
    // As a child widget the dialog is not activated like a window, so it has to take the focus
    // itself to get key presses.
    dialog->setFocus();
    return dialog;
}

void LotteryConfettiDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (parentWidget() && !isWindow()) {
        setGeometry(parentWidget()->rect());
    }
    // Leaves 40 pixels on each side, within 260 to 520: a window 800 wide gives 520, one 400 wide
    // gives 320, and one 300 wide gives 260 instead of 220.
    const int width = std::max(260, std::min(this->width() - 80, 520));
    _card->setFixedWidth(width);
    // The width has to be fixed first, because the height of the wrapped text depends on it, and
    // centring needs the final size.
    _card->adjustSize();
    _card->move((this->width() - _card->width()) / 2, (height() - _card->height()) / 2);
    // A timer id of 0 means not running, so another show during the animation starts neither a
    // second timer nor a second fade.
    if (!_frameTimer) {
        _frameTimer = startTimer(kFrameMs, Qt::PreciseTimer);
        // The card fades in over 800 ms; its shadow comes once it is opaque (one effect at a time).
        auto* fade = new QGraphicsOpacityEffect(_card);
        fade->setOpacity(0);
        _card->setGraphicsEffect(fade);
        auto* animation = new QPropertyAnimation(fade, "opacity", this);
        animation->setDuration(800);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QPropertyAnimation::finished, _card, [this] {
            auto* shadow = new QGraphicsDropShadowEffect(_card);
            shadow->setBlurRadius(32);
            shadow->setOffset(0, 8);
            shadow->setColor(AppTheme::current().colors.cardShadow);
            // The card owns its effect, and setting a new one deletes the old. Doing this only
            // after the animation has finished keeps it from losing its target midway.
            _card->setGraphicsEffect(shadow);
        });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Moves one step per tick whatever time has passed, so late ticks slow the fall instead of making
// leaves jump.
void LotteryConfettiDialog::timerEvent(QTimerEvent* event) {
    if (event->timerId() != _frameTimer) {
        QDialog::timerEvent(event);
        return;
    }
    LeafPainter::advance(_leaves);
    update();
}

// The dimming goes first and the leaves over it; the card is a child widget and so is painted
// after both.
void LotteryConfettiDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppTheme::current().colors.dialogDimming);
    LeafPainter::paint(painter, size(), _leaves);
}

void LotteryConfettiDialog::mousePressEvent(QMouseEvent* event) {
    // A click outside the card closes with no result.
    if (!_card->geometry().contains(event->position().toPoint())) {
        _finish(std::nullopt);
        return;
    }
    QDialog::mousePressEvent(event);
}

// The result must be stored before done() or reject(), as both emit finished before they return.
// Declining and dismissing end with the same Rejected code, so only the stored result tells them
// apart.
void LotteryConfettiDialog::_finish(std::optional<QVariantMap> result) {
    if (_frameTimer) {
        killTimer(_frameTimer);
        _frameTimer = 0;
    }
    _result = std::move(result);
    if (_result) {
        done(_result->value(QStringLiteral("approvedDiscount")).toBool() ? Accepted : Rejected);
    } else {
        reject();
    }
}
