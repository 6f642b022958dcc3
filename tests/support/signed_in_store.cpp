/*
 * Prepares the process-wide database and account that a signed-in device has. The account is set
 * only after the database and its default settings succeeded, so a false return leaves the user in
 * `constants` as it was.
 */
#include "support/signed_in_store.h"

#include "constants.h"
#include "db/db.h"
#include "db/settings_store.h"
#include "support/test_env.h"

namespace signedinstore {

bool open(const QString& name) {
    DB& db = DB::instance();
    db.close();
    if (!db.open(testenv::freshDir(name)) || !SettingsStore(db).insertDefaultSettings()) {
        return false;
    }
    userModel account;
    account.id = 7;
    account.userName = QStringLiteral("09120000001");
    account.userCode = QStringLiteral("SC-7");
    account.name = QStringLiteral("کافه نمونه");
    account.status = QStringLiteral("کافه");
    constants::setUser(account);
    constants::setActiveProvider(true);
    return true;
}

}  // namespace signedinstore
