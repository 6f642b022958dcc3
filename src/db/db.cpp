#include "db/db.h"

DB& DB::instance()
{
    static DB db;
    return db;
}
