#pragma once

#include <QWidget>

class DB;
class QStackedWidget;

// The sheet that ends the account's sessions on every other device: the server sends a code
// by SMS, and the code sheet (SessionOTPScreen) confirms it.
class DeleteSession : public QWidget {
    Q_OBJECT
public:
    explicit DeleteSession(DB& db, QWidget* parent = nullptr);

    bool isBusy() const { return _busy; }
    void requestRemoval();

private:
    void _setBusy(bool busy);

    DB& _db;
    bool _busy = false;
    QStackedWidget* _button = nullptr;
};
