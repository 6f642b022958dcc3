#pragma once

#include "services/supplier_orders.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class BusyIndicator;
class CardGrid;
class DB;
class Navigator;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace checkout {

// One state card of the hub.
struct _CategoryData {
    QString title;
    QString subtitle;
    int count = 0;
    QString icon;
    QColor color;
    std::array<QColor, 2> gradientColors;
    bool isUrgent = false;
    supplierorders::OrderState page = supplierorders::OrderState::Waiting;
};

// The supplier-order hub: the store's orders with its suppliers sorted into their six states,
// counted, and shown as cards that open each state's list page. It reads the InvoiceModels
// table when it starts, when asked, and when a list page it opened closes; it listens to nothing
// else. The list and detail pages open over it inside the hub's own page stack, so the hub works
// alike as a side-bar page and in a sheet.
class AllOrdersCategory : public QWidget {
    Q_OBJECT
public:
    explicit AllOrdersCategory(DB& db, QWidget* parent = nullptr);
    ~AllOrdersCategory() override;

    // Reads the table again; the counts and the shared lists follow.
    void getData();

    bool isLoading() const { return _isLoading; }
    int count(supplierorders::OrderState state) const { return _counts[std::size_t(state)]; }
    QString searchQuery() const { return _searchQuery; }
    QLineEdit* searchField() const { return _searchField; }
    // The cards drawn now, in order.
    const QList<_CategoryData>& shownCards() const { return _shown; }
    CardGrid* cardGrid() const { return _grid; }
    // The banner's total line and the new-orders pill (empty when it is hidden).
    QString totalText() const;
    QString newOrdersText() const;
    QString sectionPillText() const;
    // The stack the list and detail pages are pushed on.
    Navigator* pages() const { return _pages; }
    // Opens a state's list page over the hub.
    void _openCategoryPage(supplierorders::OrderState page);

    // The six cards with the counts given, in order.
    static QList<_CategoryData> categories(const std::array<int, 6>& counts);
    // Whether the card passes the search.
    static bool matches(const _CategoryData& card, const QString& query);

signals:
    // A load finished (tests wait on it).
    void loaded();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Reads the orders on a worker; `quiet` keeps the hub shown until they are there.
    void _read(bool quiet);
    QWidget* _buildHeader();
    QWidget* _buildSummaryBanner(int total);
    QWidget* _buildMiniMetric(const QColor& colour, const QString& icon, const QString& label,
                              const QString& figure);
    QWidget* _buildSearchBar();
    QWidget* _buildCategoryCard(const _CategoryData& card);
    void _redraw();
    void _restyle();

    DB& _db;
    bool _isLoading = true;
    QString _searchQuery;
    std::array<int, 6> _counts{};
    QList<_CategoryData> _shown;
    quint64 _loadSerial = 0;
    // The recounts a closing category page asks for; cut when the hub itself goes, as its pages
    // then close with it.
    QList<QMetaObject::Connection> _pageCloseRecounts;

    Navigator* _pages = nullptr;
    QWidget* _hubPage = nullptr;
    QWidget* _header = nullptr;
    QToolButton* _back = nullptr;
    QLabel* _badge = nullptr;
    QToolButton* _refresh = nullptr;
    QStackedWidget* _body = nullptr;
    BusyIndicator* _busy = nullptr;
    QWidget* _content = nullptr;
    QVBoxLayout* _contentLayout = nullptr;
    QWidget* _searchBox = nullptr;
    QLineEdit* _searchField = nullptr;
    QToolButton* _clearSearch = nullptr;
    QWidget* _banner = nullptr;
    QWidget* _section = nullptr;
    QLabel* _sectionPill = nullptr;
    QLabel* _totalLabel = nullptr;
    QLabel* _newOrdersPill = nullptr;
    QWidget* _emptySearch = nullptr;
    CardGrid* _grid = nullptr;
};

}  // namespace checkout
