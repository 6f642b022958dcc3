#pragma once

class DB;

namespace recordindexes {

// The record queries' indexes (DB::createRecordIndexes) but the customer search index, which
// the first open of an existing store leaves to a worker (customersearch::createOnWorker).
[[nodiscard]] bool createAllButCustomerSearch(DB& db);

}  // namespace recordindexes
