#pragma once

#include <QWidget>

class DB;
class QLineEdit;
class QPushButton;

// Edits the closing line printed under every invoice of this device (Settings'
// defaultInvoiceText). The text is stored exactly as typed; an empty text removes the line.
class UpdateDefaultInvoiceText : public QWidget {
    Q_OBJECT
public:
    explicit UpdateDefaultInvoiceText(DB& db, QWidget* parent = nullptr);

    QLineEdit* input() const { return _input; }
    // The button: stores the text, confirms and closes; a failed save keeps the sheet open.
    void save();

private:
    DB& _db;
    QLineEdit* _input = nullptr;
    QPushButton* _button = nullptr;
};
