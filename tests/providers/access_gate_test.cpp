/*
 * Runs accessgate::allow against a real Settings row and records what the gate would show the
 * user. The presenter is swapped once for the whole class, while the database is opened afresh
 * before each test function and data row, so no right carries over. The data rows come from the
 * gate's own table, which means a new row there is tested without a change here. Rights are
 * switched through setFlag, which maps each one to its SettingsStore update.
 */
#include "db/db.h"
#include "providers/access_gate.h"
#include "support/test_env.h"
#include "db/settings_store.h"

#include <QSet>
#include <QtTest>

// Every action in the gate's table is refused with its right's message while the right is off
// (0, or no Settings row at all) and runs while it is on; no action is missing from the table.
namespace {

struct Shown {
    QString text;
    int seconds = 0;
};

// Upper end of the completeness check below. It has to name the last enumerator: an action placed
// after it would not be looked for in the table.
constexpr int kLastAction = static_cast<int>(GatedAction::DebtPayment);

// Writes one right and returns whether the write went through. Only WriteResult::Failed counts as
// failure. None, or a value without a case, gives false, so a caller's QVERIFY fails instead of
// going on with nothing written.
bool setFlag(AccessFlag flag, bool on) {
    DB& db = DB::instance();
    switch (flag) {
        case AccessFlag::AddProduct:
            return SettingsStore(db).updateAddProduct(on) != WriteResult::Failed;
        case AccessFlag::ViewInitProducts:
            return SettingsStore(db).updateViewInitProduct(on) != WriteResult::Failed;
        case AccessFlag::ViewPersonnel:
            return SettingsStore(db).updateViewPersonnel(on) != WriteResult::Failed;
        case AccessFlag::ViewReports:
            return SettingsStore(db).updateViewReport(on) != WriteResult::Failed;
        case AccessFlag::ViewExpense:
            return SettingsStore(db).updateViewExpense(on) != WriteResult::Failed;
        case AccessFlag::AddPurchaseOrder:
            return SettingsStore(db).updateAddPurchaseOrder(on) != WriteResult::Failed;
        case AccessFlag::AddMainOrder:
            return SettingsStore(db).updateAddMainOrder(on) != WriteResult::Failed;
        case AccessFlag::EditProduct:
            return SettingsStore(db).updateEditProduct(on) != WriteResult::Failed;
        case AccessFlag::DecreaseCount:
            return SettingsStore(db).updateDecreaseCount(on) != WriteResult::Failed;
        case AccessFlag::UpdateInvoice:
            return SettingsStore(db).updateUpdateInvoice(on) != WriteResult::Failed;
        case AccessFlag::None:
            break;
    }
    return false;
}

}  // namespace

class AccessGateTest : public QObject {
    Q_OBJECT
    QList<Shown> _shown;
    // Kept so that cleanupTestCase can put it back: the recording lambda captures this object and
    // must not stay installed after it is gone.
    accessgate::RefusalPresenter _previous;

private slots:
    void initTestCase() {
        _previous =
            accessgate::setRefusalPresenter([this](QObject*, const QString& text, int seconds) {
                _shown.append({text, seconds});
            });
    }
    void cleanupTestCase() { accessgate::setRefusalPresenter(_previous); }
    void init() {
        _shown.clear();
        // DB::instance is shared by all the tests, so the previous database is closed before a new
        // directory is opened. The new one starts without a Settings row, which the first refusal
        // check relies on.
        DB::instance().close();
        QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("access_gate"))));
    }

    // Each enumerated action has exactly one row, and each right governs at least one action.
    void tableCoversEveryActionAndRight() {
        QSet<int> actions;
        QSet<int> rights;
        for (const GatedActionRow& row : accessgate::table()) {
            // A second row for the same action fails here, with the row's own text as the message.
            QVERIFY2(!actions.contains(static_cast<int>(row.action)), qPrintable(row.where));
            actions.insert(static_cast<int>(row.action));
            QVERIFY(row.flag != AccessFlag::None);
            rights.insert(static_cast<int>(row.flag));
        }
        for (int action = 0; action <= kLastAction; ++action) {
            QVERIFY2(actions.contains(action), qPrintable(QString::number(action)));
        }
        // The same ten rights that setFlag has cases for. A new right needs a case there, a row in
        // the table and a higher number here.
        QCOMPARE(rights.size(), 10);
    }

    void everyActionFollowsItsRight_data() {
        QTest::addColumn<int>("action");
        QTest::addColumn<int>("flag");
        for (const GatedActionRow& row : accessgate::table()) {
            QTest::newRow(qPrintable(row.where))
                << static_cast<int>(row.action) << static_cast<int>(row.flag);
        }
    }
    void everyActionFollowsItsRight() {
        QFETCH(int, action);
        QFETCH(int, flag);
        const auto gated = static_cast<GatedAction>(action);
        const auto right = static_cast<AccessFlag>(flag);
        const QString refusal = accessgate::refusalOf(gated);
        QVERIFY(!refusal.isEmpty());

        // No Settings row (a new or just cleared database): refused.
        QVERIFY(!accessgate::allow(nullptr, gated));
        QCOMPARE(_shown.size(), 1);
        QCOMPARE(_shown.last().text, refusal);
        QCOMPARE(_shown.last().seconds, 5);

        // Every right on: runs, nothing shown.
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // Walks the rights by number, from 1 up to UpdateInvoice. A number without a case in
        // setFlag makes the check fail, so a gap in the enumeration would be noticed.
        for (int other = 1; other <= static_cast<int>(AccessFlag::UpdateInvoice); ++other) {
            QVERIFY(setFlag(static_cast<AccessFlag>(other), true));
        }
        QVERIFY(accessgate::allow(nullptr, gated));
        QCOMPARE(_shown.size(), 1);

        // Only this right off: refused with this right's message.
        QVERIFY(setFlag(right, false));
        QVERIFY(!accessgate::allow(nullptr, gated));
        QCOMPARE(_shown.size(), 2);
        QCOMPARE(_shown.last().text, refusal);

        // Any other right off leaves it running.
        QVERIFY(setFlag(right, true));
        for (int other = 1; other <= static_cast<int>(AccessFlag::UpdateInvoice); ++other) {
            if (other != flag) {
                QVERIFY(setFlag(static_cast<AccessFlag>(other), false));
            }
        }
        QVERIFY(accessgate::allow(nullptr, gated));
        QCOMPARE(_shown.size(), 2);
    }

    // A flag column holding anything but 1 is off.
    void onlyOneIsOn() {
        QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
        // Written with plain SQL because setFlag takes a bool and so cannot ask for a 2.
        QVERIFY(DB::instance().exec(QStringLiteral("UPDATE Settings SET updateInvoice = 2")));
        QVERIFY(!accessgate::allow(nullptr, GatedAction::InvoiceDelete));
        QCOMPARE(_shown.last().text,
                 QStringLiteral("دسترسی شما به بخش ویرایش فاکتور محدود شده است."));
    }
};

QTEST_MAIN(AccessGateTest)
#include "access_gate_test.moc"
