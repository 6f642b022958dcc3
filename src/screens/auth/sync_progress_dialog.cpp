/*
 * Covers the window with a barrier and a card that shows how far a download has come. open()
 * creates the overlay and returns at once; from then on the controller's changed signal drives
 * refresh(), which copies status and progress into the labels and the bar. An event filter on the
 * window keeps the overlay at its size. The caller ends it with close(), which also deletes it.
 */
#include "screens/auth/sync_progress_dialog.h"

#include "theme/app_fonts.h"

#include "screens/auth/auth_form_parts.h"
#include "screens/auth/busy_indicator.h"
#include "services/init_download.h"
#include "theme/app_theme.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

SyncProgressDialog::SyncProgressDialog(QWidget* window, SyncProgressController& controller)
    : QWidget(window), _controller(&controller) {
    setObjectName(QStringLiteral("syncProgressDialog"));
    setLayoutDirection(Qt::RightToLeft);
    // close() destroys the dialog, so a caller that keeps the pointer needs a guarded one, as
    // OTPScreen does with its QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    authform::CardSpec spec;
    spec.objectName = QStringLiteral("syncCard");
    spec.fixedWidth = 380;
    spec.margins = QMargins(28, 28, 28, 28);
    spec.spacing = 14;
    spec.radius = 20;
    // A pointer to a ThemeColors member, not a colour: it names which entry of the theme the card
    // uses.
    spec.background = &ThemeColors::dialogBackground;
    spec.placement = authform::CardPlacement::centre;
    QVBoxLayout* column = authform::buildCard(this, spec);
    QWidget* card = column->parentWidget();
    column->addWidget(new BusyIndicator(44, card), 0, Qt::AlignHCenter);
    auto* title =
        new QLabel(QStringLiteral("در حال همگام‌سازی اطلاعات"), card);
    title->setObjectName(QStringLiteral("syncTitle"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont = AppFonts::scaled(titleFont, 1.2);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    _status = new QLabel(card);
    _status->setObjectName(QStringLiteral("syncStatus"));
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    column->addWidget(_status);
    _bar = new QProgressBar(card);
    _bar->setObjectName(QStringLiteral("syncBar"));
    // A thousand steps let the bar move in tenths of a percent, finer than the whole percent in
    // the label.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(8);
    column->addWidget(_bar);
    _percent = new QLabel(card);
    _percent->setObjectName(QStringLiteral("syncPercent"));
    _percent->setAlignment(Qt::AlignCenter);
    column->addWidget(_percent);

    connect(&controller, &SyncProgressController::changed, this, &SyncProgressDialog::refresh);
    if (window) {
        // No layout manages the overlay, so it takes the window's size now and follows later
        // changes through eventFilter().
        window->installEventFilter(this);
        setGeometry(window->rect());
    }
    // Fills the labels from the controller's present state instead of leaving them blank until its
    // first change.
    refresh();
}

SyncProgressDialog* SyncProgressDialog::open(QWidget* context, SyncProgressController& controller) {
    // The top-level window is used, not the widget passed in, so the barrier covers the whole
    // window and not just a sheet inside it.
    QWidget* window = context ? context->window() : nullptr;
    auto* dialog = new SyncProgressDialog(window, controller);
    dialog->show();
    dialog->raise();
    return dialog;
}

QString SyncProgressDialog::statusText() const {
    return _status->text();
}

QString SyncProgressDialog::percentText() const {
    return _percent->text();
}

int SyncProgressDialog::barValue() const {
    return _bar->value();
}

void SyncProgressDialog::refresh() {
    if (!_controller) {
        return;
    }
    const double progress = std::clamp(_controller->progress(), 0.0, 1.0);
    _status->setText(_controller->status());
    _bar->setValue(static_cast<int>(std::lround(progress * 1000)));
    // The bar rounds but the label rounds down, so 0.999 shows 99% and 100% waits for the end. The
    // small addend makes up for binary fractions: 0.29 * 100 comes out just under 29 and would
    // otherwise show as 28%.
    _percent->setText(QString::number(static_cast<int>(std::floor(progress * 100 + 1e-9))) +
                      QLatin1Char('%'));
}

bool SyncProgressDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    // The resize is only observed; passing it on lets the window handle it as usual.
    return QWidget::eventFilter(watched, event);
}

void SyncProgressDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::current().colors.dialogBarrier);
}

// An accepted press is not passed on to the parent widget, so the page underneath does not receive
// it.
void SyncProgressDialog::mousePressEvent(QMouseEvent* event) {
    // The barrier takes the click: the dialog closes only when the download ends.
    event->accept();
}
