#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QWidget>

class QVBoxLayout;
struct FormTexts;

// Asks to confirm that a credit sale's debt has been paid and records up to four free details of
// the payment (receipt or card number and the like). Sends and stores nothing: it closes with
// {"approve": true, "form": the details} and the invoice detail sends the payment.
class ApproveStoreInvoicePayment : public QWidget {
    Q_OBJECT
public:
    using Details = QList<QPair<QString, QString>>;

    explicit ApproveStoreInvoicePayment(QWidget* parent = nullptr);

    const Details& form() const { return _form; }
    // Opens the details form (at most four rows) on the details recorded so far.
    void openDetailsForm();
    // Closes the sheet with the confirmation and the details, recorded or not.
    void confirm();
    // The details as the result carries them (a list of [key, value] pairs, order kept).
    static QVariant formToVariant(const Details& form);
    static Details formFromVariant(const QVariant& value);
    // The details form's hints: a payment's, not a product's.
    static FormTexts paymentDetailTexts();

private:
    void _setForm(const Details& form);
    void _rebuildCards();

    Details _form;
    QVBoxLayout* _cards = nullptr;
};
