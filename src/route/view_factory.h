#pragma once

#include <QString>
#include <QVariant>

class DB;
class QWidget;

// Screens open other screens by class name through the one table of views, which the layer above
// the screens installs; so no screen folder includes another one's header just to build a view.
namespace viewfactory {

// Page: the view as a page of the side bar or a sheet; Pushed: the view pushed over another page
// (with its own way back where it has one).
enum class Form { Page, Pushed };

using Builder = QWidget* (*)(DB& db, const QString& viewName, const QVariant& argument, Form form);

void install(Builder builder);

// The view of the class name, given the store's database the opening screen was handed; the
// argument is what that view is built from (a barcode, a product id, a customer's fields).
// nullptr when no table is installed or the view cannot be built from the argument.
QWidget* create(DB& db, const QString& viewName, const QVariant& argument = {});
QWidget* createPushed(DB& db, const QString& viewName, const QVariant& argument = {});

}  // namespace viewfactory
