#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class DB;
class PrintFactor;
class QLineEdit;
class QPushButton;

// Asks for the customer of a sale that has none, before the print sheet prints. Confirming with
// a name and phone stores the customer (and publishes it when online); either button closes the
// sheet and runs the print.
class PrintCustomerSheet : public QWidget {
    Q_OBJECT
public:
    PrintCustomerSheet(DB& db, PrintFactor* owner, std::function<void()> action,
                       QWidget* parent = nullptr);

    QLineEdit* nameField() const { return _name; }
    QLineEdit* phoneField() const { return _phone; }

    // The two buttons.
    void printWithoutCustomer();
    void confirmAndPrint();

private:
    void _saveCustomer(const QString& name, const QString& phone);
    void _closeAndRun();

    DB& _db;
    QPointer<PrintFactor> _owner;
    std::function<void()> _action;
    QLineEdit* _name = nullptr;
    QLineEdit* _phone = nullptr;
    QPushButton* _confirm = nullptr;
};
