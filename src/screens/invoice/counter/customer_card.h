#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QTimer>

#include "models/store_user.h"

class DB;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class SearchedBarcodeState;

// The counter's customer card: a phone field with a live search over the stored customers, the
// name field, the chosen customer's profile button and strip, and clearing. Choosing a customer
// with club credit offers it as this invoice's discount.
class CustomerCard : public QFrame {
    Q_OBJECT
public:
    CustomerCard(DB& db, SearchedBarcodeState& state, QWidget* parent = nullptr);
    ~CustomerCard() override;

    QLineEdit* phoneField() const { return _phone; }
    QLineEdit* nameField() const { return _name; }
    QPushButton* clearButton() const { return _clear; }
    QToolButton* profileButton() const { return _profile; }
    QLabel* chosenStrip() const { return _strip; }
    QListWidget* hitsList() const { return _overlay; }
    const QList<StoreUser>& customerSearchResults() const { return _results; }

    // Runs the waiting search now (tests; the field waits 300 ms after the last change).
    void runSearchNow();
    void chooseHit(int index);
    void _showUserOverlay();
    void _removeUserOverlay();
    // The inputs stand in one row when the card is wider than this.
    static constexpr int kOneRowWidth = 500;
    bool inputsInOneRow() const { return _oneRow; }
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void _arrangeInputs(bool oneRow);
    void _openProfile();

    DB& _db;
    SearchedBarcodeState& _state;
    QLineEdit* _phone = nullptr;
    QLineEdit* _name = nullptr;
    QPushButton* _clear = nullptr;
    QToolButton* _profile = nullptr;
    QLabel* _strip = nullptr;
    QGridLayout* _inputs = nullptr;
    bool _oneRow = true;
    bool _arranged = false;
    QTimer _customerSearchDebounce;
    QString _pendingText;
    QList<StoreUser> _results;
    QPointer<QListWidget> _overlay;
};
