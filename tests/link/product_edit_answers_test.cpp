#include <QtTest>

#include "db/db.h"
#include "server/broadcast_answers.h"
#include "services/product_edit.h"
#include "support/broadcast_fixture.h"

#include <QJsonDocument>

// What the edit sheet and its stock sheets send, answered by the server double and applied on a
// device: the fields under the names the branches read, the expiry only after a pick, the sent
// count never applied, the stock moved once by the units sent, a write-off booked as an expense,
// and the answer events naming their product.
namespace {

struct Store {
    QVariantMap memory;
    QList<QByteArray> media;

    Store() {
        testserver::rememberProducts(memory, {QVariantMap{{"id", 1},
                                                          {"name", "چای"},
                                                          {"count", 2.5},
                                                          {"price", 10000},
                                                          {"productionPrice", 12500}}});
    }

    // The sheet's message through the double, over the wire, applied here.
    bfix::Applied send(const QString& message) {
        testserver::AnswerContext context{
            7, memory, [this](const QString&, const QByteArray& b) { media << b; }};
        const auto answers = testserver::answerFor(bfix::json(message), context);
        if (answers.size() != 1) {
            return {};
        }
        return bfix::apply(bfix::json(
            QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(answers.first().broadcast))
                                  .toJson(QJsonDocument::Compact))));
    }
};

productedit::EditForm tea() {
    productedit::EditForm form;
    form.id = 1;
    form.givenName = QStringLiteral("چای");
    form.givenPrice = 10000;
    form.givenProductionPrice = 12500;
    form.currentCount = 99;  // what the sheet showed; never applied
    form.name = QStringLiteral("چای سبز");
    form.price = QStringLiteral("11,000");
    form.unit = QStringLiteral("بسته");
    form.expired = QStringLiteral("1404/01/01");  // the start-up value, not picked
    form.off = QStringLiteral("5");
    return form;
}

}  // namespace

class ProductEditAnswersTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("product_edit_answers")));
        QVERIFY(bfix::seedProduct(1, 2.5, 10000, 12500, QStringLiteral("چای")));
        QVERIFY(bfix::seedProduct(2, 4, 5000, 3000));
        QVERIFY(bfix::exec("UPDATE StoreProducts SET expired = '2025-03-21' WHERE id = 1"));
        QVERIFY(bfix::seedAccount());
    }

    void editAppliedUnderTheBranchsNames() {
        Store store;
        const bfix::Applied applied = store.send(productedit::updateMessageText(tea()));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(bfix::value("SELECT name || '|' || price || '|' || pastPrice || '|' || unit || "
                             "'|' || off || '|' || count || '|' || expired FROM StoreProducts "
                             "WHERE id = 1"),
                 QStringLiteral("چای سبز|11000|10000|بسته|5|2.5|2025-03-21"));
        QCOMPARE(applied.payload(QStringLiteral("approvedUpdateStoreProduct")).value("productId"),
                 QVariant(1));
    }

    void pickedExpiryAndPicture() {
        Store store;
        productedit::EditForm form = tea();
        form.expired = QStringLiteral("2026/05/01");
        form.changeDate = QStringLiteral("1");
        form.imageBase64 = QString::fromLatin1(QByteArray("picture bytes").toBase64());
        form.imageFileName = QStringLiteral("tea.jpg");
        const bfix::Applied applied = store.send(productedit::updateMessageText(form));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(bfix::value("SELECT expired FROM StoreProducts WHERE id = 1"),
                 QStringLiteral("2026/05/01"));
        QVERIFY(bfix::value("SELECT image FROM StoreProducts WHERE id = 1")
                    .endsWith(QStringLiteral("media/products/1_tea.jpg")));
        QCOMPARE(store.media, QList<QByteArray>{QByteArray("picture bytes")});
    }

    void stockMovedOnceByTheUnitsSent() {
        Store store;
        bfix::Applied applied = store.send(productedit::increaseMessageText(
            1, QStringLiteral("12,000"), QStringLiteral("9,000"), QStringLiteral("003")));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(bfix::value("SELECT count || '|' || price || '|' || productionPrice || '|' || "
                             "pastPrice || '|' || pastProductionPrice FROM StoreProducts WHERE "
                             "id = 1"),
                 QStringLiteral("5.5|12000|9000|10000|12500"));
        QCOMPARE(applied.payload(QStringLiteral("approvedEditProductCount")),
                 (QVariantMap{{"count", 5.5}, {"storeProductId", 1}}));

        // One written off as an expense at the new cost; the other product is untouched.
        applied = store.send(productedit::decreaseMessageText(1, QStringLiteral("1"), true));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id = 1"),
                 QStringLiteral("4.5"));
        QCOMPARE(bfix::value("SELECT name || '|' || price FROM Expenses"),
                 QStringLiteral("کسر موجودی چای|9000"));
        QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id = 2"), QStringLiteral("4"));

        // Without the tick no expense; more than the stock leaves 0.
        applied = store.send(productedit::decreaseMessageText(1, QStringLiteral("9"), false));
        QVERIFY2(applied.ok, qPrintable(applied.error));
        QCOMPARE(bfix::value("SELECT count FROM StoreProducts WHERE id = 1"), QStringLiteral("0"));
        QCOMPARE(bfix::rowCount(QStringLiteral("Expenses")), 1);
    }
};

QTEST_GUILESS_MAIN(ProductEditAnswersTest)
#include "product_edit_answers_test.moc"
