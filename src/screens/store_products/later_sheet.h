#pragma once

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// Opens the sheet of a screen that is not written yet (the add form, the edit sheet) as a
// bottom sheet naming it; `done` gets what the sheet closed with (nothing when dismissed).
void openLaterSheet(QWidget* context, const QString& viewName,
                    std::function<void(const QVariant&)> done);
