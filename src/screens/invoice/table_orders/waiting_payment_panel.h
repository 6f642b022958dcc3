#pragma once

#include <QString>
#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class TableCart;

// The lower half of the waiting-order checkout: the invoice discount and the payment kind (cash,
// or credit with an optional cash part), then the order's summary. The checkout reads the fields
// and hands it the cart to show after every change.
class WaitingPaymentPanel : public QWidget {
public:
    // `deliveryAddress`: shown under the discount when not empty (a delivered order).
    WaitingPaymentPanel(const QString& deliveryAddress, QWidget* parent);
    QLineEdit* offField() const { return _offField; }
    QCheckBox* creditSwitch() const { return _credit; }
    QLineEdit* cashField() const { return _cashField; }
    // Shows the cart's figures; the order's address under the summary when not empty.
    void refresh(const TableCart& cart, const QString& orderAddress);

private:
    QLineEdit* _offField = nullptr;
    QLabel* _offWords = nullptr;
    QCheckBox* _credit = nullptr;
    QWidget* _creditBox = nullptr;
    QLineEdit* _cashField = nullptr;
    QLabel* _cashWords = nullptr;
    QLabel* _remainWords = nullptr;
    QLabel* _sumCount = nullptr;
    QLabel* _sumPrice = nullptr;
    QLabel* _sumWords = nullptr;
    QLabel* _sumOff = nullptr;
    QLabel* _sumClub = nullptr;
    QLabel* _sumClubCaption = nullptr;
    QLabel* _sumPayable = nullptr;
    QLabel* _payableWords = nullptr;
    QLabel* _addressLabel = nullptr;
};
