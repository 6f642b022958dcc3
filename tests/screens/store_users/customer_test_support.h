#pragma once

#include "models/store_user.h"

#include <QString>

// The customer record the customer screen tests store: numbered as its id unless told otherwise,
// named after its id unless given a name.
namespace customertest {

inline StoreUser customer(qint64 id, const QString& phone, const QString& name = QString(),
                          qint64 seqId = 0) {
    StoreUser user;
    user.id = id;
    user.seqId = seqId ? seqId : id;
    user.name = name.isNull() ? QStringLiteral("مشتری %1").arg(id) : name;
    user.phone = phone;
    return user;
}

}  // namespace customertest
