/*
 * Shows a spinner with a text and, when asked to, a progress line kept up to date by polling. A
 * timer that runs only while the view is shown calls _follow, which asks WholePeriodBook about the
 * file and writes or hides the line. setWaitsForBook decides whether it asks at all.
 */
#include "screens/analytics/dashboard_loading_view.h"

#include "components/splash_screen.h"
#include "screens/components/dashboard_parts.h"
#include "services/whole_period_book.h"
#include "util/digits.h"

#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Often enough that the figure moves as the making does, rarely enough to cost nothing.
constexpr int kPollMs = 250;

}  // namespace

DashboardLoadingView::DashboardLoadingView(const QString& filePath, const QString& text,
                                           QWidget* parent)
    : QWidget(parent), _filePath(filePath) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    _spinner = new LoadingSpinner(this, 40);
    layout->addWidget(_spinner, 0, Qt::AlignHCenter);
    _text = dashboard::label(text, 14, true, this);
    _text->setAlignment(Qt::AlignCenter);
    layout->addWidget(_text);
    _progress = dashboard::label(QString(), 12, false, this);
    _progress->setObjectName(QStringLiteral("bookProgress"));
    _progress->setAlignment(Qt::AlignCenter);
    _progress->setWordWrap(true);
    _progress->hide();
    layout->addWidget(_progress);
    layout->addStretch(1);
    _poll.setInterval(kPollMs);
    connect(&_poll, &QTimer::timeout, this, &DashboardLoadingView::_follow);
}

QString DashboardLoadingView::progressWords(double done) {
    // Clamped, then rounded down, so that 100 appears only at the very end: 0.999 still reads 99.
    const int percent = int(std::floor(std::clamp(done, 0.0, 1.0) * 100));
    return QStringLiteral(
               "ارقام کل دوره برای نخستین بار از همه فاکتورها آماده می‌شود: ") +
           persianDigits(QString::number(percent)) + QStringLiteral("٪\n") +
           QStringLiteral(
               "دوره‌های دیگر در این میان آماده‌اند؛ می‌توانید صفحه را ترک کنید.");
}

void DashboardLoadingView::setWaitsForBook(bool waits) {
    _waitsForBook = waits;
    // Applied at once, so the line does not lag behind by up to one poll.
    _follow();
}

QString DashboardLoadingView::progressText() const {
    // isHidden() tells the label's own state; isVisible() would also be false whenever the whole
    // view is hidden.
    return _progress->isHidden() ? QString() : _progress->text();
}

void DashboardLoadingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The first tick comes only after a full interval, so the line is brought up to date before
    // the timer starts.
    _follow();
    _poll.start();
}

void DashboardLoadingView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    _poll.stop();
}

void DashboardLoadingView::_follow() {
    // Empty both when the load does not wait and when no progress is reported; either way the line
    // goes.
    const std::optional<double> done =
        _waitsForBook ? WholePeriodBook::makingProgress(_filePath) : std::nullopt;
    if (!done) {
        _progress->hide();
        return;
    }
    _progress->setText(progressWords(*done));
    _progress->show();
}
