#pragma once

#include <QDialog>
#include <QList>
#include <QString>

// The list of the counter's keyboard shortcuts (F1), in the light or dark look in force.
class InvoiceShortcutsDialog : public QDialog {
    Q_OBJECT
public:
    struct Row {
        QString icon;  // Material icon name
        QString description;
        QString key;
    };
    static const QList<Row>& rows();

    explicit InvoiceShortcutsDialog(QWidget* parent = nullptr);
};
