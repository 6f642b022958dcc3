#pragma once

#include <functional>

#include "models/store_main_invoice.h"

class QFrame;

// One open sale of the debtor's list: a tick box (runs `toggle`), the phone, the total, the time
// and date, and its number and id as a link (runs `open`). `index` is the card's place in the
// list, kept on the tick box as its "invoiceIndex".
QFrame* debtInvoiceCard(const StoreMainInvoice& invoice, int index, std::function<void()> toggle,
                        std::function<void()> open);
