#include "ui/start_gate.h"

#include "constants.h"
#include "db/db.h"
#include "db/session_store.h"
#include "services/account_sign_out.h"
#include "ui/root_view.h"
#include "db/account_store.h"

StartGatePorts defaultStartGatePorts() {
    StartGatePorts ports;
    ports.readAccounts = []() -> std::optional<int> {
        DB& db = DB::instance();
        // getUser gives an empty list also when the table cannot be read: ask first whether
        // it can be.
        if (!SessionStore(db).accountsReadable()) {
            return std::nullopt;
        }
        const QList<userModel> rows = AccountStore(db).getUser();
        if (rows.size() == 1) {
            constants::setUser(rows.first());
        }
        return int(rows.size());
    };
    ports.clearDatabase = [] {
        // Sales made offline and never sent stay, to be sent once their store signs in again.
        return accountsignout::signOut(DB::instance(), AccountStore::UnsentSales::Keep);
    };
    ports.refreshStatistics = [](QWidget* gate) {
        // The holder belongs to the root view of the gate's window (made when first read).
        QWidget* window = gate ? gate->window() : nullptr;
        MyApp* root = window ? qobject_cast<MyApp*>(window) : nullptr;
        if (!root && window) {
            root = window->findChild<MyApp*>();
        }
        if (root) {
            root->statisticsProvider().refresh();
        }
    };
    return ports;
}
