#pragma once

#include <QList>
#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

// Records one day of one active employee: present with times and overtime, or absent. Sends
// "add_attendance" and waits for the broadcast that answers it.
class AttendanceForm : public QWidget {
    Q_OBJECT
public:
    AttendanceForm(const QList<QVariantMap>& activeEmployees, QWidget* parent = nullptr);

    // Opens the form, or the "خطا" dialog when no employee is active.
    static void open(QWidget* context, const QList<QVariantMap>& employees);

    QComboBox* employeeChoice() const { return _employee; }
    QLineEdit* dateField() const { return _date; }
    QLineEdit* checkInField() const { return _checkIn; }
    QLineEdit* checkOutField() const { return _checkOut; }
    QLineEdit* overtimeField() const { return _overtime; }
    QLineEdit* descriptionField() const { return _description; }
    QPushButton* saveButton() const { return _save; }
    int absence() const { return _absence; }
    void setAbsence(int absence);

    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setSaving(bool saving);

    QComboBox* _employee = nullptr;
    QLineEdit* _date = nullptr;
    QPushButton* _present = nullptr;
    QPushButton* _absent = nullptr;
    QWidget* _presentFields = nullptr;
    QLineEdit* _checkIn = nullptr;
    QLineEdit* _checkOut = nullptr;
    QLineEdit* _overtime = nullptr;
    QLineEdit* _description = nullptr;
    QPushButton* _save = nullptr;
    int _absence = 0;
    bool _saving = false;
};
