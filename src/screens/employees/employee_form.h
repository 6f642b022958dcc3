#pragma once

#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLineEdit;
class QPushButton;

// Adds an employee, or edits one: sends "add" or "edit" and waits for the broadcast that
// answers this request before it closes with its success message.
class EmployeeForm : public QWidget {
    Q_OBJECT
public:
    explicit EmployeeForm(std::optional<QVariantMap> employee, QWidget* parent = nullptr);

    // Opens the form as a bottom sheet over the window of `context`.
    static void open(QWidget* context, std::optional<QVariantMap> employee = std::nullopt);

    QLineEdit* nameField() const { return _name; }
    QLineEdit* phoneField() const { return _phone; }
    QLineEdit* nationalCodeField() const { return _nationalCode; }
    QLineEdit* roleField() const { return _role; }
    QLineEdit* salaryField() const { return _salary; }
    QLineEdit* hireDateField() const { return _hireDate; }
    QPushButton* saveButton() const { return _save; }
    bool isSaving() const { return _saving; }

    void save();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _setSaving(bool saving);

    std::optional<QVariantMap> _employee;
    QLineEdit* _name = nullptr;
    QLineEdit* _phone = nullptr;
    QLineEdit* _nationalCode = nullptr;
    QLineEdit* _role = nullptr;
    QLineEdit* _salary = nullptr;
    QLineEdit* _hireDate = nullptr;
    QPushButton* _save = nullptr;
    bool _saving = false;
};
