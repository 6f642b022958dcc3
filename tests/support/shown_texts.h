#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// What a window shows, as the store-switch tests read it for another store's texts.
namespace showntexts {

// Every text below `root`: labels, fields, buttons and the cells of lists and tables.
QString of(QWidget* root);

// Those of `wanted` that `shown` contains.
QStringList foundIn(const QString& shown, const QStringList& wanted);

}  // namespace showntexts
