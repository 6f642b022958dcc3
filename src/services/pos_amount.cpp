/*
 * Works out the sum to charge, kept within 0 and qint64's range.
 */
#include "services/pos_amount.h"

#include <algorithm>
#include <cmath>

namespace posamount {

qint64 amountDueNow(double totalPrice, qint64 off, qint64 clubOff, bool credit, qint64 cashPart) {
    if (credit) {
        return std::max<qint64>(cashPart, 0);
    }
    const double due = std::trunc(totalPrice) - double(off) - double(clubOff);
    // Negated so that NaN also gives 0.
    if (!(due > 0.0)) {
        return 0;
    }
    // The cap keeps the cast defined.
    return static_cast<qint64>(std::min(due, 9.0e18));
}

}  // namespace posamount
