/*
 * Builds a right-to-left column: a bold heading, a line naming the unbuilt screen, one label for
 * each non-empty value and, pushed to the bottom, a button that asks CustomModalBottomSheet to
 * close the sheet around it.
 */
#include "screens/invoice/stand_in_sheet.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "components/custom_modal_bottom_sheet.h"

StandInSheet::StandInSheet(const QString& screenName, const QString& title,
                           const QStringList& values, QWidget* parent)
    : QWidget(parent), _screenName(screenName), _values(values) {
    setObjectName(QStringLiteral("standIn_") + screenName);
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 16px;"));
    column->addWidget(heading);
    column->addWidget(new QLabel(
        QStringLiteral("این بخش هنوز ساخته نشده است (") + screenName + QLatin1Char(')'), this));
    // An empty value gets no label but stays in values(): given "12" and "", the sheet shows one
    // label and the getter returns both.
    for (const QString& value : values) {
        if (!value.isEmpty()) {
            column->addWidget(new QLabel(value, this));
        }
    }
    column->addStretch(1);
    auto* close = new QPushButton(QStringLiteral("بستن"), this);
    connect(close, &QPushButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    column->addWidget(close);
}
