#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QStackedLayout;

// What the start gate needs from the rest of the program; defaultStartGatePorts() wires the
// database, the global values and the statistics holder.
struct StartGatePorts {
    // Reads the account rows and gives their number, or nothing when reading failed. When there
    // is exactly one row it also makes that row the signed-in account.
    std::function<std::optional<int>()> readAccounts;
    // Empties the local copy (the database's clearing keeps sales never sent to the server);
    // false when the clearing failed.
    std::function<bool()> clearDatabase;
    // Refreshes the dashboard statistics of the window that shows `gate`, once, after the
    // gate's first frame.
    std::function<void(QWidget* gate)> refreshStatistics;
};

StartGatePorts defaultStartGatePorts();

// The start gate ("/home"): with exactly one stored store account it opens the entry point as
// the only page; with none or several it clears the database and opens onboarding above itself.
class CheckConnections : public QWidget {
    Q_OBJECT
public:
    explicit CheckConnections(QWidget* parent = nullptr);
    explicit CheckConnections(StartGatePorts ports, QWidget* parent = nullptr);

    // Reads the account rows and leads on. Started with the gate and by the retry button.
    void checkConnection();
    // Refreshes the dashboard statistics.
    void addAllOrders();
    // Calls the support line; a desktop has no dialler, so it does nothing here.
    void dialPhoneNumber();

    bool isLoading() const { return _loading; }

private:
    void setLoading(bool loading);
    bool isShown() const;

    StartGatePorts _ports;
    bool _loading = true;
    QStackedLayout* _views = nullptr;
    QWidget* _waitingView = nullptr;
    QWidget* _errorView = nullptr;
};
