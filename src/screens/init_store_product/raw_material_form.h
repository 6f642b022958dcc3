#pragma once

#include "bus/safe_background_service.h"
#include "models/raw_material_rules.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class BusyIndicator;
class ConnectingState;
class DecimalField;
class QComboBox;
class QLineEdit;
class QPushButton;
class ServerAnswerWait;

// Whether the server link is up, from the given state or else the window's.
bool rawMaterialLinkOnline(QWidget* sheet, ConnectingState* given);

// The look and the sending both raw-material sheets share: the name, price and count fields and
// the unit list, checked in that order; a change is sent once the link is up and the sheet closes
// with the approval of its own change ({"productId", "name", "count", "unit", "price"}). With no
// approval in time it says so and is ready again; a later approval still closes it.
class RawMaterialForm : public QWidget {
    Q_OBJECT
public:
    QLineEdit* nameField() const { return _name; }
    QLineEdit* priceField() const { return _price; }
    DecimalField* countField() const { return _count; }
    QComboBox* unitBox() const { return _unit; }
    QPushButton* submitButton() const { return _submit; }
    QString chosenUnit() const { return _chosenUnit; }
    void chooseUnit(const QString& unit);
    bool isSending() const { return _sending; }

    // The button: checks, then sends.
    void submit();

protected:
    RawMaterialForm(const QString& title, const QString& action, bool closable,
                    std::optional<qint64> materialId, ConnectingState* connection, QWidget* parent);
    // The approval event this sheet waits for.
    void listenFor(const QString& event);

private:
    void _setSending(bool sending);
    void _onApproval(const QVariantMap& event);

    std::optional<qint64> _materialId;
    QPointer<ConnectingState> _connection;
    QLineEdit* _name = nullptr;
    QLineEdit* _price = nullptr;
    DecimalField* _count = nullptr;
    QComboBox* _unit = nullptr;
    QPushButton* _submit = nullptr;
    BusyIndicator* _busy = nullptr;
    QString _chosenUnit;
    QString _label;
    bool _sending = false;
    std::optional<rawmaterial::MaterialChange> _sent;
    BusSubscription _approval;
    ServerAnswerWait* _wait;  // the change's wait for its approval
};
