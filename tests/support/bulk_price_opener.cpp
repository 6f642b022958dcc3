/*
 * Takes the product list page from a long press to an open bulk price sheet, handed back through
 * the reference.
 */
#include "support/bulk_price_opener.h"

#include "components/custom_modal_bottom_sheet.h"
#include "screens/store_products/all_store_products.h"
#include "screens/store_products/bulk_price_sheet.h"

#include <QtTest>

void openBulkPriceSheet(AllStoreProducts& page, QWidget& window, BulkPriceSheet*& sheet) {
    // Cleared first, because a failed QCOMPARE or QVERIFY returns early.
    sheet = nullptr;
    page.longPressCard(0);
    page.showBulkPriceIncreaseDialog();
    const auto sheets = CustomModalBottomSheet::openSheets(&window);
    QCOMPARE(sheets.size(), 1);
    sheet = qobject_cast<BulkPriceSheet*>(sheets.first()->view());
    QVERIFY(sheet);
}
