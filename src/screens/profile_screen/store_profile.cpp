/*
 * Builds and runs the form where a store edits its logo, names, address, province, county, trade,
 * area and map position. The constructor lays out the widgets, fills them from the account in
 * memory, shows them, and then asks the server for the lists of choices. Edits leave their key in
 * _touched, or set _pinMoved for the map; save sends just those and keeps a copy in _sent. The
 * answer comes as a broadcast, and _onProfileSaved ends the wait once the stored account row
 * matches _sent. The logo goes its own way: it is compressed and uploaded as soon as it is picked,
 * without the save button.
 */
#include "screens/profile_screen/store_profile.h"

#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "bus/bus_events.h"
#include "platform/program_restarter.h"
#include "providers/connecting_state.h"
#include "route/navigator.h"
#include "screens/auth/busy_indicator.h"
#include "screens/profile_screen/device_position.h"
#include "screens/profile_screen/profile_dropdown.h"
#include "screens/profile_screen/restart_notice.h"
#include "screens/profile_screen/store_logo_frame.h"
#include "screens/profile_screen/store_profile_ports.h"
#include "services/http_client.h"
#include "services/logo_compressor.h"
#include "services/server_answer_wait.h"
#include "util/worker_result.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/ordered_json.h"
#include "db/account_store.h"

#include <QDebug>
#include <QGridLayout>
#include <QHash>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTextOption>

#include <cmath>

namespace {

// The word an account holds in place of a value nobody has given yet. It is compared with stored
// text, so another spelling here would change which accounts count as incomplete and which fields
// save turns away.
const QString kUnknown = QStringLiteral("نامشخص");

// Sets colours now and again whenever the look changes.
using ThemedStyles = std::function<void(std::function<void(const ThemeColors&)>)>;
const QString kAnyChoice = QStringLiteral("انتخاب کنید");

// An empty text and the placeholder word both mean that nothing was chosen. The comparison is
// exact, with no trimming, which suits the drop-down values it is used for.
bool unset(const QString& value) {
    return value.isEmpty() || value == kUnknown;
}

// A stored coordinate that reads as a decimal number.
std::optional<double> coordinate(const std::optional<QString>& text) {
    // Blank text is turned away before the number reader sees it. "35.7" gives 35.7, while a
    // missing or blank value gives nullopt, which callers treat as no position.
    if (!text || text->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return jsonnum::readReal(QVariant(*text));
}

// Being a free function, it cannot reach the form's private _themed and so takes it as an
// argument. The callback holds the bare label pointer, so the label has to live as long as the
// callback can run.
QLabel* fieldLabel(const QString& text, QWidget* parent, const ThemedStyles& themed) {
    auto* label = new QLabel(text, parent);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    themed([label](const ThemeColors& c) {
        label->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyLarge.name()));
    });
    return label;
}

}  // namespace

// The order of the last steps matters: _buildBody has to create the fields before getUsers writes
// into them, and getUsers has to set _province before getData notes which province it asks for.
StoreProfile::StoreProfile(DB& db, QWidget* parent, bool asPushedCopy)
    : QWidget(parent), _db(db), _asPushedCopy(asPushedCopy), _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("StoreProfile"));
    setLayoutDirection(Qt::RightToLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("storeProfileBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setMinimumHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    // The copy pushed as a page of its own goes back to the page beneath it.
    QPushButton* back = nullptr;
    if (_asPushedCopy) {
        back = new QPushButton(bar);
        back->setObjectName(QStringLiteral("backButton"));
        back->setFlat(true);
        back->setCursor(Qt::PointingHandCursor);
        back->setToolTip(QStringLiteral("بازگشت"));
        connect(back, &QPushButton::clicked, this, [this] {
            if (Navigator* navigator = Navigator::of(this)) {
                navigator->pop();
            }
        });
    }
    auto* title = new QLabel(QStringLiteral("ویرایش اطلاعات فروشگاه"), bar);
    title->setObjectName(QStringLiteral("storeProfileTitle"));
    title->setAlignment(Qt::AlignCenter);
    QFont titleFont = AppFonts::scaled(title->font(), 1.2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    // Keeps the title centred in both forms of the bar. Without a back button 40 pixels of space
    // stand at the start, with one the button's own 40 pixels do, and 40 pixels at the end balance
    // either.
    barRow->addSpacing(back ? 0 : 40);
    if (back) {
        back->setFixedWidth(40);
        barRow->addWidget(back);
    }
    barRow->addWidget(title, 1);
    barRow->addSpacing(40);
    _themed([bar, title, back](const ThemeColors& c) {
        bar->setStyleSheet(QStringLiteral("QWidget#storeProfileBar { background: %1; }")
                               .arg(c.appBar.name(QColor::HexArgb)));
        title->setStyleSheet(QStringLiteral("color: %1;").arg(c.appBarTitle.name()));
        if (back) {
            // The page runs from right to left, so the arrow that leads back is the one called
            // forward. The colour is part of the drawn icon, so a new look needs a new icon and
            // not just a style sheet.
            back->setIcon(
                materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24, c.appBarIcon));
        }
    });
    layout->addWidget(bar);

    auto* holder = new QWidget(this);
    auto* stack = new QStackedLayout(holder);
    _loadingView = new QWidget(holder);
    auto* loadingLayout = new QVBoxLayout(_loadingView);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusyIndicator(36, _loadingView), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    stack->addWidget(_loadingView);
    auto* scroll = new QScrollArea(holder);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);  // the sheet's own background shows
    _body = _buildBody();
    scroll->setWidget(_body);
    // QScrollArea::setWidget turns background filling on for the widget it is given, so this call
    // has to come after it; placed before, it would be undone.
    _body->setAutoFillBackground(false);
    stack->addWidget(scroll);
    stack->setCurrentWidget(_loadingView);
    layout->addWidget(holder, 1);

    auto* footer = new QWidget(this);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(24, 10, 24, 14);
    _saveButton = new QPushButton(QStringLiteral("ذخیره و ویرایش اطلاعات"), footer);
    _saveButton->setObjectName(QStringLiteral("saveProfileButton"));
    _saveButton->setMinimumHeight(50);
    _saveButton->setCursor(Qt::PointingHandCursor);

    // The button gets a layout of its own so that the busy indicator sits in its middle, in the
    // place of the text and icon that _setSaving takes away.
    auto* saveLayout = new QHBoxLayout(_saveButton);
    saveLayout->setContentsMargins(0, 0, 0, 0);
    _saveBusy = new BusyIndicator(24, _saveButton);
    _saveBusy->hide();
    saveLayout->addWidget(_saveBusy, 0, Qt::AlignCenter);
    _themed([this](const ThemeColors& c) {
        _saveBusy->setColor(c.onPrimary);
        // Run with the present state so that the icon is drawn again in the new colour, and a
        // change of look in the middle of a save does not bring the button's text back.
        _setSaving(_saving);
    });
    connect(_saveButton, &QPushButton::clicked, this, &StoreProfile::save);
    footerLayout->addWidget(_saveButton);
    layout->addWidget(footer);

    // The broadcast's own content is ignored: _onProfileSaved reads the account row from the
    // database and decides from that whether this form's save has gone through.
    _subscription = constants::newService().on(
        busevent::approvedUpdateStoreProfile, [this](const QVariantMap&) { _onProfileSaved(); },
        this);

    getUsers();
    // Index 1 is the scroll area, added after the loading view. The form can show at once since
    // getUsers works from memory; the server's choices are put into the boxes later.
    stack->setCurrentIndex(1);
    getData();
    // The stored position waits for the map to report that it is ready; until then the map keeps
    // the start view set in _buildBody.
    connect(_map, &TileMapView::ready, this, &StoreProfile::setMapLocation);
}

// The callback can run during this call, so the widgets it uses must exist before it is
// registered.
void StoreProfile::_themed(std::function<void(const ThemeColors&)> apply) {
    AppTheme::whenApplied(this, std::move(apply));
}

// The notice is a child of the window and not of this form, so Qt does not delete it together with
// the form; it has to be deleted by hand.
StoreProfile::~StoreProfile() {
    if (_restartNotice) {
        delete _restartNotice;
    }
}

// The card first takes the body's parent as its own, and then the body moves into the card. The
// caller therefore creates the body under the page and adds just the returned card to the page's
// column.
QWidget* StoreProfile::_buildSectionCard(const QString& title, const QString& icon, QWidget* body) {
    auto* card = new QFrame(body->parentWidget());
    card->setObjectName(QStringLiteral("profileSection"));
    _themed([card](const ThemeColors& c) {
        // The rule names the card by its object name because QLabel is a QFrame too: a bare QFrame
        // rule would also draw the border and background on the labels inside.
        card->setStyleSheet(
            QStringLiteral("QFrame#profileSection { background: %1; border: 1px solid %2; "
                           "border-radius: 16px; }")
                .arg(c.surface.name(), c.divider.name(QColor::HexArgb)));
    });
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(12);
    auto* head = new QHBoxLayout;
    auto* glyph = new QLabel(card);
    _themed([glyph, icon](const ThemeColors& c) {
        glyph->setPixmap(materialPixmap(icon, IconStyle::Round, 22, c.primary));
    });
    head->addWidget(glyph);
    auto* heading = new QLabel(title, card);
    QFont font = AppFonts::scaled(heading->font(), 1.1);
    font.setBold(true);
    heading->setFont(font);
    _themed([heading](const ThemeColors& c) {
        heading->setStyleSheet(QStringLiteral("color: %1;").arg(c.title.name()));
    });
    head->addWidget(heading, 1);
    column->addLayout(head);
    body->setParent(card);
    column->addWidget(body);
    return card;
}

// Creates the four cards and connects their signals while the fields are still empty. Filling them
// later fires the same text signals as typing does, which is why _touch looks at _loading.
QWidget* StoreProfile::_buildBody() {
    const ThemedStyles themed = [this](std::function<void(const ThemeColors&)> apply) {
        _themed(std::move(apply));
    };
    auto* page = new QWidget(this);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 18, 24, 18);
    column->setSpacing(16);

    // 1. The logo.
    auto* logoBody = new QWidget(page);
    auto* logoColumn = new QVBoxLayout(logoBody);
    logoColumn->setContentsMargins(0, 0, 0, 0);
    _logo = new LogoFrame(logoBody);
    _logo->onClick = [this] { changeLogo(); };
    logoColumn->addWidget(_logo, 0, Qt::AlignHCenter);
    _logoCaption = new QLabel(QStringLiteral("برای تغییر لوگو لمس کنید"), logoBody);
    _logoCaption->setObjectName(QStringLiteral("logoCaption"));
    _logoCaption->setAlignment(Qt::AlignCenter);
    _themed([this](const ThemeColors& c) {
        _logoCaption->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyMedium.name()));
    });
    logoColumn->addWidget(_logoCaption);
    column->addWidget(_buildSectionCard(QStringLiteral("تصویر و لوگوی فروشگاه"),
                                        QStringLiteral("add_photo_alternate"), logoBody));

    // 2. Names and address.
    auto* namesBody = new QWidget(page);
    auto* names = new QVBoxLayout(namesBody);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(6);
    // Read once, while the form is built: the label and the placeholder keep the trade and name
    // the account had then. With the stored name as placeholder, clearing the field still shows
    // the old name in it.
    const userModel& user = constants::user();
    names->addWidget(fieldLabel(
        QStringLiteral("نام فروشگاه (") + user.status.value_or(QString()) + QStringLiteral(")"),
        namesBody, themed));
    _storeName = new QLineEdit(namesBody);
    _storeName->setObjectName(QStringLiteral("storeNameField"));
    _storeName->setMinimumHeight(44);
    const QString name = user.name.value_or(QString());
    _storeName->setPlaceholderText(name.isEmpty() ? QStringLiteral("نام فروشگاه") : name);
    names->addWidget(_storeName);
    names->addSpacing(6);
    names->addWidget(fieldLabel(QStringLiteral("نام مدیر فروشگاه"), namesBody, themed));
    _managerName = new QLineEdit(namesBody);
    _managerName->setObjectName(QStringLiteral("managerNameField"));
    _managerName->setMinimumHeight(44);
    _managerName->setPlaceholderText(QStringLiteral("نام و نام خانوادگی مدیر"));
    names->addWidget(_managerName);
    names->addSpacing(6);
    names->addWidget(fieldLabel(QStringLiteral("آدرس دقیق فروشگاه"), namesBody, themed));
    _address = new QPlainTextEdit(namesBody);
    _address->setObjectName(QStringLiteral("addressField"));
    _address->setPlaceholderText(QStringLiteral("آدرس کامل، خیابان، پلاک..."));
    // Without this the Tab key would put a tab into the address instead of moving on to the next
    // field.
    _address->setTabChangesFocus(true);
    // A plain text box does not follow the page's direction: the address starts at the right.
    QTextOption direction = _address->document()->defaultTextOption();
    direction.setTextDirection(Qt::RightToLeft);
    // In a right-to-left text Qt mirrors AlignRight to the left side; AlignAbsolute stops that, so
    // right means right.
    direction.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    _address->document()->setDefaultTextOption(direction);
    const int line = _address->fontMetrics().lineSpacing();
    // Room for two lines plus 22 pixels: with a line spacing of 20 the box is 62 pixels high, and
    // a longer address scrolls inside it.
    _address->setFixedHeight(line * 2 + 22);
    names->addWidget(_address);
    connect(_storeName, &QLineEdit::textChanged, this,
            [this] { _touch(QStringLiteral("storeName")); });
    connect(_managerName, &QLineEdit::textChanged, this,
            [this] { _touch(QStringLiteral("managerName")); });
    connect(_address, &QPlainTextEdit::textChanged, this,
            [this] { _touch(QStringLiteral("address")); });
    column->addWidget(_buildSectionCard(QStringLiteral("مشخصات اصلی فروشگاه"),
                                        QStringLiteral("storefront"), namesBody));

    // 3. Province, county, trade and area.
    auto* choicesBody = new QWidget(page);
    auto* grid = new QGridLayout(choicesBody);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    _provinceBox = new ProfileDropdown(QStringLiteral("استان:"), choicesBody);
    _provinceBox->setObjectName(QStringLiteral("provinceDropdown"));
    _cityBox = new ProfileDropdown(QStringLiteral("شهرستان:"), choicesBody);
    _cityBox->setObjectName(QStringLiteral("cityDropdown"));
    _statusBox = new ProfileDropdown(QStringLiteral("صنف فعالیتی:"), choicesBody);
    _statusBox->setObjectName(QStringLiteral("statusDropdown"));
    _areaBox = new ProfileDropdown(QStringLiteral("منطقه فعالیتی:"), choicesBody);
    _areaBox->setObjectName(QStringLiteral("areaDropdown"));
    grid->addWidget(_provinceBox, 0, 0);
    grid->addWidget(_cityBox, 0, 1);
    grid->addWidget(_statusBox, 1, 0);
    grid->addWidget(_areaBox, 1, 1);
    connect(_provinceBox, &ProfileDropdown::chosen, this, [this](const QString& province) {
        // A new province asks for its county anew: both are the person's.
        _touch(QStringLiteral("province"));
        _touch(QStringLiteral("city"));
        _chooseProvince(province);
    });
    connect(_cityBox, &ProfileDropdown::chosen, this, [this](const QString& c) {
        _city = c;
        _touch(QStringLiteral("city"));
    });
    connect(_statusBox, &ProfileDropdown::chosen, this, [this](const QString& s) {
        _status = s;
        _touch(QStringLiteral("status"));
    });
    connect(_areaBox, &ProfileDropdown::chosen, this, [this](const QString& a) {
        _area = a;
        _touch(QStringLiteral("area"));
    });
    column->addWidget(_buildSectionCard(QStringLiteral("صنف و موقعیت جغرافیایی"),
                                        QStringLiteral("category"), choicesBody));

    // 4. The map.
    auto* mapBody = new QWidget(page);
    auto* mapColumn = new QVBoxLayout(mapBody);
    mapColumn->setContentsMargins(0, 0, 0, 0);
    mapColumn->setSpacing(10);
    auto* mapHead = new QHBoxLayout;
    auto* hint = new QLabel(QStringLiteral("مکان فروشگاه را روی نقشه مشخص کنید"), mapBody);
    _themed([hint](const ThemeColors& c) {
        hint->setStyleSheet(QStringLiteral("color: %1;").arg(c.bodyMedium.name()));
    });
    mapHead->addWidget(hint, 1);
    _locateBusy = new BusyIndicator(18, mapBody);
    _locateBusy->hide();
    mapHead->addWidget(_locateBusy);
    _locateButton = new QPushButton(QStringLiteral("یافتن موقعیت من"), mapBody);
    _locateButton->setObjectName(QStringLiteral("findMyLocationButton"));
    _locateButton->setProperty("variant", QStringLiteral("text"));
    // The text form's style has no minimum height: on a page squeezed to its minimum the
    // text would be cut.
    _locateButton->setStyleSheet(QStringLiteral("min-height: 24px;"));
    _locateButton->setCursor(Qt::PointingHandCursor);
    _themed([this](const ThemeColors&) { _setLocating(_locating); });
    connect(_locateButton, &QPushButton::clicked, this, &StoreProfile::findMyLocation);
    mapHead->addWidget(_locateButton);
    mapColumn->addLayout(mapHead);
    _map = new TileMapView(mapBody, storeProfilePorts().tiles());
    _map->setFixedHeight(240);
    // The view shown before a position is known. It stays if the account has no readable
    // coordinates, and it sets neither a pin nor _centre, so it is not taken for a choice.
    _map->moveCamera({35.51, 51.5}, 9);
    connect(_map, &TileMapView::tapped, this, &StoreProfile::pinAt);
    mapColumn->addWidget(_map);
    column->addWidget(
        _buildSectionCard(QStringLiteral("موقعیت مکانی روی نقشه"), QStringLiteral("map"), mapBody));
    column->addStretch();
    return page;
}

// Copies the account in memory into the form. _loading is cleared as the last step, so the text
// signals fired by the filling are not taken for edits; filling again after that could mark the
// text fields as changed.
void StoreProfile::getUsers() {
    const userModel& user = constants::user();
    auto text = [](const std::optional<QString>& value) { return value.value_or(QString()); };
    // Settled when the form is filled and not updated by a save, so after a save it still tells
    // how the account looked before. That decides whether the restart notice follows. Just the
    // placeholder word counts here, not an empty value.
    _incomplete = text(user.status) == kUnknown || text(user.city) == kUnknown ||
                  text(user.province) == kUnknown;
    _storeName->setText(text(user.name));
    _managerName->setText(text(user.managerName));
    _address->setPlainText(text(user.address));
    _status = text(user.status);
    _province = text(user.province);
    _city = text(user.city);
    _area = text(user.area);
    _provinceBox->setValue(_province);
    _cityBox->setValue(_city);
    _statusBox->setValue(_status);
    _areaBox->setValue(_area);
    // These three lists are shared through constants and may already be filled from an earlier
    // fetch, while the county list belongs to this form.
    _provinceBox->setChoices(constants::allProvince());
    _statusBox->setChoices(constants::allStatus());
    _areaBox->setChoices(constants::allArea());
    _cityBox->setChoices(_cityList);
    _refreshLogo();
    _loading = false;
}

// Marks a field as changed by the person. The key stays even if the old text is typed back; it
// goes when a save of the present value is confirmed.
void StoreProfile::_touch(const QString& key) {
    if (!_loading) {
        _touched.insert(key);
    }
}

// The form's values as they would be sent, with the typed texts trimmed. The order is the order of
// the message, and save relies on "status" coming right after "managerName" to place the position
// between them. _onProfileSaved uses the same list to see what changed since sending.
StoreProfile::ProfileTexts StoreProfile::_formTexts() const {
    return {{QStringLiteral("province"), _province},
            {QStringLiteral("storeName"), _storeName->text().trimmed()},
            {QStringLiteral("city"), _city},
            {QStringLiteral("address"), _address->toPlainText().trimmed()},
            {QStringLiteral("managerName"), _managerName->text().trimmed()},
            {QStringLiteral("status"), _status},
            {QStringLiteral("area"), _area}};
}

void StoreProfile::getData() {
    // The answer is appended to the lists, so asking again with filled lists would put each choice
    // in twice.
    if (!constants::allProvince().isEmpty() || !_cityList.isEmpty()) {
        return;
    }
    const userModel& user = constants::user();
    const QString askedProvince = _province;
    storeProfilePorts().http().sendMultipart(
        "GET", QStringLiteral("apis/get-provinces-d"),
        {{QStringLiteral("code"), user.userCode}, {QStringLiteral("phone"), user.userName}}, {},
        this, [this, askedProvince](const HttpAnswer& answer) {
            // Counties of the stored province: once another province was chosen, its own answer
            // holds the list, and these would be mixed into it.
            QStringList staleCounties;
            QStringList* counties = _province == askedProvince ? &_cityList : &staleCounties;
            // Each list is filled in turn; the first thing that is not as expected ends the
            // filling and what was appended stays.
            const std::pair<const char*, QStringList*> lists[] = {
                {"provinces", &constants::allProvince()},
                {"city", counties},
                {"area", &constants::allArea()},
                {"status", &constants::allStatus()},
            };
            // An empty text means that the filling may go on. When a failed request brings an
            // error text, the loop ends on its first pass and no list is touched.
            QString error = answer.ok ? QString() : answer.error;
            for (const auto& [key, target] : lists) {
                if (!error.isEmpty()) {
                    break;
                }
                const QJsonValue value = answer.json.value(QLatin1String(key));
                if (!value.isArray()) {
                    error = QStringLiteral("\"%1\" is no list").arg(QLatin1String(key));
                    break;
                }
                for (const QJsonValue& entry : value.toArray()) {
                    if (!entry.isString()) {
                        error =
                            QStringLiteral("an entry of \"%1\" is no text").arg(QLatin1String(key));
                        // This leaves just the inner loop; the check at the top of the outer loop
                        // then stops the rest. A wrong entry in "city", for example, keeps the
                        // provinces already added and leaves "area" and "status" as they were.
                        break;
                    }
                    target->append(entry.toString());
                }
            }
            if (!error.isEmpty()) {
                qDebug().noquote() << "Error loading provinces: " + error;
            }
            // Done after an error as well, so the boxes offer whatever was appended before it.
            _provinceBox->setChoices(constants::allProvince());
            _statusBox->setChoices(constants::allStatus());
            _areaBox->setChoices(constants::allArea());
            _cityBox->setChoices(_cityList);
            update();
        });
}

// The box shows the new province at once, while the county list changes when the server answers.
// _province also serves as the mark of the latest request: if A and then B is chosen, a late
// answer for A no longer matches and is dropped.
void StoreProfile::_chooseProvince(const QString& province) {
    _province = province;
    _provinceBox->setValue(province);
    storeProfilePorts().http().sendMultipart(
        "POST", QStringLiteral("apis/get-city-d"), {{QStringLiteral("province"), province}}, {},
        this, [this, province](const HttpAnswer& answer) {
            if (!answer.ok) {
                qDebug().noquote() << "Error fetching cities: " + answer.error;
                return;
            }
            if (province != _province) {
                return;  // another province was chosen meanwhile; its answer decides
            }
            const QJsonValue check = answer.json.value(QStringLiteral("check"));
            if (check.isBool() && check.toBool()) {
                const QJsonValue all = answer.json.value(QStringLiteral("allCity"));
                QStringList cities;
                // The whole list is checked before it replaces _cityList, so one wrong entry
                // leaves the old counties in place. For a value that is no array toArray gives an
                // empty one: the loop does nothing and texts stays false.
                bool texts = all.isArray();
                for (const QJsonValue& entry : all.toArray()) {
                    texts = texts && entry.isString();
                    cities << entry.toString();
                }
                if (!texts) {
                    qDebug().noquote() << "Error fetching cities: \"allCity\" is no list of texts";
                    return;
                }
                _cityList = cities;
                _cityBox->setChoices(_cityList);
                // The county is chosen anew: the drop-down only asks for it.
                _city.clear();
                _cityBox->setHint(QStringLiteral("انتخاب شهرستان"));
                _cityBox->setValue(QString());
            } else {
                // A missing, false or non-boolean "check" ends here. The county is emptied, so
                // save asks for one before it sends, and the box shows the server error as its
                // hint.
                _city.clear();
                _cityBox->setHint(QStringLiteral("خطای سرور"));
                _cityBox->setValue(QString());
            }
        });
}

// A picked file goes before the server's logo, so the new picture is seen while it is still being
// compressed and sent.
void StoreProfile::_refreshLogo() {
    _logo->showPicture(_pickedLogo, constants::storeLogo());
}

void StoreProfile::changeLogo() {
    if (_uploading) {
        // One upload at a time: both would write the one upload file.
        return;
    }
    // An empty path means that no file was picked: the logo on show stays and nothing is uploaded.
    const QString path = storeProfilePorts().pickImage(this);
    if (path.isEmpty()) {
        return;
    }
    _pickedLogo = path;
    _refreshLogo();
    _uploadImage(path);
}

// The flag, the indicator on the logo and the caption change together. Each way out of an upload
// has to come back here with false, since changeLogo turns clicks away while the flag is set.
void StoreProfile::_setUploading(bool uploading) {
    _uploading = uploading;
    _logo->setBusy(uploading);
    _logoCaption->setText(uploading ? QStringLiteral("در حال بارگذاری تصویر...")
                                    : QStringLiteral("برای تغییر لوگو لمس کنید"));
}

// The compression runs asynchronously and its result comes back to the callback. Both failures
// show a message and end the busy state there.
void StoreProfile::_uploadImage(const QString& path) {
    _setUploading(true);
    workerresult::onResult(
        this, logo_compressor::compressFileAsync(path), [this](const CompressedLogo& logo) {
            switch (logo.outcome) {
                case CompressedLogo::Outcome::undecodable:
                    qDebug().noquote()
                        << "logo: the picked file is no readable picture:" << logo.error;
                    showError(this, QStringLiteral("خطا در خواندن تصویر"), 2);
                    _setUploading(false);
                    return;
                case CompressedLogo::Outcome::failed:
                    qDebug().noquote() << "logo upload failed:" << logo.error;
                    showError(this, QStringLiteral("خطا در آپلود تصویر"), 2);
                    _setUploading(false);
                    return;
                case CompressedLogo::Outcome::ok:
                    // The busy state stays on here, because the upload has just begun; _logoAnswer
                    // ends it.
                    _sendLogo(logo.jpeg);
                    return;
            }
        });
}

void StoreProfile::_sendLogo(const QByteArray& jpeg) {
    const userModel& user = constants::user();
    // The name and type are fixed whatever file was picked, since the bytes are the compressor's
    // JPEG and no longer the picked file.
    FilePart file{QStringLiteral("logo"), QStringLiteral("upload_image.jpg"),
                  QByteArrayLiteral("image/jpeg"), jpeg};
    storeProfilePorts().http().sendMultipart(
        "POST", QStringLiteral("apis/stores/edit-logo"),
        {{QStringLiteral("code"), user.userCode}, {QStringLiteral("phone"), user.userName}}, {file},
        this, [this](const HttpAnswer& answer) { _logoAnswer(answer); });
}

void StoreProfile::_logoAnswer(const HttpAnswer& answer) {
    const QJsonValue check = answer.json.value(QStringLiteral("check"));
    const QJsonValue logo = answer.json.value(QStringLiteral("logo"));
    // An answer that says yes but has no text in "logo" counts as a failure, so the next branch
    // can rely on a real path. {"check": true, "logo": 5} ends here, and {"check": false} falls to
    // the last branch as a refusal by the server.
    if (!answer.ok || (check.isBool() && check.toBool() && !logo.isString())) {
        qDebug().noquote() << "logo upload failed:"
                           << (answer.ok ? QStringLiteral("\"logo\" is no text") : answer.error);
        showError(this, QStringLiteral("خطا در آپلود تصویر"), 2);
    } else if (check.isBool() && check.toBool()) {
        constants::setStoreLogo(logo.toString());
        showSuccess(this, QStringLiteral("تصویر پروفایل به روز شد"), 2);
    } else {
        showError(this, QStringLiteral("بارگذاری با خطا مواجه شد"), 2);
    }
    _setUploading(false);
}

// Shows the stored position, provided that both coordinates can be read. _pinMoved is left alone:
// this point came from the account, so a save has no need to send it back.
void StoreProfile::setMapLocation() {
    const userModel& user = constants::user();
    const std::optional<double> latitude = coordinate(user.latitude);
    const std::optional<double> longitude = coordinate(user.longitude);
    if (!latitude || !longitude) {
        return;
    }
    const GeoPoint point{*latitude, *longitude};
    _centre = point;
    _map->setPins({MapPin{point, 40}});
    // The camera first stops slightly beside the point and moves onto it 50 ms later, so the
    // second call is a real move: latitude 35.7 is shown as 35.7001 and then as 35.7. The pin
    // stands on the exact point from the start.
    _map->moveCamera({point.latitude + 0.0001, point.longitude + 0.0001}, 17);
    storeProfilePorts().after(this, 50, [this, point] {
        if (isVisible()) {
            _map->moveCamera(point, 17);
        }
    });
}

// A tap on the map both moves the pin and marks the position as changed, so that the next save
// includes it.
void StoreProfile::pinAt(const GeoPoint& point) {
    _map->moveCamera(point, 17);
    _centre = point;
    _pinMoved = true;
    _map->setPins({MapPin{point, 32}});
}

// Also called with the present state when the look changes, because the icon is drawn in the
// theme's colour and has to be made anew.
void StoreProfile::_setLocating(bool locating) {
    _locating = locating;
    _locateBusy->setVisible(locating);
    _locateButton->setIcon(locating ? QIcon()
                                    : materialIcon(QStringLiteral("my_location"), IconStyle::Round,
                                                   20, AppTheme::current().colors.primary));
}

void StoreProfile::findMyLocation() {
    if (_locating) {
        return;
    }
    _setLocating(true);
    // One of three callbacks follows: the first just ends the search, the second sets the pin as a
    // tap would, the third reports an error. Each clears _locating; otherwise the check above
    // would turn away later clicks.
    askDevicePosition(
        this, [this] { _setLocating(false); },
        [this](const GeoPoint& point) {
            _centre = point;
            _pinMoved = true;
            _map->setPins({MapPin{point, 32}});
            _map->moveCamera(point, 17);
            _setLocating(false);
        },
        [this] {
            _setLocating(false);
            if (isVisible()) {
                showError(this, QStringLiteral("خطای نامشخصی رخ داد"), 3);
            }
        });
}

// The button is not disabled while saving; it is the _saving check in save that turns further
// clicks away.
void StoreProfile::_setSaving(bool saving) {
    _saving = saving;
    _saveBusy->setVisible(saving);
    _saveButton->setText(saving ? QString() : QStringLiteral("ذخیره و ویرایش اطلاعات"));
    _saveButton->setIcon(saving ? QIcon()
                                : materialIcon(QStringLiteral("save"), IconStyle::Round, 20,
                                               AppTheme::current().colors.onPrimary));
}

// Checks the connection first, then the fields, and sends after that; a check that fails shows its
// message and leaves the form and its marks as they are.
void StoreProfile::save() {
    if (_saving) {
        return;
    }
    StoreProfilePorts& ports = storeProfilePorts();
    // The port may be unset. No port, no state and an offline state are all treated as no
    // connection.
    const ConnectingState* state = ports.connectingState ? ports.connectingState(this) : nullptr;
    if (!state || !state->online()) {
        showError(this, QStringLiteral("ارتباط با سرور بر قرار نیست"), 2);
        return;
    }
    const QString storeName = _storeName->text().trimmed();
    // Checked in this order, and the first failure is the one shown. The whole form counts, not
    // just the changed fields: with no county chosen, even a new address alone is not sent. The
    // address and the manager's name may be empty.
    const std::pair<bool, const char*> checks[] = {
        {unset(_province), "استان خود را انتخاب کنید"},
        {storeName.isEmpty() || _storeName->text() == kUnknown, "نام فروشگاه را وارد کنید"},
        {unset(_city), "نام شهر خود را وارد کنید"},
        {unset(_status), "صنف فعالیتی خود را وارد کنید"},
        {unset(_area), "منطقه فعالیتی خود را وارد کنید"},
    };
    for (const auto& [fails, message] : checks) {
        if (fails) {
            showError(this, QString::fromUtf8(message), 3);
            return;
        }
    }
    // Only what the person changed goes: a field still as the form showed it keeps the
    // store's value on every device, whatever this form read then.
    SentProfile sent;
    // A list and not a QJsonObject, which would sort its keys. With a new address and a moved pin
    // the members are type, address, lat, lan, in that order.
    QList<QPair<QString, QVariant>> members{
        {QStringLiteral("type"), QStringLiteral("editStoreProfile")}};
    const ProfileTexts texts = _formTexts();
    for (const auto& [key, value] : texts) {
        // The position sits between the manager's name and the trade in the message.
        if (key == QLatin1String("status") && _pinMoved) {
            // The "status" key marks just the place here: the position goes in whether or not the
            // trade itself was changed.
            sent.position = _centre;
            members.append({QStringLiteral("lat"), _centre.latitude});
            members.append({QStringLiteral("lan"), _centre.longitude});
        }
        if (_touched.contains(key)) {
            sent.texts.append({key, value});
            members.append({key, value});
        }
    }
    const QString message = orderedJsonObject(members);
    // What was sent, the saving state and the wait are all set before the message leaves, so an
    // answer finds them ready however soon it comes.
    _sent = sent;
    _setSaving(true);
    // The time-out ends the busy state but keeps _sent, so that an answer coming late can still be
    // matched and confirmed.
    _wait->start([this] {
        _setSaving(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    ports.sendMessage(message);
}

// Compares the stored account with what was sent and finishes the save when all of it agrees.
// Leaving early changes nothing, so the wait goes on and a later broadcast or the time-out can
// still end it.
void StoreProfile::_onProfileSaved() {
    if ((!_saving && !_wait->timedOut()) || !_sent) {
        return;  // another copy's or another device's save: the broadcast already updated the
                 // account; this copy's form stays as the user left it (one that comes after
                 // the time-out is still this copy's own)
    }
    // Only the broadcast of this copy's own save ends it: the account row now holds what it
    // sent.
    const QList<userModel> rows = AccountStore(_db).getUser();
    if (rows.isEmpty()) {
        return;
    }
    const userModel& row = rows.first();
    const QHash<QString, std::optional<QString>> stored{
        {QStringLiteral("province"), row.province},
        {QStringLiteral("storeName"), row.name},
        {QStringLiteral("city"), row.city},
        {QStringLiteral("address"), row.address},
        {QStringLiteral("managerName"), row.managerName},
        {QStringLiteral("status"), row.status},
        {QStringLiteral("area"), row.area}};
    // The row holds coordinates as text and the form holds them as numbers, so they are compared
    // with a tiny tolerance: "35.7" matches 35.7, while "35.7001" does not. Unreadable text does
    // not match.
    auto sameNumber = [](const std::optional<QString>& text, double sent) {
        const std::optional<double> value = coordinate(text);
        return value && std::abs(*value - sent) < 1e-9;
    };
    const SentProfile& sent = *_sent;
    for (const auto& [key, value] : sent.texts) {
        // A missing stored value counts as empty, so an address that was cleared on purpose
        // matches a row without one.
        if (stored.value(key).value_or(QString()) != value) {
            return;
        }
    }
    if (sent.position && (!sameNumber(row.latitude, sent.position->latitude) ||
                          !sameNumber(row.longitude, sent.position->longitude))) {
        return;
    }
    // What was saved is the store's now: the next save sends only what changes after it (a
    // field changed again while this save went keeps its mark).
    const ProfileTexts now = _formTexts();
    // If the address was sent as A and has been changed to B since, the pair with A is no longer
    // in the form, so the mark stays and the next save sends B.
    for (const auto& [key, value] : sent.texts) {
        if (now.contains(std::pair<QString, QString>(key, value))) {
            _touched.remove(key);
        }
    }
    // An exact comparison is right here: the sent position is a copy of _centre, so any difference
    // means that the pin was moved after sending.
    if (sent.position && sent.position->latitude == _centre.latitude &&
        sent.position->longitude == _centre.longitude) {
        _pinMoved = false;
    }
    if (isVisible()) {
        showSuccess(this, QStringLiteral("اطلاعات ویرایش شد"), 4);
    }
    // With _sent empty, later broadcasts stop at the first check of this method until save is used
    // again.
    _sent.reset();
    _wait->end();
    _setSaving(false);
    if (_incomplete) {
        showRestartDialog();
    }
}

// Does nothing while the form is hidden or a notice already exists, so a second save does not put
// another notice on top of the first.
void StoreProfile::showRestartDialog() {
    if (!isVisible() || _restartNotice) {
        return;
    }
    _restartNotice = new RestartNotice(window());
    _restartNotice->show();
    StoreProfilePorts& ports = storeProfilePorts();
    // The notice stays for three seconds. If the form is hidden by then the chain ends here and
    // the program is not restarted.
    ports.after(this, 3000, [this] {
        if (!isVisible()) {
            return;
        }
        if (_restartNotice) {
            _restartNotice->deleteLater();
        }
        // deleteLater acts when control is back in the event loop, so this pause lets the notice
        // go before the restart, about 3.2 seconds after it appeared.
        storeProfilePorts().after(this, 200, [] {
            ProgramRestarter& restarter = storeProfilePorts().restarter();
            // The new start has to be asked for while this program still runs, so closing comes
            // second.
            restarter.startAgain();
            restarter.closeProgram();
        });
    });
}
