#include "db/db.h"
#include "route/view_factory.h"
#include "support/product_builder.h"
#include "support/test_env.h"
#include "db/product_store.h"
#include "db/settings_store.h"

#include <QWidget>
#include <QtTest>

#include <memory>

// The one table of views by name, as the home keys, the profile hub, the reminders page and the
// sale screens reach it: each name builds its own screen from its argument, a product no longer
// stored builds nothing, and a name no screen answers to is a placeholder naming it.
class ViewFactoryTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void buildsEachViewByName_data();
    void buildsEachViewByName();
};

void ViewFactoryTest::initTestCase() {
    // A page that asks the server on opening fails at once.
    qputenv("SOLVANTA_SITE_API", "http://127.0.0.1:9/");
}

void ViewFactoryTest::init() {
    QVERIFY(DB::instance().open(testenv::freshDir(QStringLiteral("view_factory"))));
    QVERIFY(SettingsStore(DB::instance()).insertDefaultSettings());
    QVERIFY(
        ProductStore(DB::instance()).insertProduct(ProductBuilder(7).name(QStringLiteral("چای"))));
}

void ViewFactoryTest::buildsEachViewByName_data() {
    QTest::addColumn<QString>("viewName");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<QString>("built");  // the class built; empty: nothing

    QTest::newRow("a side bar page") << "DebtInvoice" << QVariant() << false << "DebtInvoice";
    QTest::newRow("a page with a pushed form")
        << "StoreProfile" << QVariant() << true << "StoreProfile";
    QTest::newRow("the counter from a home key")
        << "SearchedBarcode" << QVariant(QStringLiteral("6260001")) << true << "SearchedBarcode";
    QTest::newRow("a stored product's sheet")
        << "EditeStoreProduct" << QVariant(QStringLiteral("7")) << true << "EditeStoreProduct";
    QTest::newRow("a product no longer stored")
        << "EditeStoreProduct" << QVariant(QStringLiteral("8")) << true << QString();
    QTest::newRow("a dashboard that is no page")
        << "ProfitLossDashboardScreen" << QVariant() << true << "ProfitLossDashboardScreen";
    QTest::newRow("a customer's profile from a sale")
        << "EditeStoreUser"
        << QVariant(QVariantMap{{QStringLiteral("name"), QStringLiteral("مینا")},
                                {QStringLiteral("phone"), QStringLiteral("09120000002")},
                                {QStringLiteral("userId"), 5}})
        << false << "EditeStoreUser";
    QTest::newRow("a name no screen answers to")
        << "NoSuchScreen" << QVariant() << false << "PlaceholderPage";
}

void ViewFactoryTest::buildsEachViewByName() {
    QFETCH(QString, viewName);
    QFETCH(QVariant, argument);
    QFETCH(bool, pushed);
    QFETCH(QString, built);

    std::unique_ptr<QWidget> view(
        pushed ? viewfactory::createPushed(DB::instance(), viewName, argument)
               : viewfactory::create(DB::instance(), viewName, argument));
    if (built.isEmpty()) {
        QVERIFY(!view);
        return;
    }
    QVERIFY(view);
    QCOMPARE(QString::fromLatin1(view->metaObject()->className()), built);
}

QTEST_MAIN(ViewFactoryTest)
#include "view_factory_test.moc"
