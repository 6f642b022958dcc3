#pragma once

#include "link/broadcast_branches.h"

#include <QString>

#include <vector>

namespace broadcast {

struct BroadcastKind {
    QString name;
    Branch branch;
};

// Every broadcast kind with its branch, in the order the handler compares them.
const std::vector<BroadcastKind>& broadcastKinds();

}  // namespace broadcast
