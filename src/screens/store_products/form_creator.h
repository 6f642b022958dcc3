#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CustomModalBottomSheet;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

// Free key/value properties of a product or a payment, in row order.
using FormEntries = QList<QPair<QString, QString>>;

// The hints of the form's rows and the label of its add button: a product's properties by
// default; another caller (a payment's details) names its own.
struct FormTexts {
    QString keyHint = QStringLiteral("عنوان ویژگی (مثال: رنگ)");
    QString valueHint = QStringLiteral("مقدار (مثال: مشکی)");
    QString addLabel = QStringLiteral("ویژگی جدید");
};

// The properties form: one card per key/value row, a button that adds a row up to a maximum and
// one that closes the sheet with the filled rows. It stores and sends nothing; the caller keeps
// the result and sends it with its own message.
class DynamicFormPage : public QWidget {
    Q_OBJECT
public:
    DynamicFormPage(const FormEntries& initial, int maxRows, QWidget* parent = nullptr,
                    FormTexts texts = {});

    int rowCount() const { return static_cast<int>(_rows.size()); }
    QLineEdit* keyField(int row) const { return _rows.at(row).key; }
    QLineEdit* valueField(int row) const { return _rows.at(row).value; }

    // Appends an empty row, or shows why not when the maximum is reached.
    void addField();
    // Removes a row unless it is the only one.
    void removeField(int row);
    // Checks the rows and closes the sheet with them; a repeated key keeps the sheet open.
    void showData();

    // The rows whose trimmed key and value are both filled, or the repeated key that stops them.
    struct Collected {
        FormEntries entries;
        QString repeatedKey;  // empty when every key is unique
    };
    static Collected collect(const FormEntries& rows);

private:
    struct Row {
        QWidget* card = nullptr;
        QLineEdit* key = nullptr;
        QLineEdit* value = nullptr;
    };

    void _appendRow(const QString& key, const QString& value);
    void _restyle();

    int _maxRows;
    FormTexts _texts;
    QList<Row> _rows;
    QVBoxLayout* _rowsLayout = nullptr;
    QScrollArea* _scroll = nullptr;
};

// Opens the form as a bottom sheet `heightShare` of the window high. `done` gets the rows, or
// nothing when the user dismissed the sheet (the caller then keeps what it had).
CustomModalBottomSheet* openDynamicFormPage(QWidget* context, const FormEntries& initial,
                                            int maxRows, qreal heightShare,
                                            std::function<void(std::optional<FormEntries>)> done,
                                            FormTexts texts = {});

// The rows as a JSON object text with the keys in row order ("{}" when there are none).
QString formEntriesToJsonText(const FormEntries& entries);
// The members of a JSON object text as rows; anything but an object gives no rows. Values that
// are not texts are written as JSON would show them; null counts as empty.
FormEntries formEntriesFromJsonText(const QString& json);
