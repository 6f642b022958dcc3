#pragma once

class AllStoreProducts;
class BulkPriceSheet;
class QWidget;

// Selects the first card of the product list (a long press) and opens the bulk price sheet on the
// selection, as a person does; `sheet` is that sheet, checked to be the one sheet open over
// `window` (null, and the test failed, when it is not).
void openBulkPriceSheet(AllStoreProducts& page, QWidget& window, BulkPriceSheet*& sheet);
