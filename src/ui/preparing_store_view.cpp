/*
 * Builds a static waiting page, a centred message above a busy bar; it starts no work and keeps no
 * pointer to the page, so the caller must take it down when the wait ends.
 */
#include "ui/preparing_store_view.h"
#include "theme/app_fonts.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

// The label and bar are freed with the view; given a null parent, the view itself is the caller's
// to delete.
QWidget* createPreparingStoreView(QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("preparingStoreView"));
    view->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(view);
    // Equal stretches here and at the end split the spare height, which keeps the text and bar
    // mid-window.
    layout->addStretch(1);
    auto* text = new QLabel(
        QStringLiteral(
            "در حال آماده‌سازی اطلاعات فروشگاه؛ چند لحظه صبر کنید…"),
        view);
    text->setAlignment(Qt::AlignCenter);
    QFont font = text->font();
    font = AppFonts::scaled(font, 1.3);
    text->setFont(font);
    layout->addWidget(text);
    auto* busy = new QProgressBar(view);
    busy->setRange(0, 0);  // no figure to show: the bar only says the work goes on
    busy->setTextVisible(false);
    busy->setFixedWidth(320);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}
