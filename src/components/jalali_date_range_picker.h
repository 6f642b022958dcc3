#pragma once

#include <QDate>
#include <QPair>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

// A Jalali date-range picker in text-entry mode: a start and an end typed as "1403/01/05"
// (Latin or Persian digits), each a real Jalali day between the first and the last date, the
// start not after the end. Dates go in and out as Gregorian QDate.
class JalaliDateRangePicker : public QWidget {
    Q_OBJECT
public:
    JalaliDateRangePicker(const QDate& initialStart, const QDate& initialEnd, const QDate& first,
                          const QDate& last, QWidget* parent = nullptr);

    QLineEdit* startField() const { return _start; }
    QLineEdit* endField() const { return _end; }
    QPushButton* confirmButton() const { return _confirm; }
    QLabel* errorLabel() const { return _error; }

    // The two texts as a range within first..last, or none.
    static std::optional<QPair<QDate, QDate>> readRange(const QString& start, const QString& end,
                                                        const QDate& first, const QDate& last);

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

// Opens the range picker as a small bottom sheet; `done` gets the chosen range, or none when
// it was closed without a choice.
void showJalaliDateRangePicker(QWidget* context, const QDate& initialStart, const QDate& initialEnd,
                               const QDate& first, const QDate& last,
                               std::function<void(std::optional<QPair<QDate, QDate>>)> done);
