#include "providers/statistics_provider.h"

StatisticsProvider::StatisticsProvider(QObject* parent) : QObject(parent) {}

void StatisticsProvider::refresh() {
    if (_isLoading) {
        return;
    }
    _isLoading = true;
    ++_refreshCount;
    _isLoading = false;
    emit changed();
}
