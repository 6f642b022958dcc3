#pragma once

#include "screens/profile_screen/address_form.h"
#include "util/web_mercator.h"

#include <QWidget>

#include <optional>

class BusyIndicator;
class QPushButton;
class TileMapView;

// The sheet that adds a delivery address on the server ("apis/add-address-d") with a pin on
// the map. Its only result is the new entry at the end of constants::allAddress(); it closes
// after the server's first answer, whatever it said.
class AddAddress : public QWidget {
    Q_OBJECT
public:
    explicit AddAddress(QWidget* parent = nullptr);

    const addressform::Fields& fields() const { return _fields; }
    TileMapView* map() const { return _map; }
    std::optional<GeoPoint> pin() const { return _pin; }
    bool isLocating() const { return _locating; }
    bool isAdding() const { return _adding; }
    QPushButton* addButton() const { return _addButton; }

    // The actions of the controls.
    void add();
    void findMyLocation();
    void pinAt(const GeoPoint& point);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _setLocating(bool locating);

    addressform::Fields _fields;
    TileMapView* _map = nullptr;
    std::optional<GeoPoint> _pin;
    bool _locating = false;
    bool _adding = false;
    QPushButton* _addButton = nullptr;
    BusyIndicator* _busy = nullptr;
};
