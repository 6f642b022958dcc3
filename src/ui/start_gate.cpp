#include "ui/start_gate.h"

#include "theme/app_fonts.h"

#include "components/splash_screen.h"
#include "route/navigator.h"

#include <QDebug>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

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

CheckConnections::CheckConnections(QWidget* parent)
    : CheckConnections(defaultStartGatePorts(), parent) {}

CheckConnections::CheckConnections(StartGatePorts ports, QWidget* parent)
    : QWidget(parent), m_ports(std::move(ports)) {
    setObjectName(QStringLiteral("CheckConnections"));
    m_views = new QStackedLayout(this);
    m_waitingView = buildWaitingView(this);

    m_errorView = new QWidget(this);
    m_errorView->setObjectName(QStringLiteral("gateError"));
    auto* errorLayout = new QVBoxLayout(m_errorView);
    errorLayout->addStretch();
    auto* heading = new QLabel(QStringLiteral("خطایی نامشخصی رخ داد"), m_errorView);
    heading->setAlignment(Qt::AlignCenter);
    QFont bold = heading->font();
    bold.setBold(true);
    bold = AppFonts::scaled(bold, 1.3);
    heading->setFont(bold);
    auto* explanation = new QLabel(
        QStringLiteral("لطفا مطمعن شوید که آخرین نسخه نرم افزار را نصب کرده اید. در صورت "
                       "عدم رفع مشکل با پشتیبانی سولوانتا تماس بگیرید"),
        m_errorView);
    explanation->setAlignment(Qt::AlignCenter);
    explanation->setWordWrap(true);
    auto* retry = new QPushButton(QStringLiteral("بارگزاری مجدد"), m_errorView);
    retry->setObjectName(QStringLiteral("retryButton"));
    connect(retry, &QPushButton::clicked, this, &CheckConnections::checkConnection);
    auto* support = new QPushButton(QStringLiteral("تماس با پشتیبان"), m_errorView);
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

    m_views->addWidget(m_waitingView);
    m_views->addWidget(m_errorView);
    m_views->setCurrentWidget(m_waitingView);

    // After the first frame: the statistics refresh; beside it, the account check. Both are
    // queued so that the navigator has finished placing the gate before it leads on.
    QTimer::singleShot(0, this, &CheckConnections::addAllOrders);
    QTimer::singleShot(0, this, &CheckConnections::checkConnection);
}

void CheckConnections::setLoading(bool loading) {
    m_loading = loading;
    m_views->setCurrentWidget(loading ? m_waitingView : m_errorView);
}

bool CheckConnections::isShown() const {
    const Navigator* nav = Navigator::of(this);
    return nav && nav->isCurrent(this);
}

void CheckConnections::checkConnection() {
    setLoading(true);
    const std::optional<int> rows = m_ports.readAccounts ? m_ports.readAccounts() : std::nullopt;
    if (!rows) {
        qWarning() << "start gate: reading the account rows failed";
        if (m_ports.showError) {
            m_ports.showError(this, QStringLiteral("بارگزاری اطلاعات با خطا همراه بود"), 3);
        }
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
    if (m_ports.clearDatabase && !m_ports.clearDatabase()) {
        qWarning() << "start gate: clearing the database failed";
        if (m_ports.showError) {
            m_ports.showError(this, QStringLiteral("بارگزاری اطلاعات با خطا همراه بود"), 3);
        }
        setLoading(false);
        return;
    }
    if (auto* nav = Navigator::of(this); nav && isShown()) {
        nav->pushNamed(QStringLiteral("onbording"));
    }
}

void CheckConnections::addAllOrders() {
    if (m_ports.refreshStatistics) {
        m_ports.refreshStatistics(this);
    }
}

void CheckConnections::dialPhoneNumber() {}
