#pragma once

#include "bus/safe_background_service.h"
#include "db/read_result.h"
#include "models/store_user.h"
#include "screens/invoice/detail/invoice_cards.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <vector>

class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The store's customers, 50 at a time as the list is scrolled, in name order or by their total
// purchases (the sum of every invoice of their phone), with a search over name, phone and row
// id. The "+" opens the new-customer sheet, a row opens the customer's profile; what they hand
// back is shown at once.
class StoreUsersList : public QWidget {
    Q_OBJECT
public:
    explicit StoreUsersList(DB& db, const InvoiceScreenServices& services = {},
                            QWidget* parent = nullptr);

    static constexpr int kPageSize = 50;

    const QList<StoreUser>& loadedUsers() const { return _loaded; }
    const QList<StoreUser>& searchResults() const { return _searchResults; }
    // The list on screen: the search results while the field holds any text.
    const QList<StoreUser>& shownUsers() const;
    bool isLoading() const { return _loading; }
    bool isAtEnd() const { return _end; }
    int pageNumber() const { return _page; }
    QString sortKey() const { return _sortKey; }
    QLineEdit* searchField() const { return _search; }
    QScrollArea* scrollArea() const { return _scroll; }
    QLabel* emptyTitle() const { return _emptyTitle; }
    QList<QPushButton*> rows() const { return _rows; }

    void _loadUsersPage();
    void chooseSort(const QString& key);
    void _addNewUser();
    void _editUser(int shownIndex);
    // What the two sheets hand back (the list applies them as when the sheets close).
    void applyNewUser(const QVariantMap& result);
    void applyEditedUser(qint64 userId, const QVariantMap& result);

    // Persian digits as ASCII; Arabic-Indic digits stay as they are.
    static QString convertPersianToEnglishNumbers(const QString& text);
    static QString _getInitials(const QString& name);
    static QPair<QString, QString> _getAvatarGradient(const QString& name);

private:
    void _onScroll(int value);
    void _onSearchChanged(const QString& text);
    void _runSearch(const QString& text);
    void _appendPage(const ReadResult<QList<StoreUser>>& page, quint64 generation);
    void _showList();
    void _restyleChips();
    QPushButton* _row(const StoreUser& user, int index);
    // A customer added or edited by any device: its row follows the stored one.
    void _followStoredUser(qint64 id);
    // Whether a customer of this id is held already.
    bool _holds(qint64 id) const;
    // The rows shown read again as the store now holds them, those made since the list began
    // first.
    void _readShownAgain();

    DB& _db;
    InvoiceScreenServices _services;
    QList<StoreUser> _loaded;
    QList<StoreUser> _searchResults;
    bool _loading = false;
    bool _end = false;
    int _page = 1;
    QString _sortKey = QStringLiteral("alphabet");
    // Each sort change starts a new generation; a page read for an older one is dropped.
    quint64 _generation = 0;
    quint64 _searchGeneration = 0;
    // The highest customer number when the list began: customers numbered after it are new.
    qint64 _seqIdMark = 0;
    QTimer _debounce;

    QLineEdit* _search = nullptr;
    QToolButton* _clear = nullptr;
    QList<QPair<QString, QPushButton*>> _chips;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _rowsLayout = nullptr;
    QWidget* _loadingRow = nullptr;
    QWidget* _empty = nullptr;
    QLabel* _emptyTitle = nullptr;
    QLabel* _emptyText = nullptr;
    QList<QPushButton*> _rows;
    std::vector<BusSubscription> _subscriptions;
};
