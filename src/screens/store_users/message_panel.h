#pragma once

#include "bus/safe_background_service.h"
#include "db/read_result.h"
#include "models/group_sms_rules.h"
#include "models/store_user.h"
#include "screens/store_users/send_message_approve.h"

#include <QDate>
#include <QFuture>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class Clock;
class DB;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The group SMS panel: an audience built from the stored customers (all of them page by page,
// one of ten ready-made audiences, the buyers of a date range or of one product), ticked or
// unticked one by one, a text with its parts counted, and the send handed to the confirmation
// sheet. Audience queries read on a worker connection; a newer list request makes the rows of an
// older one still running be dropped.
class MessagePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;

    struct Ports {
        const Clock* clock = nullptr;  // the system clock when none
        int pageDelayMs = 300;
        std::function<std::optional<int>()> balance;
        SendMessageApprove::Post post;
    };
    static Ports defaultPorts();

    explicit MessagePanel(DB& db, QWidget* parent = nullptr);
    MessagePanel(DB& db, Ports ports, QWidget* parent = nullptr);

    void fetchInitialUsers();
    void loadMoreUsers();
    void choosePreset(int index);
    // The buyers of a date range (Gregorian days), as the date boxes set it.
    void filterByDates(const QDate& from, const QDate& to);
    void clearDates();
    void filterByProduct(qint64 productId, int limit);
    void openProductPicker();
    void setMessage(const QString& text);
    void toggle(int index);
    void selectAll(bool on);
    void send();

    const QList<StoreUser>& users() const { return _users; }
    int selectedCount() const;
    bool isLoading() const { return _loading; }
    bool hasMore() const { return _hasMore; }
    bool isFiltered() const { return _filtered; }
    QString filterLabel() const { return _filterLabel; }
    groupsms::Length length() const { return _length; }
    QString messageText() const;
    QPlainTextEdit* messageField() const { return _message; }
    QString startText() const { return _startText; }
    QString endText() const { return _endText; }

signals:
    void listLoaded();

private:
    void _build();
    void _enterFiltered();
    void _runQuery(QFuture<ReadResult<QList<QVariantMap>>> query, const QString& failure,
                   const QString& labelAfter);
    void _addUserRows(const QList<QVariantMap>& rows);
    // A customer stored by any device: a listed one shows its new details, a new one joins the
    // full list (an audience keeps to its own rule).
    void _followStoredUser(qint64 id);
    void _rebuildRows();
    void _refresh();
    void _pickDates();
    QDate _today() const;

    DB& _db;
    Ports _ports;
    QList<StoreUser> _users;
    int _page = 0;
    bool _hasMore = true;
    bool _loading = false;
    bool _filtered = false;
    quint64 _generation = 0;
    QString _filterLabel = QStringLiteral("فیلتر گذاری مشتری‌ها");
    QString _startText;
    QString _endText;
    groupsms::Length _length;
    BusSubscription _addedUsers;
    BusSubscription _editedUsers;

    QComboBox* _presets = nullptr;
    QLabel* _startBox = nullptr;
    QLabel* _endBox = nullptr;
    QPushButton* _clearDates = nullptr;
    QLabel* _lengthBadge = nullptr;
    QPlainTextEdit* _message = nullptr;
    QLabel* _countBadge = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _rows = nullptr;
    QLabel* _emptyText = nullptr;
    QLabel* _bottomCount = nullptr;
    QLabel* _bottomParts = nullptr;
};
