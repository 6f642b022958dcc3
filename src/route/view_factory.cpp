/*
 * Keeps one process-wide builder pointer and forwards view requests to it, tagged with the form
 * wanted; until install() supplies a builder, both create functions return nullptr.
 */
#include "route/view_factory.h"

namespace viewfactory {

namespace {

Builder& installed() {
    static Builder builder = nullptr;
    return builder;
}

}  // namespace

void install(Builder builder) {
    installed() = builder;
}

QWidget* create(DB& db, const QString& viewName, const QVariant& argument) {
    return installed() ? installed()(db, viewName, argument, Form::Page) : nullptr;
}

QWidget* createPushed(DB& db, const QString& viewName, const QVariant& argument) {
    return installed() ? installed()(db, viewName, argument, Form::Pushed) : nullptr;
}

}  // namespace viewfactory
