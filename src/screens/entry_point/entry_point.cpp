#include "screens/entry_point/entry_point.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

EntryPoint::EntryPoint(QWidget* parent) : EntryPoint(defaultEntryPointPorts(), parent) {}

EntryPoint::EntryPoint(EntryPointPorts ports, QWidget* parent)
    : QWidget(parent), m_ports(std::move(ports)) {
    setObjectName(QStringLiteral("EntryPoint"));
    const QDateTime created = m_ports.now ? m_ports.now() : QDateTime::currentDateTime();
    // So that the first back request always asks for a second one.
    m_lastRefusedBack = created.addSecs(-4);

    m_stack = new QStackedWidget(this);
    m_stack->setObjectName(QStringLiteral("pageStack"));
    for (int i = 0; i < entry_pages::kCount; ++i) {
        QWidget* page = m_ports.createPage ? m_ports.createPage(i) : nullptr;
        if (!page) {
            page = entry_pages::createPage(i);
        }
        m_desktopPages.append(page);
        m_stack->addWidget(page);
    }
    m_stack->setCurrentIndex(m_selectedIndex);

    m_shell = new DesktopShell(
        m_stack, m_selectedIndex, [this](int index) { selectPage(index); }, m_ports.shell, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_shell);

    QTimer::singleShot(0, this, &EntryPoint::loadData);
}

QWidget* EntryPoint::page(int index) const {
    return m_desktopPages.value(index);
}

bool EntryPoint::isShown() const {
    // Standing alone (no navigator, as in a test window) counts as shown.
    const Navigator* nav = Navigator::of(this);
    return !nav || nav->contains(this);
}

void EntryPoint::loadData() {
    const std::optional<bool> unsent =
        m_ports.readHasUnsentInvoices ? m_ports.readHasUnsentInvoices() : std::nullopt;
    if (!unsent) {
        return;  // the flag keeps its value and the uploader is not started from here
    }
    if (isShown() && m_ports.setNotSaveInvoice) {
        m_ports.setNotSaveInvoice(this, *unsent);
    }
    if (m_ports.startUploader) {
        m_ports.startUploader();
    }
}

void EntryPoint::selectPage(int index) {
    if (index < 0 || index >= entry_pages::kCount) {
        return;
    }
    const AccessFlag flag = entry_pages::accessFlagOf(index);
    if (flag != AccessFlag::None) {
        const FlagAnswer answer =
            m_ports.readAccessFlag ? m_ports.readAccessFlag(flag) : FlagAnswer::Failed;
        if (answer == FlagAnswer::Failed) {
            return;
        }
        if (answer != FlagAnswer::Granted) {
            if (isShown() && m_ports.showError) {
                m_ports.showError(this, entry_pages::refusalMessage(flag), 5);
            }
            return;
        }
    }
    if (!isShown()) {
        return;
    }
    m_selectedIndex = index;
    m_stack->setCurrentIndex(index);
    m_shell->setSelectedIndex(index);
}

bool EntryPoint::onWillPop() {
    const QDateTime now = m_ports.now ? m_ports.now() : QDateTime::currentDateTime();
    if (m_lastRefusedBack.msecsTo(now) <= kExitWindowMs) {
        return true;
    }
    m_lastRefusedBack = now;
    if (m_ports.showError) {
        m_ports.showError(this, QStringLiteral("برای خروج دوباره دکمه خروج را بزنید"), 2);
    }
    return false;
}

void EntryPoint::onBackRequested() {
    if (m_selectedIndex != 0) {
        selectPage(0);
        return;
    }
    if (!onWillPop() || !isShown()) {
        return;
    }
    // Popping the only page would leave an empty window: a desktop program closes instead.
    Navigator* nav = Navigator::of(this);
    if (nav && nav->canPop() && nav->currentPage() == this) {
        nav->pop();
        return;
    }
    if (m_ports.closeWindow) {
        m_ports.closeWindow(this);
    } else if (QWidget* w = window(); w && w != this) {
        w->close();
    }
}
