#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStackedWidget>
#include <QString>

#include <functional>

// A page that wants to answer back requests itself (the mouse's back button, Alt+Left) instead
// of being popped. Pages that are not BackHandlers are popped when a page lies beneath them.
class BackHandler {
public:
    virtual ~BackHandler() = default;
    virtual void onBackRequested() = 0;
};

// The history of whole-window pages, each known by its route name, shown in one stacked widget:
// only the top page is visible. Pages are created by name through the registered route map and,
// for any other name, the fall-back generator. A removed page is deleted.
class Navigator : public QStackedWidget {
    Q_OBJECT
public:
    using PageFactory = std::function<QWidget*()>;
    using RouteGenerator = std::function<QWidget*(const QString& name)>;

    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    // The navigator that holds the given widget, or nullptr.
    static Navigator* of(const QWidget* widget);
    // The application's root navigator (the one the root view shows), or nullptr.
    static Navigator* root();
    static void setRoot(Navigator* navigator);

    void addRoute(const QString& name, PageFactory factory);
    void setRouteGenerator(RouteGenerator generator);

    // Pushes the named page above the current one.
    QWidget* pushNamed(const QString& name);
    // Pushes an already built page under the given name.
    QWidget* push(const QString& name, QWidget* page);
    // Replaces the top page (it leaves the history) by the named page.
    QWidget* pushReplacementNamed(const QString& name);
    // Pushes the named page and removes every page beneath it down to the topmost page named
    // `untilName`; when no page has that name every other page is removed.
    QWidget* pushNamedAndRemoveUntil(const QString& name, const QString& untilName);
    // Pushes the named page as the only page of the history.
    QWidget* pushNamedAndRemoveAll(const QString& name);

    // Removes the top page. The last page is never removed: the window never goes empty.
    bool pop();
    bool canPop() const { return _entries.size() > 1; }

    // A back request: the top page answers it when it is a BackHandler, otherwise it is popped.
    void requestBack();

    QStringList routeNames() const;
    QString currentRouteName() const;
    QWidget* currentPage() const;
    // Whether the page is still on the history (its navigation is allowed only then).
    bool contains(const QWidget* page) const;
    bool isCurrent(const QWidget* page) const { return currentPage() == page; }

signals:
    void routesChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString name;
        QPointer<QWidget> page;
    };

    QWidget* build(const QString& name);
    void append(const QString& name, QWidget* page);
    void removeEntry(int index);
    void showTop();

    QHash<QString, PageFactory> _routes;
    RouteGenerator _generator;
    QList<Entry> _entries;
};
