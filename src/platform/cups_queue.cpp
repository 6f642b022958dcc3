#include "platform/cups_queue.h"

#if defined(SOLVANTA_HAS_CUPS)
#include <cups/cups.h>

#include <vector>
#endif

namespace cupsqueue {

#if defined(SOLVANTA_HAS_CUPS)

bool available() {
    return true;
}

int printFile(const QString& queue, const QString& filePath, const QString& title,
              const QList<JobOption>& options, QString* error) {
    std::vector<cups_option_t> list;
    list.reserve(size_t(options.size()));
    for (const JobOption& option : options) {
        // CUPS keeps the pointers only for the call; the byte arrays outlive it.
        list.push_back({const_cast<char*>(option.first.constData()),
                        const_cast<char*>(option.second.constData())});
    }
    const int job = cupsPrintFile(queue.toLocal8Bit().constData(),
                                  filePath.toLocal8Bit().constData(), title.toUtf8().constData(),
                                  int(list.size()), list.empty() ? nullptr : list.data());
    if (job == 0 && error) {
        *error = QString::fromUtf8(cupsLastErrorString());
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
