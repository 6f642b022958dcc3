#include "services/sync_service.h"

// The process-wide uploader's view of the database and the link.
SyncBackend defaultSyncBackend() {
    // Temporary until the database queries and the bus land.
    return {};
}
