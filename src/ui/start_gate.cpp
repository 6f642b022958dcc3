/*
 * Builds the page that decides where the program leads after the splash, using only the ports it
 * is given. The constructor stacks a waiting page and an error page, then queues the statistics
 * refresh and the account check. checkConnection reads the number of account rows and asks the
 * navigator for the next route. A failed read or a failed clearing ends on the error page, whose
 * retry button runs the same check again. _loading and the visible page change together in
 * setLoading.
 */
#include "ui/start_gate.h"

#include "theme/app_fonts.h"

#include "components/show_message.h"
#include "components/splash_screen.h"
#include "route/navigator.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The new view belongs to `parent`, and its spinner and label belong to the view, so nothing here
// needs deleting by hand.
QWidget* buildWaitingView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("gateWaiting"));
    auto* layout = new QVBoxLayout(view);
    layout->addStretch();
    layout->addWidget(new LoadingSpinner(view), 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* text = new QLabel(QStringLiteral("در حال بررسی ارتباط"), view);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addStretch();
    return view;
}

}  // namespace

// Delegates with the program's real wiring; the other constructor lets a caller supply its own
// ports.
CheckConnections::CheckConnections(QWidget* parent)
    : CheckConnections(defaultStartGatePorts(), parent) {}

CheckConnections::CheckConnections(StartGatePorts ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("CheckConnections"));
    // Both pages must be in this layout before setLoading runs, because it switches between them
    // by pointer.
    _views = new QStackedLayout(this);
    _waitingView = buildWaitingView(this);

    _errorView = new QWidget(this);
    _errorView->setObjectName(QStringLiteral("gateError"));
    auto* errorLayout = new QVBoxLayout(_errorView);
    errorLayout->addStretch();
    auto* heading = new QLabel(QStringLiteral("خطایی نامشخصی رخ داد"), _errorView);
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    bold = AppFonts::scaled(bold, 1.3);
    heading->setFont(bold);
    auto* explanation = new QLabel(
        QStringLiteral(
            "لطفا مطمعن شوید که آخرین نسخه نرم افزار را نصب کرده اید. در صورت عدم رفع مشکل با پشتیبانی سولوانتا تماس بگیرید"),
        _errorView);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    auto* retry = new QPushButton(QStringLiteral("بارگزاری مجدد"), _errorView);
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, &CheckConnections::checkConnection);
    auto* support = new QPushButton(QStringLiteral("تماس با پشتیبان"), _errorView);
    support->setObjectName(QStringLiteral("supportTag"));
    support->setFlat(true);
    connect(support, &QPushButton::clicked, this, &CheckConnections::dialPhoneNumber);
    errorLayout->addWidget(heading);
    errorLayout->addSpacing(8);
    errorLayout->addWidget(explanation);
    errorLayout->addSpacing(16);
    errorLayout->addWidget(retry, 0, Qt::AlignHCenter);
    errorLayout->addWidget(support, 0, Qt::AlignHCenter);
    errorLayout->addStretch();

    _views->addWidget(_waitingView);
    _views->addWidget(_errorView);
    // Matches the initial _loading of true, so the flag and the page agree before the first check.
    _views->setCurrentWidget(_waitingView);

    // After the first frame: the statistics refresh; beside it, the account check. Both are
    // queued so that the navigator has finished placing the gate before it leads on.
    QTimer::singleShot(0, this, &CheckConnections::addAllOrders);
    // The gate is the context object of both timers, so a gate destroyed before the event loop
    // reaches them is not called.
    QTimer::singleShot(0, this, &CheckConnections::checkConnection);
}

// False means more than "not loading": it brings up the error page with the retry button. A check
// that leads on to another route therefore leaves the waiting page in place.
void CheckConnections::setLoading(bool loading) {
    _loading = loading;
    _views->setCurrentWidget(loading ? _waitingView : _errorView);
}

// Also false when the gate stands in no navigator. checkConnection asks this before it opens a
// route, so a gate that is covered by another page does not push one over it.
bool CheckConnections::isShown() const {
    const Navigator* nav = Navigator::of(this);
    return nav && nav->isCurrent(this);
}

// The ports answer directly, so the whole decision is made within this call. An unset readAccounts
// counts as a failed read, while an unset clearDatabase counts as nothing to clear.
void CheckConnections::checkConnection() {
    setLoading(true);
    const std::optional<int> rows = _ports.readAccounts ? _ports.readAccounts() : std::nullopt;
    // An absent number is a failed read and must stay apart from zero rows: zero goes on to clear
    // the database, which a passing read error must not do.
    if (!rows) {
        qWarning() << "start gate: reading the account rows failed";
        showError(this, QStringLiteral("بارگزاری اطلاعات با خطا همراه بود"), 3);
        setLoading(false);
        return;
    }
    if (*rows == 1) {
        if (auto* nav = Navigator::of(this); nav && isShown()) {
            // No "login" route lies beneath, so the entry point becomes the only page.
            nav->pushNamedAndRemoveUntil(QStringLiteral("entry_point"), QStringLiteral("login"));
        }
        return;
    }
    // None, or several (a broken state): start over from onboarding.
    // Old data left behind must not reach the next account: a failed clearing stops here, with
    // the retry at hand.
    if (_ports.clearDatabase && !_ports.clearDatabase()) {
        qWarning() << "start gate: clearing the database failed";
        showError(this, QStringLiteral("بارگزاری اطلاعات با خطا همراه بود"), 3);
        setLoading(false);
        return;
    }
    if (auto* nav = Navigator::of(this); nav && isShown()) {
        nav->pushNamed(QStringLiteral("onbording"));
    }
}

// Nothing is awaited or reported here, so the outcome of the refresh has no effect on where the
// gate leads.
void CheckConnections::addAllOrders() {
    if (_ports.refreshStatistics) {
        _ports.refreshStatistics(this);
    }
}

void CheckConnections::dialPhoneNumber() {}
