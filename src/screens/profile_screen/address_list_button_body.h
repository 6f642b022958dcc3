#pragma once

#include <QWidget>

class QVBoxLayout;

// The sheet listing the store's delivery addresses (constants::allAddress()): a card per
// address that opens EditAddress, and a button that opens AddAddress. It redraws after each
// sheet it opened closes.
class AddressListButtonBody : public QWidget {
    Q_OBJECT
public:
    explicit AddressListButtonBody(QWidget* parent = nullptr);

    // Draws the cards again from the list.
    void redraw();
    // What a click on the add button and on the card at `index` do.
    void openAdd();
    void openEdit(int index);

    int cardCount() const;

private:
    QVBoxLayout* _cards = nullptr;
};
