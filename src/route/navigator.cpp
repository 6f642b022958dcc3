/*
 * Keeps a history of named pages beside the stacked widget and shows its last entry. The functions
 * that take a route name build the page first and leave the history alone when nothing is built;
 * then entries are appended or removed, and showTop() raises the last page and emits
 * routesChanged(). Back requests come from two shortcuts and an application-wide event filter and
 * meet in requestBack(). The entry list and the widget stack change together in append() and
 * removeEntry(), so history changes must go through those two.
 */
#include "route/navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShortcut>

namespace {
// The guarded pointer turns null by itself when the root navigator is destroyed, so root() does
// not return a dangling one.
QPointer<Navigator> g_root;
}

Navigator::Navigator(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, &Navigator::requestBack);
    auto* backKey = new QShortcut(QKeySequence(Qt::Key_Back), this);
    backKey->setContext(Qt::WindowShortcut);
    connect(backKey, &QShortcut::activated, this, &Navigator::requestBack);
    // The mouse's back button may be pressed over any child page.
    qApp->installEventFilter(this);
}

Navigator::~Navigator() {
    qApp->removeEventFilter(this);
}

// The walk starts at the widget itself, so a navigator passed in is its own answer; with nested
// navigators the innermost wins.
Navigator* Navigator::of(const QWidget* widget) {
    for (auto* w = widget; w; w = w->parentWidget()) {
        if (auto* nav = qobject_cast<Navigator*>(const_cast<QWidget*>(w))) {
            return nav;
        }
    }
    return nullptr;
}

Navigator* Navigator::root() {
    return g_root.data();
}

void Navigator::setRoot(Navigator* navigator) {
    g_root = navigator;
}

void Navigator::addRoute(const QString& name, PageFactory factory) {
    _routes.insert(name, std::move(factory));
}

void Navigator::setRouteGenerator(RouteGenerator generator) {
    _generator = std::move(generator);
}

// A registered route wins over the generator. If its factory returns nullptr, that is the answer
// and the generator is not asked.
QWidget* Navigator::build(const QString& name) {
    if (auto it = _routes.constFind(name); it != _routes.constEnd()) {
        return (*it)();
    }
    if (_generator) {
        return _generator(name);
    }
    return nullptr;
}

void Navigator::append(const QString& name, QWidget* page) {
    // A page that already has an object name keeps it; the route name only fills an empty one.
    page->setObjectName(page->objectName().isEmpty() ? name : page->objectName());
    addWidget(page);
    _entries.append(Entry{name, page});
}

void Navigator::removeEntry(int index) {
    Entry entry = _entries.takeAt(index);
    if (entry.page) {
        // removeWidget() neither deletes nor hides the page, which stays a child of this widget,
        // hence hide(). Deletion is deferred because the page's own handler may be what asked for
        // the removal and is still running.
        removeWidget(entry.page);
        entry.page->hide();
        entry.page->deleteLater();
    }
}

void Navigator::showTop() {
    if (auto* top = currentPage()) {
        setCurrentWidget(top);
    }
    emit routesChanged();
}

QWidget* Navigator::push(const QString& name, QWidget* page) {
    if (!page) {
        return nullptr;
    }
    append(name, page);
    showTop();
    return page;
}

QWidget* Navigator::pushNamed(const QString& name) {
    return push(name, build(name));
}

QWidget* Navigator::pushReplacementNamed(const QString& name) {
    QWidget* page = build(name);
    if (!page) {
        return nullptr;
    }
    // The old top's index is taken before the append, and the new page goes in before the old one
    // leaves, so the stack is not empty in between. On an empty history the index is -1 and
    // nothing is removed.
    const int oldTop = int(_entries.size()) - 1;
    append(name, page);
    if (oldTop >= 0) {
        removeEntry(oldTop);
    }
    showTop();
    return page;
}

QWidget* Navigator::pushNamedAndRemoveUntil(const QString& name, const QString& untilName) {
    QWidget* page = build(name);
    if (!page) {
        return nullptr;
    }
    int keep = 0;  // entries [0, keep) stay
    // Searching from the end finds the topmost match. With [home, list, detail] and untilName
    // "list", keep becomes 2; the append makes four entries, then index 2 (detail) is removed,
    // leaving [home, list, new]. Without a match keep stays 0 and just the new page remains.
    for (int i = int(_entries.size()) - 1; i >= 0; --i) {
        if (_entries[i].name == untilName) {
            keep = i + 1;
            break;
        }
    }
    append(name, page);
    while (_entries.size() - 1 > keep) {
        removeEntry(keep);
    }
    showTop();
    return page;
}

QWidget* Navigator::pushNamedAndRemoveAll(const QString& name) {
    QWidget* page = build(name);
    if (!page) {
        return nullptr;
    }
    append(name, page);
    while (_entries.size() > 1) {
        removeEntry(0);
    }
    showTop();
    return page;
}

bool Navigator::pop() {
    if (!canPop()) {
        return false;
    }
    removeEntry(int(_entries.size()) - 1);
    showTop();
    return true;
}

void Navigator::requestBack() {
    QWidget* top = currentPage();
    // BackHandler is not a QObject, so qobject_cast cannot find it. With an empty history top is
    // null, the cast gives null, and pop() refuses.
    if (auto* handler = dynamic_cast<BackHandler*>(top)) {
        handler->onBackRequested();
        return;
    }
    pop();
}

QStringList Navigator::routeNames() const {
    QStringList names;
    for (const auto& e : _entries) {
        names << e.name;
    }
    return names;
}

QString Navigator::currentRouteName() const {
    return _entries.isEmpty() ? QString() : _entries.constLast().name;
}

QWidget* Navigator::currentPage() const {
    return _entries.isEmpty() ? nullptr : _entries.constLast().page.data();
}

bool Navigator::contains(const QWidget* page) const {
    for (const auto& e : _entries) {
        if (e.page == page) {
            return true;
        }
    }
    return false;
}

bool Navigator::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // The first delivery is to the widget under the pointer; consuming it stops the
        // propagation, so one press makes one request.
        if (mouse->button() == Qt::BackButton && widget && isVisible() &&
            widget->window() == window()) {
            requestBack();
            return true;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}
