/*
 * Lets the user pick one of two ways to bring backup formulas into the store, then writes them. A
 * click on a card goes through chooseMode(), which records the mode, redraws both cards and
 * unlocks the button. confirm() then reads the formulas out of the JSON value, sets aside those
 * whose product is not held, writes the rest and closes the sheet. A failure along the way shows a
 * message and returns with the sheet still open.
 */
#include "screens/init_store_product/restore.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "theme/app_theme.h"
#include "theme/app_fonts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// One choice: a radio button, a title and an explanation in a rounded card whose edge is the
// accent colour, 1.5 wide, while it is chosen.
class ModeCard : public QFrame {
public:
    // The card does not mark itself when clicked. It only calls onChoose, and the owner answers
    // with setChosen() on both cards, so the two cannot disagree.
    ModeCard(const QString& title, const QString& explanation, std::function<void()> onChoose,
             QWidget* parent)
        : QFrame(parent), _onChoose(std::move(onChoose)) {
        setCursor(Qt::PointingHandCursor);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        _radio = new QRadioButton(this);
        // Each radio sits alone in its own card, so Qt's grouping by parent could not pair the
        // two; setChosen() keeps them in step instead.
        _radio->setAutoExclusive(false);
        // A click on a radio that is already checked unchecks it first; the callback leads back to
        // setChosen(), which checks it again. setChecked() does not emit clicked, so this does not
        // loop.
        connect(_radio, &QRadioButton::clicked, this, [this] { _onChoose(); });
        auto* texts = new QVBoxLayout;
        auto* heading = new QLabel(title, this);
        heading->setObjectName(QStringLiteral("modeTitle"));
        auto* body = new QLabel(explanation, this);
        body->setObjectName(QStringLiteral("modeExplanation"));
        body->setWordWrap(true);
        texts->addWidget(heading);
        texts->addWidget(body);
        row->addWidget(_radio, 0, Qt::AlignTop);
        row->addLayout(texts, 1);
    }

    void setChosen(bool chosen) {
        _chosen = chosen;
        _radio->setChecked(chosen);
        update();
    }
    bool chosen() const { return _chosen; }

protected:
    // Clicks on the labels fall through to the card and end up here, while the radio handles its
    // own, so one click makes one call.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            _onChoose();
        }
    }
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& colours = AppTheme::current().colors;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal width = _chosen ? 1.5 : 1.0;
        painter.setPen(QPen(_chosen ? colours.primary : colours.divider, width));
        painter.setBrush(colours.surface);
        // The pen is centred on the outline, so the rectangle is drawn in by the pen's width: at
        // 1.5 wide, 0.75 spills outwards and still fits inside the widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(width, width, -width, -width), 12, 12);
    }

private:
    std::function<void()> _onChoose;
    QRadioButton* _radio = nullptr;
    bool _chosen = false;
};

}  // namespace

// Keeps the JSON value as it came. It is read only in confirm(), so a malformed file is reported
// there and not when the sheet opens.
Restore::Restore(const QJsonValue& formulas, QWidget* parent)
    : QWidget(parent), _formulas(formulas) {
    setLayoutDirection(Qt::RightToLeft);
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(QStringLiteral("QLabel#restoreTitle, QLabel#modeTitle { color: %1;"
                                     " font-weight: bold; }"
                                     "QLabel#modeExplanation { color: %2; }")
                          .arg(colours.title.name(), colours.bodyMedium.name()));
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 16);
    column->setSpacing(10);
    auto* title = new QLabel(
        QStringLiteral("انتخاب حالت بازگردانی فرمول‌ها"), this);
    title->setObjectName(QStringLiteral("restoreTitle"));
    QFont font = title->font();
    font = AppFonts::scaled(font, 1.15);
    title->setFont(font);
    column->addWidget(title);
    _replaceCard = new ModeCard(
        QStringLiteral("جایگزینی بک‌آپ موجود"),
        QStringLiteral(
            "تمام فرمول‌های این فایل بک‌آپ جایگزین فرمول‌های قبلی می‌شوند."),
        [this] { chooseMode(formulabackup::RestoreMode::Replace); }, this);
    _newInstanceCard = new ModeCard(
        QStringLiteral("عدم تغییر فرمول‌های فعلی"),
        QStringLiteral(
            "فرمول‌هایی که در نرم‌افزار هستند بدون تغییر مانده و فقط موارد جدید ثبت می‌شوند."),
        [this] { chooseMode(formulabackup::RestoreMode::NewInstance); }, this);
    column->addWidget(_replaceCard);
    column->addWidget(_newInstanceCard);
    column->addStretch(1);
    _confirm = new QPushButton(QStringLiteral("تأیید و بازگردانی"), this);
    _confirm->setMinimumHeight(46);
    // No mode is preselected; the button stays off until chooseMode() has run once.
    _confirm->setEnabled(false);
    connect(_confirm, &QPushButton::clicked, this, &Restore::confirm);
    column->addWidget(_confirm);
}

// The casts hold because the constructor puts a ModeCard in both pointers; they are typed QFrame
// since ModeCard is known only inside this source file.
void Restore::chooseMode(formulabackup::RestoreMode mode) {
    _mode = mode;
    static_cast<ModeCard*>(_replaceCard)->setChosen(mode == formulabackup::RestoreMode::Replace);
    static_cast<ModeCard*>(_newInstanceCard)
        ->setChosen(mode == formulabackup::RestoreMode::NewInstance);
    _confirm->setEnabled(true);
}

void Restore::confirm() {
    // The method is public, so it can be called without the button and its disabled state; the
    // mode is therefore checked again here.
    if (!_mode || _closing) {
        return;
    }
    QString problem;
    const auto formulas = formulabackup::formulasToRestore(_formulas, &problem);
    if (!formulas) {
        showError(this, problem, 3);
        return;
    }
    const formulabackup::HeldProducts held = formulabackup::formulasOfHeldProducts(*formulas);
    // Stops only when formulas were refused and none is left: 5 read and 5 refused ends here,
    // while 5 read and 2 refused goes on with 3.
    if (held.formulas.isEmpty() && held.refused > 0) {
        showError(
            this,
            QStringLiteral(
                "هیچ فرمولی بازگردانی نشد؛ محصول هیچ‌یک از فرمول‌های فایل در این فروشگاه نیست"),
            3);
        return;
    }
    if (!formulabackup::restoreFormulas(held.formulas, *_mode)) {
        // The unit was rolled back: say so, and leave the sheet open for another try.
        showError(
            this,
            QStringLiteral(
                "بازگردانی انجام نشد؛ فرمول‌ها تغییری نکردند"),
            3);
        return;
    }
    // Set only after the write succeeded, so a failed try can be repeated but a finished one
    // cannot run twice.
    _closing = true;
    showSuccess(this, formulabackup::restoredMessage(held.formulas.size(), held.refused), 3);
    CustomModalBottomSheet::closeEnclosing(this);
}
