/*
 * Gathers a sent sale and the numbers it was stored under into the arguments for its print sheet.
 */
#include "services/counter_print_handoff.h"

#include "services/counter_sent_sale.h"

PrintFactorArgs PrintFactorArgs::forSale(const CounterSentSale& sale, qint64 invoiceId, qint64 turn,
                                         qint64 seqId, bool sendFactor) {
    PrintFactorArgs args;
    args.cartItems = sale.cartItems;
    args.totalCount = sale.totalCount;
    args.customerName = sale.customerName;
    args.customerPhone = sale.phone;
    args.off = sale.off;
    args.hasDept = sale.hasDept;
    args.sendFactor = sendFactor;
    args.clubOff = sale.clubOff;
    args.cashPaid = sale.cashPart;
    // What is left to pay after the sale's discounts, as the counter worked it out.
    args.remindPrice = sale.payable;
    // Sum of the line amounts, before the invoice's own discounts.
    args.finalPrice = sale.total;
    args.invoiceId = invoiceId;
    args.allOrders = sale.lines;
    args.turn = turn;
    args.seqId = seqId;
    return args;
}
