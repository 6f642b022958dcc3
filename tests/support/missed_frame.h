#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class StoreDevices;
class TestServer;

// What a test needs to lose one frame on the way to this process's device and to compare its
// store with another device's afterwards.
namespace missedframe {

// The double's number of this process's link: a marked message sent through it, found among the
// frames the double received. 0 when none arrived.
int linkOfThisDevice(TestServer& server, int timeoutMs = 10000);

// The tables each device keeps for itself, not for the store, and why.
const QHash<QString, QString>& ownTables();

// Every difference between two devices' copies of the store, one line per row or column: every
// table of the schema but the device's own, every row by its key, every column but the few
// that are each device's own.
QStringList storeDifferences(StoreDevices& devices, const QString& one, const QString& other);

}  // namespace missedframe
