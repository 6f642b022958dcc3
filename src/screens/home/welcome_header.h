#pragma once

#include <QWidget>

#include <functional>

class ConnectingState;
class QHBoxLayout;
class QLabel;
class QToolButton;
class SyncService;

// What the header's chips do.
struct WelcomeHeaderActions {
    std::function<void()> reconnect;
    std::function<void()> openOfflineQueue;
    std::function<void()> showShortcuts;
    std::function<void()> openAnalytics;
    std::function<void()> openReminders;
};

// The home page's top row: the store's logo and name, the link's state, the offline invoices
// waiting to be sent and three shortcut chips (with words only in a wide window).
class WelcomeHeader : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1180;

    WelcomeHeader(ConnectingState* connection, SyncService* sync, WelcomeHeaderActions actions,
                  QWidget* parent = nullptr);

    // Read from the holders again (they notify on change).
    void redraw();

    QToolButton* connectionChip() const { return _connectionChip; }
    QToolButton* offlineChip() const { return _offlineChip; }
    QLabel* storeLine() const { return _storeLine; }
    // "amber", "green" or "red": the connection dot's colour.
    QString connectionDot() const { return _dot; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* _chip(const QString& objectName, const QString& icon, const QString& word,
                       const QString& tooltip, std::function<void()> action);

    ConnectingState* _connection;
    SyncService* _sync;
    WelcomeHeaderActions _actions;
    QLabel* _logo = nullptr;
    QLabel* _storeLine = nullptr;
    QToolButton* _connectionChip = nullptr;
    QToolButton* _offlineChip = nullptr;
    QList<QPair<QToolButton*, QString>> _wordChips;  // chip, its word in a wide header
    QString _dot;
    QString _shownLogo;
};
