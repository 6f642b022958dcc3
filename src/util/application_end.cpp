#include "util/application_end.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>

#include <utility>

namespace applicationend {

namespace {

QList<QPointer<QObject>>& owners() {
    static QList<QPointer<QObject>> list;
    return list;
}

void deleteOwners() {
    const QList<QPointer<QObject>> ending = std::exchange(owners(), {});
    // Newest first: an owner made later may use one made before it.
    for (auto owner = ending.crbegin(); owner != ending.crend(); ++owner) {
        delete owner->data();
    }
}

}  // namespace

void deleteAtEnd(QObject* owner) {
    if (owners().isEmpty()) {
        // Called from the application's destructor; an empty list there costs nothing.
        qAddPostRoutine(deleteOwners);
    }
    owners().append(owner);
    static QPointer<QCoreApplication> followed;
    QCoreApplication* application = QCoreApplication::instance();
    if (application && followed != application) {
        followed = application;
        QObject::connect(application, &QCoreApplication::aboutToQuit, application, deleteOwners);
    }
}

}  // namespace applicationend
