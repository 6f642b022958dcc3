#pragma once

#include <QDate>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// A Jalali date picker in text-entry mode: the user types "1403/01/05" (Latin or Persian
// digits); the day must exist in the Jalali calendar and lie between the first and the last
// date. Dates go in and out as Gregorian QDate.
class JalaliDatePicker : public QWidget {
    Q_OBJECT
public:
    JalaliDatePicker(const QDate& initial, const QDate& first, const QDate& last,
                     QWidget* parent = nullptr);

    QLineEdit* field() const { return _field; }
    QPushButton* confirmButton() const { return _confirm; }
    QLabel* errorLabel() const { return _error; }

    // The typed text as a day within first..last, or none.
    static std::optional<QDate> readEntry(const QString& text, const QDate& first,
                                          const QDate& last);
    // A Jalali year, month and day as a Gregorian date (invalid when that day does not exist).
    static QDate fromJalali(int year, int month, int day);

signals:
    void picked(const QDate& date);
    void cancelled();

private:
    void _confirmPressed();

    QDate _first;
    QDate _last;
    QLineEdit* _field = nullptr;
    QLabel* _error = nullptr;
    QPushButton* _confirm = nullptr;
};

// Opens the picker as a small bottom sheet; `done` gets the chosen date, or none when cancelled.
// While a picker is open in the window, another request opens nothing and gets none at once.
void showJalaliDatePicker(QWidget* context, const QDate& initial, const QDate& first,
                          const QDate& last, std::function<void(std::optional<QDate>)> done);
