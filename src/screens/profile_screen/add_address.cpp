/*
 * Collects a store address and a map position, sends them to the server and adds the returned
 * entry to the shared address list. The form comes from addressform, while the pin is set either
 * by a tap on the map or by the device position. Two flags keep work from overlapping: _locating
 * covers a position query and _adding an open request. add() checks the input before it posts, and
 * its answer handler decides whether the sheet closes or stays open for another try.
 */
#include "screens/profile_screen/add_address.h"

#include "components/number_entry.h"
#include "components/show_message.h"
#include "components/tile_map_view.h"
#include "constants.h"
#include "screens/auth/busy_indicator.h"
#include "screens/profile_screen/device_position.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "services/http_client.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Shared by both ways of setting the pin, so a tapped and a located position are marked at the
// same size.
constexpr int kPinSize = 50;
}

AddAddress::AddAddress(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AddAddress"));
    setLayoutDirection(Qt::RightToLeft);
    const addressform::SheetFrame frame =
        addressform::buildSheet(this, QStringLiteral("افزودن آدرس جدید"));
    QVBoxLayout* outer = frame.outer;
    QVBoxLayout* column = frame.column;
    QWidget* page = frame.page;
    // The order must be that of addressform::Fields, because addFields() assigns hints by
    // position.
    const QString hints[4] = {
        QStringLiteral("نام فروشگاه را وارد کنید..."),
        QStringLiteral("آدرس را وارد کنید..."),
        QStringLiteral("نام و نام خانوادگی را وارد کنید..."),
        QStringLiteral("شماره تلفن فروشگاه را وارد کنید..."),
    };
    _fields = addressform::addFields(column, page, hints);

    auto* mapHead = new QHBoxLayout;
    mapHead->addWidget(addressform::mapHeading(QStringLiteral("موقعیت مکانی فروشگاه"), page), 1);
    auto* locate = new QPushButton(QStringLiteral("پیدا کردن موقعیت من"), page);
    locate->setObjectName(QStringLiteral("findMyLocationButton"));
    locate->setProperty("variant", QStringLiteral("text"));
    // The text form's style has no minimum height: on a page squeezed to its minimum the
    // text would be cut.
    locate->setStyleSheet(QStringLiteral("min-height: 24px;"));
    locate->setCursor(Qt::PointingHandCursor);
    AppTheme::whenApplied(locate, [locate](const ThemeColors& c) {
        locate->setIcon(
            materialIcon(QStringLiteral("my_location"), IconStyle::Round, 20, c.primary));
    });
    connect(locate, &QPushButton::clicked, this, &AddAddress::findMyLocation);
    mapHead->addWidget(locate);
    column->addLayout(mapHead);
    _map = new TileMapView(page, storeProfilePorts().tiles());
    _map->moveCamera({35.51, 51.5}, 13);
    _map->setFixedHeight(260);
    connect(_map, &TileMapView::tapped, this, &AddAddress::pinAt);
    column->addWidget(_map);

    // Placed in the outer layout rather than the scrolled column, so the button stays in view
    // while the form scrolls. The busy indicator follows it and takes its place during a position
    // query.
    _addButton = new QPushButton(QStringLiteral("افزودن آدرس"), this);
    _addButton->setObjectName(QStringLiteral("addAddressButton"));
    _addButton->setMinimumHeight(48);
    _addButton->setCursor(Qt::PointingHandCursor);
    connect(_addButton, &QPushButton::clicked, this, &AddAddress::add);
    outer->addWidget(_addButton);
    _busy = new BusyIndicator(28, this);
    AppTheme::whenApplied(_busy, [this](const ThemeColors& c) { _busy->setColor(c.primary); });
    _busy->hide();
    outer->addWidget(_busy, 0, Qt::AlignHCenter);
}

void AddAddress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* top = window()) {
        // Replaces the height set at construction with a third of the window, but at least 160: a
        // window 900 high gives 300, one 420 high gives 160.
        _map->setFixedHeight(std::max(160, top->height() / 3));
    }
}

// Moves the view to the point and makes it the position that add() sends. setPins() gets a list of
// one, and a second tap overwrites _pin, so there is one chosen position at a time.
void AddAddress::pinAt(const GeoPoint& point) {
    _map->moveCamera(point, 17);
    _pin = point;
    _map->setPins({MapPin{point, kPinSize}});
}

// Swaps the add button for the busy indicator, so the form cannot be submitted by a click while a
// query is running.
void AddAddress::_setLocating(bool locating) {
    _locating = locating;
    _addButton->setVisible(!locating);
    _busy->setVisible(locating);
}

// A second call during a query returns at once. Each of the three callbacks ends the locating
// state, since otherwise the add button would stay hidden; the second one also sets the pin and
// the last one shows an error.
void AddAddress::findMyLocation() {
    if (_locating) {
        return;
    }
    _setLocating(true);
    askDevicePosition(
        this, [this] { _setLocating(false); },
        [this](const GeoPoint& point) {
            _pin = point;
            _map->setPins({MapPin{point, kPinSize}});
            _map->moveCamera(point, 17);
            _setLocating(false);
        },
        [this] {
            _setLocating(false);
            showError(this, QStringLiteral("خطای نامشخصی رخ داد"), 3);
        });
}

void AddAddress::add() {
    if (_adding || NumberEntry::anyRefused(this)) {
        return;  // the first answer closes the sheet; a second request would act beneath it
    }
    StoreProfilePorts& ports = storeProfilePorts();
    // Listed in the order of the form, and the loop reports just the first failure: with an empty
    // name and no pin, the message is about the name. The pin test also protects the request
    // below, which reads _pin without asking again.
    const std::pair<bool, std::pair<const char*, int>> checks[] = {
        {_fields.name->text().isEmpty(), {"نام فروشگاه را وارد کنید", 4}},
        {_fields.address->text().isEmpty(), {"آدرس فروشگاه را وارد کنید", 3}},
        {_fields.receiver->text().isEmpty(), {"نام تحویل گیرنده را وارد کنید", 3}},
        {_fields.phone->text().isEmpty(), {"شماره تماس فروشگاه را وارد کنید", 3}},
        {!_pin.has_value(), {"بر روی نقشه موقعیت خو را مشخص کنید", 3}},
    };
    for (const auto& [fails, message] : checks) {
        if (fails) {
            showError(this, QString::fromUtf8(message.first), message.second);
            return;
        }
    }
    // The account's userName is sent as "phone", while the number typed into the form goes out as
    // "storePhone".
    const userModel& user = constants::user();
    // Stays set on the paths that close the sheet and is cleared on those that leave it open, so
    // that the user can press the button again.
    _adding = true;
    ports.http().postForm(
        QStringLiteral("apis/add-address-d"),
        {
            {QStringLiteral("code"), user.userCode},
            {QStringLiteral("phone"), user.userName},
            {QStringLiteral("storeName"), _fields.name->text()},
            {QStringLiteral("address"), _fields.address->text()},
            {QStringLiteral("storePhone"), _fields.phone->text()},
            {QStringLiteral("receiver"), _fields.receiver->text()},
            {QStringLiteral("lat"), jsonnum::realText(_pin->latitude)},
            {QStringLiteral("lon"), jsonnum::realText(_pin->longitude)},
        },
        this, [this](const HttpAnswer& answer) {
            StoreProfilePorts& ports = storeProfilePorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            // A missing "check" yields an undefined value, which is no bool, so it is handled like
            // a failed request: logged, with the sheet left open.
            if (!answer.ok || !check.isBool()) {
                qDebug().noquote()
                    << "adding an address failed:"
                    << (answer.ok ? QStringLiteral("\"check\" is no flag") : answer.error);
                _adding = false;
                return;
            }
            // An explicit refusal by the server is shown to the user and closes the sheet, leaving
            // the address list as it was.
            if (!check.toBool()) {
                showError(this,
                          QStringLiteral("خطای سرور رخ داد. لطفا با پشتیبان سولوانتا تماس بگیرید"),
                          4);
                ports.closeSheet(this);
                return;
            }
            // If "data" is no object, toObject() gives an empty one, and fromAddAnswer() has to
            // judge that. Without a result nothing is added and the sheet stays open.
            const std::optional<AddressModels> added =
                AddressModels::fromAddAnswer(answer.json.value(QStringLiteral("data")).toObject());
            if (!added) {
                qDebug().noquote() << "adding an address failed: \"data\" is not an address";
                _adding = false;
                return;
            }
            // Appended before the sheet is closed, so the entry is already there when the address
            // list rebuilds its cards.
            constants::allAddress().append(*added);
            showSuccess(this, QStringLiteral("آدرس جدید اضافه شد"), 4);
            ports.closeSheet(this);
        });
}
