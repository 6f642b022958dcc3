#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// Handing a finished file to a CUPS print queue as one job. The scheduler converts it for the
// printer as it does any job, so a PDF written elsewhere prints as Qt's own would.
namespace cupsqueue {

// A job option as CUPS names it ("copies", "sides", "page-ranges", or the queue's own).
using JobOption = std::pair<QByteArray, QByteArray>;

// Whether this build can reach CUPS at all (not on Windows).
bool available();

// Sends the file to `queue` (a queue's name, without an instance after "/") under `title`; the
// job's number, or 0 with `error` set to what the scheduler said.
int printFile(const QString& queue, const QString& filePath, const QString& title,
              const QList<JobOption>& options, QString* error = nullptr);

}  // namespace cupsqueue
