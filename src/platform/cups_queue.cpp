#include "platform/cups_queue.h"

#if defined(SOLVANTA_HAS_CUPS)
#include <cups/cups.h>

#include <QLibrary>

#include <vector>
#endif

namespace cupsqueue {

#if defined(SOLVANTA_HAS_CUPS)

namespace {

// The CUPS library is opened at the first print, not linked: with its own libraries (TLS,
// Kerberos, Avahi) it took 12-17 ms of every start before the first paint.
struct CupsCalls {
    decltype(&::cupsPrintFile) printFile = nullptr;
    decltype(&::cupsLastErrorString) lastErrorString = nullptr;
};

const CupsCalls& cups() {
    static const CupsCalls calls = [] {
        CupsCalls found;
        QLibrary library(QStringLiteral("cups"), 2);
        if (library.load()) {
            found.printFile =
                reinterpret_cast<decltype(&::cupsPrintFile)>(library.resolve("cupsPrintFile"));
            found.lastErrorString = reinterpret_cast<decltype(&::cupsLastErrorString)>(
                library.resolve("cupsLastErrorString"));
        }
        return found;
    }();
    return calls;
}

}  // namespace

bool available() {
    return cups().printFile && cups().lastErrorString;
}

int printFile(const QString& queue, const QString& filePath, const QString& title,
              const QList<JobOption>& options, QString* error) {
    if (!available()) {
        if (error) {
            *error = QStringLiteral("the CUPS library could not be opened");
        }
        return 0;
    }
    std::vector<cups_option_t> list;
    list.reserve(size_t(options.size()));
    for (const JobOption& option : options) {
        // CUPS keeps the pointers only for the call; the byte arrays outlive it.
        list.push_back({const_cast<char*>(option.first.constData()),
                        const_cast<char*>(option.second.constData())});
    }
    const int job = cups().printFile(queue.toLocal8Bit().constData(),
                                     filePath.toLocal8Bit().constData(), title.toUtf8().constData(),
                                     int(list.size()), list.empty() ? nullptr : list.data());
    if (job == 0 && error) {
        *error = QString::fromUtf8(cups().lastErrorString());
    }
    return job;
}

#else

bool available() {
    return false;
}

int printFile(const QString&, const QString&, const QString&, const QList<JobOption>&,
              QString* error) {
    if (error) {
        *error = QStringLiteral("no CUPS in this build");
    }
    return 0;
}

#endif

}  // namespace cupsqueue
