#pragma once

#include <QList>
#include <QVariantMap>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A new salary slip of one active employee for one Jalali month: seven amounts, the net worked
// out as they are typed, paid or outstanding. Sends "add_salary_slip" and waits for its answer.
class SalarySlipForm : public QWidget {
    Q_OBJECT
public:
    SalarySlipForm(const QList<QVariantMap>& activeEmployees, QWidget* parent = nullptr);

    // Opens the form, or the "خطا" dialog when no employee is active.
    static void open(QWidget* context, const QList<QVariantMap>& employees);

    QComboBox* employeeChoice() const { return _employee; }
    QComboBox* yearChoice() const { return _year; }
    QComboBox* monthChoice() const { return _month; }
    // base, overtime, bonuses, advance, insurance, tax, other
    QList<QLineEdit*> amountFields() const { return _amounts; }
    QLineEdit* trackingField() const { return _tracking; }
    QLineEdit* descriptionField() const { return _description; }
    QLabel* netLabel() const { return _net; }
    QLabel* paymentDateLabel() const { return _paymentDate; }
    QPushButton* saveButton() const { return _save; }
    void setPaid(bool paid);
    void setPaymentDate(const QString& jalaliText);

    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _employeeChosen();
    void _updateNet();
    void _setSaving(bool saving);
    QStringList _amountTexts() const;

    QList<QVariantMap> _employees;
    QComboBox* _employee = nullptr;
    QComboBox* _year = nullptr;
    QComboBox* _month = nullptr;
    QList<QLineEdit*> _amounts;
    QPushButton* _paidChoice = nullptr;
    QPushButton* _outstandingChoice = nullptr;
    QWidget* _paidFields = nullptr;
    QLineEdit* _tracking = nullptr;
    QLabel* _paymentDate = nullptr;
    QString _paymentDateText;
    QLineEdit* _description = nullptr;
    QLabel* _net = nullptr;
    QPushButton* _save = nullptr;
    bool _paid = false;
    bool _saving = false;
};
