#pragma once

#include "components/tile_map_view.h"
#include "bus/safe_background_service.h"

#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class BusyIndicator;
class ConnectingState;
class DB;
class LogoFrame;
class ProfileDropdown;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class ServerAnswerWait;
struct HttpAnswer;
struct ThemeColors;

// The page where the owner keeps the store's account: logo, names, address, province and
// county, trade and area, and the position on a map. The logo goes to the server at once; the
// rest is saved through the server link ("editStoreProfile") and taken in when the broadcast
// has written it to the account row. The side bar holds one copy; the profile hub pushes
// another (asPushedCopy) as a full page of its own.
class StoreProfile : public QWidget {
    Q_OBJECT
public:
    explicit StoreProfile(DB& db, QWidget* parent = nullptr, bool asPushedCopy = false);
    ~StoreProfile() override;

    bool isPushedCopy() const { return _asPushedCopy; }

    // ---- State, read by tests ----
    bool isSaving() const { return _saving; }
    bool isUploading() const { return _uploading; }
    bool isLoading() const { return _loading; }
    bool isLocating() const { return _locating; }
    bool profileIncomplete() const { return _incomplete; }
    QString province() const { return _province; }
    QString city() const { return _city; }
    QString status() const { return _status; }
    QString area() const { return _area; }
    const QStringList& cityList() const { return _cityList; }
    QString pickedLogo() const { return _pickedLogo; }
    GeoPoint centre() const { return _centre; }
    TileMapView* map() const { return _map; }
    ProfileDropdown* provinceDropdown() const { return _provinceBox; }
    ProfileDropdown* cityDropdown() const { return _cityBox; }
    ProfileDropdown* statusDropdown() const { return _statusBox; }
    ProfileDropdown* areaDropdown() const { return _areaBox; }
    QLineEdit* storeNameField() const { return _storeName; }
    QLineEdit* managerNameField() const { return _managerName; }
    QPlainTextEdit* addressField() const { return _address; }
    QPushButton* saveButton() const { return _saveButton; }
    QWidget* restartNotice() const { return _restartNotice; }

    // ---- Actions, as their controls run them ----
    void save();
    void changeLogo();
    void findMyLocation();
    // A tap on the map at this point.
    void pinAt(const GeoPoint& point);

private:
    // Sets baked colours now and again after every change of look.
    void _themed(std::function<void(const ThemeColors&)> apply);
    void getUsers();
    void getData();
    void setMapLocation();
    void _chooseProvince(const QString& province);
    void _uploadImage(const QString& path);
    void _sendLogo(const QByteArray& jpeg);
    void _logoAnswer(const HttpAnswer& answer);
    void _getCurrentLocation(std::function<void(const GeoPoint&)> found,
                             std::function<void()> failed);
    void _onProfileSaved();
    void showRestartDialog();
    void _setSaving(bool saving);
    void _setUploading(bool uploading);
    void _setLocating(bool locating);
    void _refreshLogo();
    QWidget* _buildSectionCard(const QString& title, const QString& icon, QWidget* body);
    QWidget* _buildBody();

    // The texts of the form under their keys in the message, in the message's order.
    using ProfileTexts = QList<std::pair<QString, QString>>;
    ProfileTexts _formTexts() const;
    // The person changed the field of this key (nothing while the form is being filled).
    void _touch(const QString& key);

    // What the last save sent, to know its own broadcast from another device's.
    struct SentProfile {
        ProfileTexts texts;                // only the fields the person changed
        std::optional<GeoPoint> position;  // only when the person placed the pin
    };

    DB& _db;
    bool _asPushedCopy = false;
    bool _saving = false;
    bool _uploading = false;
    bool _loading = true;
    bool _incomplete = false;
    bool _locating = false;
    QString _province, _city, _status, _area;
    QStringList _cityList;
    GeoPoint _centre{0, 0};
    // The person placed the pin (a tap, or the device's position): only then does a save send
    // a position. The stored one may be no more than the table's default (a device that signed
    // in since the store's position was set never heard it), and sending it would move the
    // store on every device.
    bool _pinMoved = false;
    // The fields the person changed (typed in, or chose) since the form was filled or last
    // saved: only these are sent, so a save never writes back what the form showed, which
    // another device may have changed since (or a sign-in brought stale).
    QSet<QString> _touched;
    QString _pickedLogo;
    // Kept past a time-out: a late broadcast of it is still this copy's save.
    std::optional<SentProfile> _sent;
    ServerAnswerWait* _wait = nullptr;  // the save's wait for its broadcast
    BusSubscription _subscription;
    QPointer<ConnectingState> _connecting;

    QLineEdit* _storeName = nullptr;
    QLineEdit* _managerName = nullptr;
    QPlainTextEdit* _address = nullptr;
    ProfileDropdown* _provinceBox = nullptr;
    ProfileDropdown* _cityBox = nullptr;
    ProfileDropdown* _statusBox = nullptr;
    ProfileDropdown* _areaBox = nullptr;
    TileMapView* _map = nullptr;
    LogoFrame* _logo = nullptr;
    QLabel* _logoCaption = nullptr;
    QPushButton* _locateButton = nullptr;
    BusyIndicator* _locateBusy = nullptr;
    QPushButton* _saveButton = nullptr;
    BusyIndicator* _saveBusy = nullptr;
    QWidget* _loadingView = nullptr;
    QWidget* _body = nullptr;
    QPointer<QWidget> _restartNotice;
};
