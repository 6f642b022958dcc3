#pragma once

#include "models/address_models.h"
#include "screens/profile_screen/address_form.h"
#include "util/web_mercator.h"

#include <QWidget>

#include <optional>

class BusyIndicator;
class QPushButton;
class TileMapView;

// The sheet that changes one delivery address on the server ("apis/edit-address") or removes it
// ("apis/delete-address-d"). The fields start with the address's values; the list entry takes
// what the server accepted.
class EditAddress : public QWidget {
    Q_OBJECT
public:
    // `address` is a copy of the list entry taken when the sheet is opened.
    explicit EditAddress(const AddressModels& address, QWidget* parent = nullptr);

    const addressform::Fields& fields() const { return _fields; }
    TileMapView* map() const { return _map; }
    std::optional<GeoPoint> pin() const { return _pin; }
    bool isSaving() const { return _saving; }
    bool isDeleting() const { return _deleting; }
    QPushButton* saveButton() const { return _saveButton; }
    QPushButton* deleteButton() const { return _deleteButton; }

    void saveEdit();
    void deleteAddress();
    void pinAt(const GeoPoint& point);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _setSaving(bool saving);
    void _setDeleting(bool deleting);

    AddressModels _address;
    addressform::Fields _fields;
    TileMapView* _map = nullptr;
    std::optional<GeoPoint> _pin;
    bool _saving = false;
    bool _deleting = false;
    QPushButton* _saveButton = nullptr;
    QPushButton* _deleteButton = nullptr;
    BusyIndicator* _saveBusy = nullptr;
    BusyIndicator* _deleteBusy = nullptr;
};
