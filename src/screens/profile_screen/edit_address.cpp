/*
 * Builds the edit form from a copy of one address and sends it to the server to change or remove
 * that address. Field texts and the map pin are gathered only when saving starts, and the shared
 * address list changes only inside the answer callbacks, after the server has agreed. Saving and
 * deleting each have their own flag, which blocks a second request of the same kind and switches
 * the button to its progress mark. Success closes the sheet; failure shows a message and leaves it
 * open for another try.
 */
#include "screens/profile_screen/edit_address.h"

#include "components/number_entry.h"
#include "components/show_message.h"
#include "components/tile_map_view.h"
#include "constants.h"
#include "screens/auth/busy_indicator.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "services/http_client.h"
#include "theme/app_theme.h"
#include "util/json_number.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kPinSize = 50;

std::optional<double> decimal(const QString& text) {
    return jsonnum::readReal(QVariant(text));
}

// A button and the progress mark that stands in for it while its request runs.
QStackedWidget* withBusy(QPushButton* button, BusyIndicator* busy, QWidget* parent) {
    // Adding the button makes the stack its parent. _setSaving and _setDeleting depend on this:
    // they reach the stack through the button's parent, so the button must stay a direct page of
    // it, at index 0, with the progress mark at index 1.
    auto* stack = new QStackedWidget(parent);
    stack->addWidget(button);
    // A page of the stack is stretched to the stack's full size. The holder takes that stretch, so
    // the progress mark keeps its own size in the middle.
    auto* holder = new QWidget(stack);
    auto* row = new QHBoxLayout(holder);
    row->addWidget(busy, 0, Qt::AlignCenter);
    stack->addWidget(holder);
    // The fixed height keeps the row from jumping when the two pages are swapped.
    stack->setFixedHeight(48);
    return stack;
}

}  // namespace

EditAddress::EditAddress(const AddressModels& address, QWidget* parent)
    : QWidget(parent), _address(address) {
    setObjectName(QStringLiteral("EditAddress"));
    setLayoutDirection(Qt::RightToLeft);
    const addressform::SheetFrame frame =
        addressform::buildSheet(this, QStringLiteral("ویرایش آدرس"));
    QVBoxLayout* outer = frame.outer;
    QVBoxLayout* column = frame.column;
    QWidget* page = frame.page;
    const QString hints[4] = {address.name, address.address, address.receiver, address.phone};
    _fields = addressform::addFields(column, page, hints);
    // The fields start with the present values, so an untouched one is sent unchanged.
    _fields.name->setText(address.name);
    _fields.address->setText(address.address);
    _fields.receiver->setText(address.receiver);
    _fields.phone->setText(address.phone);

    column->addWidget(addressform::mapHeading(
        QStringLiteral("با کلیک روی آدرس فروشگاه موقعیت آن را ثبت کنید:"), page));
    _map = new TileMapView(page, storeProfilePorts().tiles());
    _map->setFixedHeight(300);
    const std::optional<double> latitude = decimal(address.lat);
    const std::optional<double> longitude = decimal(address.lon);
    // Both coordinates must be readable. If either one is not, _pin stays empty, and saveEdit then
    // sends both stored texts back unless the map has been tapped.
    if (latitude && longitude) {
        _pin = GeoPoint{*latitude, *longitude};
        _map->moveCamera(*_pin, 13);
        _map->setPins({MapPin{*_pin, kPinSize}});
    } else {
        // No point to show: the usual centre, and no pin until the map is tapped.
        _map->moveCamera({35.51, 51.5}, 13);
    }
    connect(_map, &TileMapView::tapped, this, &EditAddress::pinAt);
    column->addWidget(_map);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _saveButton = new QPushButton(QStringLiteral("ذخیره اطلاعات"), this);
    _saveButton->setObjectName(QStringLiteral("saveAddressButton"));
    _saveButton->setCursor(Qt::PointingHandCursor);
    _saveButton->setMinimumHeight(48);
    connect(_saveButton, &QPushButton::clicked, this, &EditAddress::saveEdit);
    _saveBusy = new BusyIndicator(26, this);
    AppTheme::whenApplied(_saveBusy,
                          [this](const ThemeColors& c) { _saveBusy->setColor(c.primary); });
    buttons->addWidget(withBusy(_saveButton, _saveBusy, this), 1);
    _deleteButton = new QPushButton(QStringLiteral("حذف آدرس"), this);
    _deleteButton->setObjectName(QStringLiteral("deleteAddressButton"));
    _deleteButton->setCursor(Qt::PointingHandCursor);
    _deleteButton->setMinimumHeight(48);
    AppTheme::whenApplied(_deleteButton, [this](const ThemeColors& c) {
        _deleteButton->setStyleSheet(
            QStringLiteral("QPushButton#deleteAddressButton { background: %1; color: %2; }")
                .arg(c.danger.name(), c.onPrimary.name()));
    });
    connect(_deleteButton, &QPushButton::clicked, this, &EditAddress::deleteAddress);
    _deleteBusy = new BusyIndicator(26, this);
    AppTheme::whenApplied(_deleteBusy,
                          [this](const ThemeColors& c) { _deleteBusy->setColor(c.danger); });
    buttons->addWidget(withBusy(_deleteButton, _deleteBusy, this), 1);
    outer->addLayout(buttons);
}

// The window's height is known only once the sheet is shown, so the 300 set in the constructor is
// replaced here. A window 1000 high gives int(357.14) = 357; one 400 high would give 142 and gets
// the minimum of 160.
void EditAddress::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (QWidget* top = window()) {
        _map->setFixedHeight(std::max(160, int(top->height() / 2.8)));
    }
}

// Moves the pin to the tapped point and zooms in from the opening 13 to 17. The point stays in
// this sheet until saveEdit sends it, so closing without saving leaves the list entry as it was.
void EditAddress::pinAt(const GeoPoint& point) {
    _map->moveCamera(point, 17);
    _pin = point;
    _map->setPins({MapPin{point, kPinSize}});
}

void EditAddress::_setSaving(bool saving) {
    _saving = saving;
    static_cast<QStackedWidget*>(_saveButton->parentWidget())->setCurrentIndex(saving ? 1 : 0);
}

void EditAddress::_setDeleting(bool deleting) {
    _deleting = deleting;
    static_cast<QStackedWidget*>(_deleteButton->parentWidget())->setCurrentIndex(deleting ? 1 : 0);
}

void EditAddress::saveEdit() {
    // Stops while a save is running, or while NumberEntry reports a refused entry in this sheet.
    // Both tests come before the flag is set, so a stop here leaves the button usable.
    if (_saving || NumberEntry::anyRefused(this)) {
        return;
    }
    _setSaving(true);
    const userModel& user = constants::user();
    // The pin's point; with none (the stored one was no number) the stored texts go back as they
    // were.
    const QString lat = _pin ? jsonnum::realText(_pin->latitude) : _address.lat;
    const QString lon = _pin ? jsonnum::realText(_pin->longitude) : _address.lon;
    // Starting from the stored address keeps the id and whatever else the form does not show; only
    // the edited members are replaced below.
    AddressModels changed = _address;
    changed.name = _fields.name->text();
    changed.address = _fields.address->text();
    changed.receiver = _fields.receiver->text();
    changed.phone = _fields.phone->text();
    changed.lat = lat;
    changed.lon = lon;
    // Two phone values travel in this form: "phone" is the account's user name, which goes with
    // "code", while the number typed in the sheet is sent as "storePhone".
    storeProfilePorts().http().postForm(
        QStringLiteral("apis/edit-address"),
        {
            {QStringLiteral("id"), QString::number(_address.id)},
            {QStringLiteral("code"), user.userCode},
            {QStringLiteral("phone"), user.userName},
            {QStringLiteral("name"), changed.name},
            {QStringLiteral("address"), changed.address},
            {QStringLiteral("receiver"), changed.receiver},
            {QStringLiteral("storePhone"), changed.phone},
            {QStringLiteral("lat"), lat},
            {QStringLiteral("lon"), lon},
        },
        this, [this, changed](const HttpAnswer& answer) {
            // `changed` was captured by value, so text typed while the request runs does not reach
            // the list; the entry gets exactly what was sent.
            StoreProfilePorts& ports = storeProfilePorts();
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            // The entry is looked up by id when the answer arrives, because the list may have
            // changed since the request was sent and an index or reference kept from then could be
            // stale.
            QList<AddressModels>& list = constants::allAddress();
            auto entry = std::find_if(list.begin(), list.end(),
                                      [&](const AddressModels& a) { return a.id == changed.id; });
            // Success needs a good answer, a "check" that is the JSON boolean true, and an entry
            // still in the list. A "check" that is missing, 1 or the text "true" counts as a
            // failure.
            if (!answer.ok || !check.isBool() || !check.toBool() || entry == list.end()) {
                if (!answer.ok) {
                    qDebug().noquote() << "editing an address failed:" << answer.error;
                }
                _setSaving(false);
                showError(this, QStringLiteral("خطای سرور رخ داد"), 3);
                return;
            }
            // `changed` carries the selection from when the sheet was opened. The entry's present
            // flag is read before the overwrite and put back after it, so a selection made since
            // then survives the edit.
            const bool selected = entry->selected;
            *entry = changed;
            entry->selected = selected;
            _setSaving(false);
            showSuccess(this, QStringLiteral("آدرس ویرایش شد"), 3);
            ports.closeSheet(this);
        });
}

// Sends only the id and the account's details, so unsaved or refused field entries do not hinder a
// removal.
void EditAddress::deleteAddress() {
    if (_deleting) {
        return;
    }
    _setDeleting(true);
    const userModel& user = constants::user();
    const qint64 id = _address.id;
    storeProfilePorts().http().postForm(
        QStringLiteral("apis/delete-address-d"),
        {
            {QStringLiteral("id"), QString::number(id)},
            {QStringLiteral("code"), user.userCode},
            {QStringLiteral("phone"), user.userName},
        },
        this, [this, id](const HttpAnswer& answer) {
            StoreProfilePorts& ports = storeProfilePorts();
            // Cleared before the outcome is examined, so the button comes back on each of the
            // paths below.
            _setDeleting(false);
            // No answer at all gets the connection message; an answer that reports failure gets
            // the server error below. In both cases the list keeps the address.
            if (!answer.answered) {
                qDebug().noquote() << "deleting an address failed:" << answer.error;
                showError(this, QStringLiteral("ارتباط با سرور بر قرار نیست"), 3);
                return;
            }
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (!answer.ok || !check.isBool() || !check.toBool()) {
                showError(this, QStringLiteral("خطای سرور رخ داد"), 3);
                return;
            }
            QList<AddressModels>& list = constants::allAddress();
            // remove_if moves the kept entries to the front and erase cuts off the rest. If the id
            // is no longer in the list, nothing is removed and the sheet still closes.
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [id](const AddressModels& a) { return a.id == id; }),
                       list.end());
            ports.closeSheet(this);
        });
}
