/*
 * Builds the product, material and formula records that formula screen tests start from, and reads
 * back two results: the message cards of a window and the formula rows in the database. The
 * builders only fill structs, so a test has to store them itself before a screen can load them.
 * The readers take a fresh snapshot at each call, so a test calls them again after each step it
 * wants to check.
 */
#pragma once

#include "components/animated_glass_message.h"
#include "db/db.h"
#include "support/product_builder.h"

#include <QString>
#include <QWidget>

// Small helpers the formula screen tests share.
namespace formulatest {

inline StoreInitProduct material(qint64 id, const QString& name, qint64 price, double count = 10,
                                 const QString& unit = QStringLiteral("کیلو")) {
    StoreInitProduct m;
    m.id = id;
    m.name = name;
    m.unit = unit;
    m.price = price;
    m.count = count;
    return m;
}

inline StoreProducts product(qint64 id, const QString& name, const QString& kID = {}) {
    return ProductBuilder(id).name(name).count(4.0).price(50000).cost(30000).code(kID).image(
        QStringLiteral("/media/p.png"));
}

inline StoreInitProductFormula formula(qint64 productId, const QString& list) {
    StoreInitProductFormula f;
    f.mainProductId = productId;
    f.allInitProduct = list;
    return f;
}

struct Shown {
    MessageType type = MessageType::info;
    QString text;
    int seconds = 0;
};

// The newest message card of the window (an empty text when none is shown).
inline Shown lastMessage(QWidget* window) {
    const auto cards = AnimatedGlassMessage::shownIn(window);
    if (cards.isEmpty()) {
        return {};
    }
    const AnimatedGlassMessage* card = cards.last();
    // Whole seconds only: a card set to 2500 ms reads as 2.
    return {card->type(), card->text(), card->displayMilliseconds() / 1000};
}

inline int messageCount(QWidget* window) {
    return int(AnimatedGlassMessage::shownIn(window).size());
}

inline QMap<qint64, QString> storedFormulas() {
    // Keyed by product id, so a second row for the same product replaces the first and the size
    // counts products, not rows.
    QMap<qint64, QString> stored;
    for (const QVariantMap& row : DB::instance().selectRows(
             QStringLiteral("SELECT mainProductId, allInitProduct FROM StoreInitProductFormula"))) {
        stored.insert(row.value(QStringLiteral("mainProductId")).toLongLong(),
                      row.value(QStringLiteral("allInitProduct")).toString());
    }
    return stored;
}

}  // namespace formulatest
