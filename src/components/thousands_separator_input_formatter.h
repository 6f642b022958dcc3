#pragma once

#include <QObject>
#include <QString>

class QLineEdit;

// The text of a field and its caret (a collapsed selection).
struct TextEditingValue {
    QString text;
    int caret = 0;
    bool operator==(const TextEditingValue&) const = default;
};

// Puts thousands separators into an amount while it is typed: 1234 -> "1,234". A change that is
// not a whole number (a letter) or beyond the largest amount a shop takes is refused: the old
// value stays, and a field formatted by attach() says why a too-large figure was refused. The
// caret goes to the end after every accepted change.
class ThousandsSeparatorInputFormatter : public QObject {
    Q_OBJECT
public:
    explicit ThousandsSeparatorInputFormatter(QObject* parent = nullptr) : QObject(parent) {}

    static TextEditingValue formatEditUpdate(const TextEditingValue& oldValue,
                                             const TextEditingValue& newValue);
    static QString formatNumber(qint64 number);
    // Whether `text` is a whole number (separators allowed) beyond the largest amount.
    static bool isBeyondBound(const QString& text);

    // Formats `edit` on every change of its text; the formatter lives as the edit's child.
    static ThousandsSeparatorInputFormatter* attach(QLineEdit* edit);

private:
    void _onTextEdited(const QString& text);

    QLineEdit* _edit = nullptr;
    TextEditingValue _last;
};
