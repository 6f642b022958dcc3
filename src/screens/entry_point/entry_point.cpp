#include "screens/entry_point/entry_point.h"

#include "components/show_message.h"
#include "platform/clock.h"
#include "providers/access_gate.h"

#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

EntryPoint::EntryPoint(DB& db, QWidget* parent)
    : EntryPoint(db, defaultEntryPointPorts(db), parent) {}

EntryPoint::EntryPoint(DB& db, EntryPointPorts ports, QWidget* parent)
    : QWidget(parent), _db(db), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("EntryPoint"));
    const QDateTime created = _ports.now ? _ports.now() : Clock::system().now();
    // So that the first back request always asks for a second one.
    _lastRefusedBack = created.addSecs(-4);

    _stack = new QStackedWidget(this);
    _stack->setObjectName(QStringLiteral("pageStack"));
    // An empty slot holds each page's place until the page is first shown: building all of them
    // (and their first loads) at start kept a large store's home waiting for seconds.
    for (int i = 0; i < entry_pages::kCount; ++i) {
        _desktopPages.append(nullptr);
        _stack->addWidget(new QWidget(_stack));
    }
    ensurePage(_selectedIndex);
    _stack->setCurrentIndex(_selectedIndex);

    _shell = new DesktopShell(
        _stack, _selectedIndex, [this](int index) { selectPage(index); }, _ports.shell, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_shell);

    QTimer::singleShot(0, this, &EntryPoint::loadData);
}

QWidget* EntryPoint::page(int index) {
    return ensurePage(index);
}

QWidget* EntryPoint::ensurePage(int index) {
    if (index < 0 || index >= _desktopPages.size()) {
        return nullptr;
    }
    if (QWidget* built = _desktopPages.at(index)) {
        return built;
    }
    QWidget* page = _ports.createPage ? _ports.createPage(index) : nullptr;
    if (!page) {
        page = entry_pages::createPage(_db, index);
    }
    _desktopPages[index] = page;
    // The page takes its slot's place; the shown page stays shown.
    QWidget* shown = _stack->currentWidget();
    QWidget* slot = _stack->widget(index);
    _stack->insertWidget(index, page);
    _stack->removeWidget(slot);
    if (shown != slot) {
        _stack->setCurrentWidget(shown);
    }
    slot->deleteLater();
    return page;
}

bool EntryPoint::isShown() const {
    // Standing alone (no navigator, as in a test window) counts as shown.
    const Navigator* nav = Navigator::of(this);
    return !nav || nav->contains(this);
}

void EntryPoint::loadData() {
    if (_ports.prepareProductSearch) {
        _ports.prepareProductSearch();
    }
    const std::optional<bool> unsent =
        _ports.readHasUnsentInvoices ? _ports.readHasUnsentInvoices() : std::nullopt;
    if (!unsent) {
        return;  // the flag keeps its value and the uploader is not started from here
    }
    if (isShown() && _ports.setNotSaveInvoice) {
        _ports.setNotSaveInvoice(this, *unsent);
    }
    if (_ports.startUploader) {
        _ports.startUploader();
    }
}

void EntryPoint::selectPage(int index) {
    if (index < 0 || index >= entry_pages::kCount) {
        return;
    }
    // An entry point no longer shown selects nothing and shows no refusal.
    if (!isShown()) {
        return;
    }
    const std::optional<GatedAction> gate = entry_pages::gateOf(index);
    if (gate && !accessgate::allow(this, *gate)) {
        return;
    }
    _selectedIndex = index;
    ensurePage(index);
    _stack->setCurrentIndex(index);
    _shell->setSelectedIndex(index);
}

bool EntryPoint::onWillPop() {
    const QDateTime now = _ports.now ? _ports.now() : Clock::system().now();
    if (_lastRefusedBack.msecsTo(now) <= kExitWindowMs) {
        return true;
    }
    _lastRefusedBack = now;
    showError(this, QStringLiteral("برای خروج دوباره دکمه خروج را بزنید"), 2);
    return false;
}

void EntryPoint::onBackRequested() {
    if (_selectedIndex != 0) {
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
    if (_ports.closeWindow) {
        _ports.closeWindow(this);
    } else if (QWidget* w = window(); w && w != this) {
        w->close();
    }
}
