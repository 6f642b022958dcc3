/*
 * Builds and swaps small parts of a widget tree. Discarded widgets go through retire, which
 * detaches them at once and leaves the deletion to the event loop, so clearLayout and rebuilt may
 * run inside a signal of a widget they remove.
 */
#include "components/shell_parts.h"

#include <QFrame>
#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace shellparts {

QString rgba(const QColor& colour, double alpha) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(alpha);
}

void retire(QWidget* widget) {
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            retire(w);
        }
        // A nested layout is its own item, so this empties the very object that the delete below
        // frees.
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
        }
        delete item;
    }
}

QWidget* rebuilt(QWidget* old, const std::function<void(QWidget* container)>& build) {
    QWidget* parent = old->parentWidget();
    auto* fresh = new QWidget(parent);
    fresh->setObjectName(old->objectName());
    auto* column = new QVBoxLayout(fresh);
    if (QLayout* before = old->layout()) {
        column->setContentsMargins(before->contentsMargins());
        column->setSpacing(before->spacing());
    }
    build(fresh);
    if (parent && parent->layout()) {
        // replaceWidget returns the item that held the old widget, now owned here, or null when
        // the layout does not hold it.
        delete parent->layout()->replaceWidget(old, fresh);
    }
    fresh->show();
    retire(old);
    return fresh;
}

QFrame* thinDivider(QWidget* parent, const QColor& colour, bool vertical) {
    auto* line = new QFrame(parent);
    line->setObjectName(QStringLiteral("divider"));
    if (vertical) {
        line->setFixedSize(1, 24);
    } else {
        line->setFixedHeight(1);
    }
    // HexArgb keeps the alpha: red at alpha 128 becomes #80ff0000.
    line->setStyleSheet(QStringLiteral("background: %1;").arg(colour.name(QColor::HexArgb)));
    return line;
}

}  // namespace shellparts
