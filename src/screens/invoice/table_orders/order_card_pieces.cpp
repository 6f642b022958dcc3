/*
 * Builds labels and framed columns for the order sheets; Qt's parent ownership frees each piece
 * together with the parent passed in.
 */
#include "screens/invoice/table_orders/order_card_pieces.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace ordercard {

QLabel* label(const QString& text, QWidget* parent, const char* name) {
    auto* made = new QLabel(text, parent);
    if (name) {
        made->setObjectName(QLatin1String(name));
    }
    made->setWordWrap(true);
    return made;
}

QFrame* card(QWidget* parent, const QString& title, const QString& objectName) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(objectName);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(12, 10, 12, 10);
    // Without a title the column starts empty, so the caller's first widget sits at the top
    // margin.
    if (!title.isEmpty()) {
        layout->addWidget(label(title, frame, "cardTitle"));
    }
    return frame;
}

}  // namespace ordercard
