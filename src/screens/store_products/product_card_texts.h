#pragma once

#include <QString>

#include "models/store_products.h"

// What a product card shows, worked out without a widget so each rule can be checked alone.
namespace product_card {

enum class StockLevel { Out, Low, InStock };

struct StockBadge {
    StockLevel level = StockLevel::Out;
    QString text;
};

// "1,250 تومان": whole toman grouped in threes with ",", Latin digits.
QString amountText(qint64 amount);
// A stock figure: 3.0 is written 3, 10.5 stays 10.5.
QString countText(double count);
// "ناموجود" at 0 or less, "کم مـوجـود (n unit)" up to 10, "مـوجـود (n unit)" above; an empty
// unit reads "عدد".
StockBadge stockBadge(double count, const QString& unit);
// "٪15 تخفیف"; empty when there is no discount.
QString discountText(qint64 off);
// "فروش: 1,250 تومان".
QString saleLine(qint64 price);
// "مصرف‌کننده: ..." when the cost price is above 0, else empty.
QString consumerLine(qint64 productionPrice);
// Whether the picture address names a picture file the list shows (suffix compared as written).
bool hasThumbnail(const QString& image);

}  // namespace product_card
