/*
 * Shows a list of key and value pairs as rows under a fixed title. The constructor builds the
 * title and an empty inner layout, and showEntries replaces that layout's content on each call, so
 * it can be called again whenever the entries change.
 */
#include "screens/store_products/product_properties_card.h"

#include "screens/store_products/product_form_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

ProductPropertiesCard::ProductPropertiesCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("formCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->addWidget(productform::cardTitle(
        QStringLiteral("ویژگی‌های دلخواه محصول"), this));
    _rows = new QVBoxLayout;
    _rows->setSpacing(6);
    column->addLayout(_rows);
}

void ProductPropertiesCard::showEntries(const FormEntries& entries) {
    // takeAt hands over the layout item but leaves its widget a child of the card, so both are
    // disposed of. The labels are children of their row and go with it. deleteLater lets a row
    // finish an event it may still be handling.
    while (QLayoutItem* item = _rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->deleteLater();
        }
        delete item;
    }
    for (const auto& [key, value] : entries) {
        auto* row = new QWidget(this);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 2, 0, 2);
        // Typed by the user: shown as written, never read as markup.
        auto* keyLabel = new QLabel(key, row);
        keyLabel->setObjectName(QStringLiteral("propertyKey"));
        keyLabel->setTextFormat(Qt::PlainText);
        auto* valueLabel = new QLabel(value, row);
        valueLabel->setObjectName(QStringLiteral("propertyValue"));
        valueLabel->setTextFormat(Qt::PlainText);
        line->addWidget(keyLabel);
        line->addStretch(1);
        line->addWidget(valueLabel);
        _rows->addWidget(row);
    }
    setVisible(!entries.isEmpty());
}
