/*
 * Takes valid sample broadcasts, damages copies of them with one random generator, and feeds them
 * to a BroadcastHandler over the real database. Each damaged frame runs inside an outer
 * transaction: the stored state is read before and after, events and the running number are
 * checked, a valid frame follows, and the whole unit is undone. The sample itself is then applied
 * for good, because later samples build on what earlier ones stored. Problems are collected as
 * text and judged once at the end, together with the seed. One table-driven test checks the helper
 * that closes cut JSON by itself.
 */
#include <QtTest>

#include "db/db.h"
#include "link/broadcast_handler.h"
#include "link/broadcast_kinds.h"
#include "link/broadcast_reading.h"
#include "link/db_link_database.h"
#include "platform/clock.h"
#include "services/event_outlet.h"
#include "support/broadcast_fixture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <set>

// Damaged broadcasts of every kind, made at random from the valid samples: missing keys, values
// of the wrong type (also deep inside lists and maps), a frame under another kind's name, and JSON
// text cut off and closed again. Whatever arrives, the handler must not crash; a broadcast that
// fails must leave no write, no event and no running number behind; and the valid broadcast that
// follows must apply. The seed is fixed (SOLVANTA_FUZZ_SEED picks another) and printed on failure.
namespace {

// Keeps only the event names, in order of arrival; what the events carried is dropped.
struct RecordingOutlet : EventOutlet {
    QStringList names;
    void invoke(const QString& name, const QVariantMap&) override { names << name; }
};

// The handler logs every rejected broadcast; thousands of them would drown the test's output.
bool gQuiet = false;
QtMessageHandler gPrevious = nullptr;
// Critical and fatal messages pass even while gQuiet is set. The null check on gPrevious covers a
// message that arrives before initTestCase has stored the earlier handler.
void quietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (gQuiet && (type == QtDebugMsg || type == QtInfoMsg || type == QtWarningMsg))
        return;
    if (gPrevious)
        gPrevious(type, context, message);
}

constexpr char16_t kQuote = 0x22;
constexpr char16_t kBackslash = 0x5c;

// QJsonObject keeps its keys sorted, so equal frames give equal text whatever the order of
// insertion. That keeps a cut at a given position repeatable, and it means that a cut loses the
// keys that sort last first.
QString compact(const QVariantMap& map) {
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

// Values of every JSON type, and texts that look like numbers, times or broken JSON.
QVariant strangeValue(QRandomGenerator& rng) {
    // The generator picks by position, so adding or moving an entry changes every later draw, and
    // an old seed then no longer reproduces the same frames. 9007199254740993 is 2^53 + 1, the
    // first whole number a double cannot hold exactly.
    static const QList<QVariant> values = {
        QVariant(),
        true,
        false,
        0,
        -1,
        2.5,
        1e300,
        QVariant(qint64(9007199254740993LL)),
        QString(),
        QStringLiteral("abc"),
        QStringLiteral("12:30"),
        QStringLiteral("'"),
        QStringLiteral("[{\"productId\":1,"),
        QStringLiteral("{\"a\":"),
        QStringLiteral("null"),
        QStringLiteral("-0"),
        QVariantList{},
        QVariantList{1, QStringLiteral("x"), QVariant()},
        QVariantMap{},
        QVariantMap{{QStringLiteral("productId"), QStringLiteral("x")},
                    {QStringLiteral("count"), QVariantList{}}},
        QString(300, QChar(u'ی')),
    };
    return values.at(static_cast<int>(rng.bounded(static_cast<quint32>(values.size()))));
}

// Replaces (or, now and then, removes) one value somewhere inside `value`.
QVariant damageDeep(const QVariant& value, QRandomGenerator& rng, int depth = 0) {
    // Goes one level deeper in two of three cases, down to depth 4 at most; otherwise the damage
    // happens at this level. There, one time in four the chosen entry is removed, else it is
    // replaced.
    const bool descend = depth < 4 && rng.bounded(3u) != 0;
    if (value.typeId() == QMetaType::QVariantMap && !value.toMap().isEmpty()) {
        QVariantMap map = value.toMap();
        const QStringList keys = map.keys();
        const QString key =
            keys.at(static_cast<int>(rng.bounded(static_cast<quint32>(keys.size()))));
        if (descend)
            map.insert(key, damageDeep(map.value(key), rng, depth + 1));
        else if (rng.bounded(4u) == 0)
            map.remove(key);
        else
            map.insert(key, strangeValue(rng));
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList && !value.toList().isEmpty()) {
        QVariantList list = value.toList();
        const int at = static_cast<int>(rng.bounded(static_cast<quint32>(list.size())));
        if (descend)
            list[at] = damageDeep(list.at(at), rng, depth + 1);
        else if (rng.bounded(4u) == 0)
            list.removeAt(at);
        else
            list[at] = strangeValue(rng);
        return list;
    }
    // Reached by plain values and also by empty maps and lists, which have no entry to pick:
    // rng.bounded(0) could not give a valid index. The caller puts the result in the place of the
    // old value.
    return strangeValue(rng);
}

// JSON text cut at `length` and closed again (an open text ended, a dangling key given null,
// open lists and maps closed), so that what is left still reads as JSON.
QString closeCutJson(const QString& text, int length) {
    // Expects `text` to be well-formed JSON from its first character, as compact() makes it. Then
    // each closing bracket has its opener in `open`, and removeLast() never meets an empty list.
    QString out = text.left(length);
    QList<QChar> open;
    bool inText = false;
    bool escaped = false;
    for (const QChar c : std::as_const(out)) {
        // Inside a text, braces, brackets and commas are content and not structure. A backslash
        // shields exactly the next character, so an escaped quote does not end the text.
        if (inText) {
            if (escaped)
                escaped = false;
            else if (c == kBackslash)
                escaped = true;
            else if (c == kQuote)
                inText = false;
            continue;
        }
        if (c == kQuote)
            inText = true;
        else if (c == u'{' || c == u'[')
            open.append(c);
        else if (c == u'}' || c == u']')
            open.removeLast();
    }
    if (escaped)
        out.chop(1);
    // The open text must be ended before trailing commas are chopped. The quote then protects a
    // comma that belongs to the text, as in {"a":"x, which keeps its comma.
    if (inText)
        out += kQuote;
    while (!out.isEmpty() && (out.back() == u',' || out.back().isSpace())) out.chop(1);
    // Cut between a key and its value: {"a": becomes {"a":null}.
    if (!out.isEmpty() && out.back() == u':')
        out += QStringLiteral("null");
    // Closes the innermost opener first, so {"a":[1 gets its ] before its }.
    while (!open.isEmpty()) {
        const QChar opener = open.takeLast();
        if (opener == u'{') {
            // A key left without its value.
            const int lastColon = out.lastIndexOf(u':');
            const int lastBrace = out.lastIndexOf(u'{');
            const int lastComma = out.lastIndexOf(u',');
            // A closing quote ends a key, not a value, when no colon comes after the last brace or
            // comma. For {"a":1,"bc" the last colon is at 4 and the last comma at 6, so :null is
            // added; for {"a":"hel" the colon at 4 is behind the brace at 0, so nothing is.
            if (out.back() == kQuote && lastColon < std::max(lastBrace, lastComma))
                out += QStringLiteral(":null");
            out += u'}';
        } else {
            out += u']';
        }
    }
    return out;
}

// A damaged frame, with the steps that made it listed in order in `how` for the failure report.
struct Damaged {
    QVariantMap frame;
    QString how;
};

Damaged damage(const QVariantMap& original, const QStringList& kinds, QRandomGenerator& rng) {
    Damaged d{original, QString()};
    // Three frames in four get a single damage; the others get two to four, each applied to the
    // result of the one before.
    const int rounds = rng.bounded(4u) == 0 ? 2 + static_cast<int>(rng.bounded(3u)) : 1;
    for (int round = 0; round < rounds; ++round) {
        // Keys are read anew in each round, since the round before may have removed some. A frame
        // that has lost all of them falls back to "message", so there is still a key to work on.
        const QStringList keys = d.frame.keys();
        const QString key =
            keys.isEmpty()
                ? QStringLiteral("message")
                : keys.at(static_cast<int>(rng.bounded(static_cast<quint32>(keys.size()))));
        switch (rng.bounded(6u)) {
            case 0:
                d.frame.remove(key);
                d.how += QStringLiteral("drop %1; ").arg(key);
                break;
            case 1:
                d.frame.insert(key, strangeValue(rng));
                d.how += QStringLiteral("swap type of %1; ").arg(key);
                break;
            case 2:
            // Two of the six draws lead here, so damage inside a value is twice as likely as each
            // other sort. A key the frame does not have yields an empty value, which damageDeep
            // replaces outright.
            case 3:
                d.frame.insert(key, damageDeep(d.frame.value(key), rng));
                d.how += QStringLiteral("damage inside %1; ").arg(key);
                break;
            case 4: {
                const QString other =
                    kinds.at(static_cast<int>(rng.bounded(static_cast<quint32>(kinds.size()))));
                // The other fields stay, so the new kind has to read keys and types meant for
                // another. The draw can also hit the frame's own kind, which leaves it unchanged.
                d.frame.insert(QStringLiteral("message"), other);
                d.how += QStringLiteral("as kind %1; ").arg(other);
                break;
            }
            default: {
                const QString text = compact(d.frame);
                // Ranges from 1 to the full length. A cut at 1 leaves "{", which closes to an
                // empty frame; a cut at the full length loses nothing.
                const int cut =
                    1 + static_cast<int>(rng.bounded(static_cast<quint32>(text.size())));
                // Closing repairs texts and brackets but not a word or number broken in the
                // middle: a value cut to "tru" still does not parse. Such a frame loses a key
                // instead, so the round still does something.
                const QJsonDocument cutDocument =
                    QJsonDocument::fromJson(closeCutJson(text, cut).toUtf8());
                if (cutDocument.isObject()) {
                    d.frame = cutDocument.object().toVariantMap();
                    d.how += QStringLiteral("cut at %1 of %2; ").arg(cut).arg(text.size());
                } else {
                    d.frame.remove(key);
                    d.how += QStringLiteral("drop %1 (cut unreadable); ").arg(key);
                }
                break;
            }
        }
    }
    return d;
}

// Stored JSON columns that no longer read: what an accepted frame must never leave behind.
QString unreadableJson() {
    // SQL cannot bind table or column names, so they are put into the query text; only these fixed
    // names go in.
    static const QList<std::pair<QString, QString>> columns = {
        {QStringLiteral("StoreMainInvoices"), QStringLiteral("allOrders")},
        {QStringLiteral("StoreCheck"), QStringLiteral("allLogs")},
        {QStringLiteral("StoreInitProductFormula"), QStringLiteral("allInitProduct")},
        {QStringLiteral("StoreProducts"), QStringLiteral("items")},
    };
    QStringList found;
    for (const auto& [table, column] : columns) {
        const auto rows = DB::instance().selectRows(
            QStringLiteral("SELECT id, %1 AS v FROM %2").arg(column, table));
        for (const QVariantMap& row : rows) {
            const auto decoded = broadcast::decodeJson(row.value(QStringLiteral("v")).toString());
            // Text that decodes to a bare number, string or null counts as unreadable too: these
            // columns must hold a list or a map.
            if (!decoded || (decoded->typeId() != QMetaType::QVariantList &&
                             decoded->typeId() != QMetaType::QVariantMap))
                found << table + u'.' + column + u'#' + row.value(QStringLiteral("id")).toString();
        }
    }
    const auto orders =
        DB::instance().selectRows(QStringLiteral("SELECT id, allOrders FROM WaitingInvoices"));
    for (const QVariantMap& row : orders) {
        // Read through the broadcast code's own line reader, where an exception is the sign of a
        // bad column.
        try {
            broadcast::readOrderLines(row.value(QStringLiteral("allOrders")).toString());
        } catch (const std::exception&) {
            found << QStringLiteral("WaitingInvoices.allOrders#") +
                         row.value(QStringLiteral("id")).toString();
        }
    }
    return found.join(u',');
}

QString storedState() {
    // In SQL, joining text with NULL gives NULL, so without IFNULL an unset lastTurnResetDate
    // would blank the whole line and hide a change of the turn number.
    return bfix::dump() + u'\n' +
           bfix::value(QStringLiteral("SELECT currentTurn || '|' || turnResetTime || '|' || "
                                      "IFNULL(lastTurnResetDate, '') FROM Settings")) +
           u'\n' + bfix::value(QStringLiteral("SELECT group_concat(id) FROM TemporaryData"));
}

}  // namespace

class BroadcastFuzzTest : public QObject {
    Q_OBJECT
    FakeClock _clock{QDateTime(QDate(2025, 3, 7), QTime(9, 5, 3))};

private slots:
    void initTestCase() { gPrevious = qInstallMessageHandler(quietHandler); }
    void cleanupTestCase() { qInstallMessageHandler(gPrevious); }

    void init() {
        QVERIFY(bfix::openFresh(QStringLiteral("broadcast_fuzz")));
        // The database keeps a bare pointer to this object's clock, which is why cleanup() takes
        // it out again.
        DB::instance().setClock(&_clock);
        QVERIFY(bfix::seedStore());
    }
    void cleanup() {
        gQuiet = false;
        DB::instance().setClock(nullptr);
    }

    // The samples the damage starts from cover every kind and apply in order.
    void samplesCoverEveryKindAndApply() {
        std::set<QString> kinds;
        for (const auto& kind : broadcast::broadcastKinds()) kinds.insert(kind.name);
        std::set<QString> sampled;
        DbLinkDatabase database;
        RecordingOutlet outlet;
        BroadcastHandler handler(database, outlet, bfix::kThisDevice);
        qint64 number = 1;
        for (QVariantMap sample : bfix::sampleBroadcasts()) {
            const QString kind = sample.value(QStringLiteral("message")).toString();
            sampled.insert(kind);
            sample.insert(QStringLiteral("temporaryId"), number);
            QVERIFY2(handler._processSocketMessage(sample) == BroadcastHandler::Outcome::Applied,
                     qPrintable(kind));
            QVERIFY(database.wasApplied(number++));
        }
        // Comparing the sets catches both a kind without a sample and a sample whose kind is not
        // registered.
        QCOMPARE(sampled, kinds);
        QCOMPARE(DB::instance().transactionDepth(), 0);
    }

    void damagedFramesLeaveNoTrace() {
        bool seedGiven = false;
        // seedGiven stays false when the variable is unset or not a whole number, and the fixed
        // seed is used.
        const quint32 seed = qEnvironmentVariableIntValue("SOLVANTA_FUZZ_SEED", &seedGiven);
        QRandomGenerator rng(seedGiven ? seed : 20250307u);
        const int perSample = 40;

        QStringList kinds;
        for (const auto& kind : broadcast::broadcastKinds()) kinds << kind.name;
        DbLinkDatabase database;
        RecordingOutlet outlet;
        BroadcastHandler handler(database, outlet, bfix::kThisDevice);

        QStringList problems;
        int failed = 0;
        int applied = 0;
        qint64 number = 1;
        gQuiet = true;
        for (const QVariantMap& sample : bfix::sampleBroadcasts()) {
            const QString kind = sample.value(QStringLiteral("message")).toString();
            // Stops damaging once ten problems are noted, to keep the report readable. The samples
            // themselves are still applied, so the state goes on building up.
            for (int i = 0; i < perSample && problems.size() < 10; ++i) {
                const Damaged damaged = damage(sample, kinds, rng);
                auto report = [&](const QString& what) {
                    problems << QStringLiteral("%1: %2 [%3] %4")
                                    .arg(kind, what, damaged.how, compact(damaged.frame));
                };
                // Everything below is undone afterwards (the unit always rolls back), so each
                // damaged frame meets the state its sample was written for.
                static_cast<void>(DB::instance().transaction([&] {
                    const QString before = storedState();
                    QVariantMap frame = damaged.frame;
                    // Numbers are never reused, even after a rollback, because a number already
                    // stored would be answered as applied before without running the branch. It is
                    // inserted after the damage, so the number itself is always sound and can be
                    // looked up below.
                    const qint64 damagedNumber = number++;
                    frame.insert(QStringLiteral("temporaryId"), damagedNumber);
                    // The valid frames also send events to this outlet, so it is emptied to leave
                    // just those of the damaged frame.
                    outlet.names.clear();
                    const auto outcome = handler._processSocketMessage(frame);
                    // Depth 1 is the outer transaction opened here; anything else means the
                    // handler did not close its own level, or closed one too many.
                    if (DB::instance().transactionDepth() != 1)
                        report(QStringLiteral("transaction left open"));
                    if (outcome == BroadcastHandler::Outcome::Failed) {
                        ++failed;
                        if (storedState() != before)
                            report(QStringLiteral("partial write"));
                        // A failed broadcast still announces socket_activity, so that one name is
                        // expected and not an empty list.
                        if (outlet.names != QStringList{QStringLiteral("socket_activity")})
                            report(QStringLiteral("events of a failed broadcast: ") +
                                   outlet.names.join(u','));
                        if (database.wasApplied(damagedNumber))
                            report(QStringLiteral("number of a failed broadcast stored"));
                    } else {
                        // Counts every outcome other than Failed.
                        ++applied;
                        const QString unreadable = unreadableJson();
                        if (!unreadable.isEmpty())
                            report(QStringLiteral("left unreadable: ") + unreadable);
                    }
                    // After a rejected frame nothing changed, so its own sample must apply. A
                    // damaged frame that was accepted may have been turned into another valid
                    // change (a product deleted), so then a change valid in any state follows.
                    const bool rejected = outcome == BroadcastHandler::Outcome::Failed;
                    // In the first round the damaged frame takes number 1, so an accepted one is
                    // followed by expense 90002 under number 2, and the next round starts at 3.
                    QVariantMap next =
                        rejected
                            ? sample
                            : bfix::json(QStringLiteral("{\"message\":\"addNewExpense\",\"id\":%1,"
                                                        "\"name\":\"probe\",\"price\":1,"
                                                        "\"date\":[2025,3,7]}")
                                             .arg(90000 + number));
                    next.insert(QStringLiteral("temporaryId"), number++);
                    if (handler._processSocketMessage(next) != BroadcastHandler::Outcome::Applied)
                        report(QStringLiteral("the valid frame after it did not apply"));
                    return false;
                }));
            }
            // Applied outside any rolled-back unit, so its rows stay for the samples that come
            // after it.
            QVariantMap real = sample;
            real.insert(QStringLiteral("temporaryId"), number++);
            if (handler._processSocketMessage(real) != BroadcastHandler::Outcome::Applied)
                problems << kind + QStringLiteral(": the sample itself no longer applies");
        }
        gQuiet = false;
        // gQuiet is cleared first because a failing check returns at once. The counts below are
        // reached only when no problem was noted, so a run that stopped early does not fail on
        // them instead.
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("seed %1\n").arg(seedGiven ? seed : 20250307u) +
                            problems.join(u'\n')));
        QCOMPARE(DB::instance().transactionDepth(), 0);
        // The damage has to reach both sides: some frames rejected, some still applied.
        QVERIFY2(failed > 200, qPrintable(QString::number(failed)));
        QVERIFY2(applied > 200, qPrintable(QString::number(applied)));
    }

    // Cut-off JSON is closed again into something that still reads.
    void cutJsonIsClosed_data() {
        QTest::addColumn<QString>("text");
        // The number of characters kept from the start of the text.
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("closed");
        QTest::newRow("inside a text") << "{\"a\":\"hel" << 9 << "{\"a\":\"hel\"}";
        QTest::newRow("after a key") << "{\"a\":1,\"bc\":2}" << 10 << "{\"a\":1,\"bc\":null}";
        QTest::newRow("inside a key") << "{\"a\":1,\"bc\":2}" << 9 << "{\"a\":1,\"b\":null}";
        QTest::newRow("after a comma") << "{\"a\":[1,2]}" << 8 << "{\"a\":[1]}";
        QTest::newRow("after an escape") << "{\"a\":\"x\\\"y\"}" << 8 << "{\"a\":\"x\"}";
    }
    void cutJsonIsClosed() {
        QFETCH(QString, text);
        QFETCH(int, length);
        QFETCH(QString, closed);
        QCOMPARE(closeCutJson(text, length), closed);
        // Checks the expected text itself, so that a row of the table cannot demand broken JSON.
        QVERIFY(QJsonDocument::fromJson(closed.toUtf8()).isObject());
    }
};

QTEST_GUILESS_MAIN(BroadcastFuzzTest)
#include "broadcast_fuzz_test.moc"
