#pragma once

#include "link/broadcast_branches.h"
#include "bus/event_outlet.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Helpers for the broadcast branch tests: a fresh database per test, seeds, and one broadcast
// applied the way the handler applies it (one transaction; events only after the commit).
namespace bfix {

// This device's identity in the tests; broadcasts "sent by this device" carry it.
inline const QString kThisDevice = QStringLiteral("device-A");

struct Applied {
    bool ok = false;              // the branch completed and its writes were committed
    bool markerWanted = false;    // the frame would store the running number
    QStringList events;           // names, in order (only when ok)
    QList<QVariantMap> payloads;  // payloads, in the same order
    QString error;

    QVariantMap payload(const QString& event) const;
};

// Opens a fresh database file for one test; false when it could not be made.
bool openFresh(const QString& name);

// The broadcast from JSON text, with numbers as the wire gives them.
QVariantMap json(const QString& text);

// Applies one broadcast through the kind table; sent by this device when its "deviceId" is
// kThisDevice.
Applied apply(const QVariantMap& broadcast, const QString& deviceId = kThisDevice);

// The columns of a kind table (seed SQL, broadcast JSON, ok, events, "SQL => value" checks), and
// the check of its current row: call from the _data function and the test function.
void addKindColumns();
void checkKindRow();

// Runs SQL (seeds); false on failure.
bool exec(const QString& sql);
// The first column of the first row as text; "<none>" when there is no row.
QString value(const QString& sql);
int rowCount(const QString& table);

// A product row with the given stock and prices.
bool seedProduct(qint64 id, double count, qint64 price = 10000, qint64 productionPrice = 8000,
                 const QString& name = QStringLiteral("product"));
// The one account row.
bool seedAccount();

// Every store table as ordered text lines, for comparing two devices' databases.
QString dump();

// A small store that every kind of broadcast finds something to work on in: three products,
// two raw materials, a customer, a supplier, two purchases, three stored sales, an open table
// order, an expense, a reminder, the account row (id 7) and the Settings row.
bool seedStore();

// Fifty broadcasts of every kind, mixed as a working day mixes them, that apply one after the
// other on seedStore(). Numbers, texts and lists arrive in the forms the wire gives them.
QList<QVariantMap> sampleBroadcasts();

}  // namespace bfix
