#pragma once

#include <QDate>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class QLabel;
class QLineEdit;
class QPushButton;

// A Jalali date range in text-entry mode: two fields "1403/01/05" (from, to), each read as the
// single-date picker reads its field; the start must not lie after the end. Dates go in and out
// as Gregorian QDate.
class JalaliDateRangePicker : public QWidget {
    Q_OBJECT
public:
    JalaliDateRangePicker(const QDate& initialFrom, const QDate& initialTo, const QDate& first,
                          const QDate& last, QWidget* parent = nullptr);

    QLineEdit* fromField() const { return _from; }
    QLineEdit* toField() const { return _to; }
    QPushButton* confirmButton() const { return _confirm; }
    QLabel* errorLabel() const { return _error; }

signals:
    void picked(const QDate& from, const QDate& to);
    void cancelled();

private:
    void _confirmPressed();

    QDate _first;
    QDate _last;
    QLineEdit* _from = nullptr;
    QLineEdit* _to = nullptr;
    QLabel* _error = nullptr;
    QPushButton* _confirm = nullptr;
};

using JalaliRange = std::pair<QDate, QDate>;
// Opens the range picker as a small bottom sheet; `done` gets the range, or none when cancelled.
void showJalaliDateRangePicker(QWidget* context, const QDate& initialFrom, const QDate& initialTo,
                               const QDate& first, const QDate& last,
                               std::function<void(std::optional<JalaliRange>)> done);
