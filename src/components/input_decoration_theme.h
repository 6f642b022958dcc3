#pragma once

#include <QString>

class QWidget;

// The shared outlined border of address, supplier and invoice-text fields: rounded corners and a
// thin line in a faint shade of the look's text colour. Returned as a style sheet for the
// field (apply with field->setStyleSheet(...)).
QString secodaryOutlineInputBorder(QWidget* context);
