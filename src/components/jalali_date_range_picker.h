#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

// A Jalali date-range picker in text-entry mode: the first and the last day typed as
// "1403/01/05" (each read as JalaliDatePicker reads one day), the last not before the first,
// both between `first` and `last`. Dates go in and out as Gregorian QDate.
class JalaliDateRangePicker : public QWidget {
    Q_OBJECT
public:
    JalaliDateRangePicker(const QDate& initialStart, const QDate& initialEnd, const QDate& first,
                          const QDate& last, QWidget* parent = nullptr);

    QLineEdit* startField() const { return _start; }
    QLineEdit* endField() const { return _end; }
    QPushButton* confirmButton() const { return _confirm; }
    QLabel* errorLabel() const { return _error; }

signals:
    void picked(const QDate& start, const QDate& end);
    void cancelled();

private:
    void _confirmPressed();

    QDate _first;
    QDate _last;
    QLineEdit* _start = nullptr;
    QLineEdit* _end = nullptr;
    QLabel* _error = nullptr;
    QPushButton* _confirm = nullptr;
};

// Opens the range picker as a small bottom sheet; `done` gets the range, or none when cancelled.
void showJalaliDateRangePicker(QWidget* context, const QDate& initialStart, const QDate& initialEnd,
                               const QDate& first, const QDate& last,
                               std::function<void(std::optional<std::pair<QDate, QDate>>)> done);
