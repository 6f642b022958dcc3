/*
 * Builds the right-to-left profile page: a fixed header above a scrolling column with the store
 * card, the menu groups and the support card. The constructor lays out the frame once and leaves
 * the filling of the column to rebuild(), which runs on each application of the look and when a
 * change of the connection state alters the text of _shownValues(). The cards are snapshots that
 * are thrown away and built anew, not updated in place. A tap on a menu entry goes through
 * _open(), which asks the access gate where the entry has one and then hands the screen name to a
 * port, so navigation stays outside the widget.
 */
#include "screens/profile_screen/profile_screen.h"

#include "screens/auth/auth_ports.h"

#include "components/custom_modal_bottom_sheet.h"
#include "providers/access_gate.h"
#include "components/network_image_with_loader.h"
#include "components/show_message.h"
#include "constants.h"
#include "providers/connecting_state.h"
#include "providers/theme_provider.h"
#include "route/navigator.h"
#include "db/db.h"
#include "route/view_factory.h"
#include "screens/components/page_back_button.h"
#include "screens/components/program_logo.h"
#include "screens/components/profile_menu_item_list_tile.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "theme/theme_switch_button.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr int kContentWidth = 860;

// Writes the colour as #AARRGGBB, so a translucent colour keeps its alpha in a style sheet: an
// alpha of 24 becomes the leading pair 18.
QString css(const QColor& colour) {
    return colour.name(QColor::HexArgb);
}

// An invalid colour, the default, leaves the label with the palette it inherits. A given colour is
// fixed in the label's own palette and does not follow a later switch of the look; the page gets
// new colours by building its labels again.
QLabel* label(const QString& text, QWidget* parent, qreal scale = 1.0, bool bold = false,
              const QColor& colour = QColor()) {
    auto* l = new QLabel(text, parent);
    QFont font = scale == 1.0 ? l->font() : AppFonts::scaled(l->font(), scale);
    font.setBold(bold);
    l->setFont(font);
    if (colour.isValid()) {
        QPalette palette = l->palette();
        palette.setColor(QPalette::WindowText, colour);
        l->setPalette(palette);
    }
    return l;
}

// The pixmap is tinted here once, so an icon keeps this colour until the widget holding it is
// built again.
QLabel* icon(const QString& name, int size, const QColor& colour, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(materialPixmap(name, IconStyle::Round, size, colour));
    l->setFixedSize(size, size);
    return l;
}

// A rounded card of the page's surface colour.
QWidget* card(const QString& name, QWidget* parent, const QColor& fill = QColor()) {
    const ThemeColors& c = AppTheme::current().colors;
    auto* w = new QWidget(parent);
    w->setObjectName(name);
    w->setAttribute(Qt::WA_StyledBackground);
    // The rule is tied to the object name on purpose: a bare declaration would also reach the
    // child widgets and give each label inside the card its own fill and border. The name passed
    // in must therefore be usable as a style sheet id.
    w->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 18px; }")
            .arg(name, css(fill.isValid() ? fill : c.surface), css(c.divider)));
    return w;
}

// The connection badge on the logo: green with a check online, amber with a sync mark otherwise.
class LogoBadge : public QWidget {
public:
    // The state is fixed for the life of the badge; a change of the connection shows when
    // rebuild() creates a new one.
    LogoBadge(bool online, QWidget* parent) : QWidget(parent), _online(online) {
        setFixedSize(17, 17);
        setObjectName(QStringLiteral("logoBadge"));
    }
    bool online() const { return _online; }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The 2 px pen is centred on the edge of a 15 px circle that starts at 1, so the ring
        // reaches from 0 to 17 and just fills the widget without being cut.
        p.setPen(QPen(c.surface, 2));
        p.setBrush(_online ? c.success : c.warning);
        p.drawEllipse(QRectF(1, 1, 15, 15));
        // An 11 px mark with 3 px on either side adds up to the 17 px of the badge.
        p.drawPixmap(QRect(3, 3, 11, 11),
                     materialPixmap(_online ? QStringLiteral("check") : QStringLiteral("sync"),
                                    IconStyle::Round, 11, c.onPrimary));
    }

private:
    bool _online;
};

// The store's own picture in a 62 px circle: the server's logo, or the program's when the store
// has none.
class StoreLogoCircle : public QWidget {
public:
    StoreLogoCircle(const QString& logoPath, bool online, QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("storeLogo"));
        setFixedSize(66, 66);
        if (!logoPath.isEmpty()) {
            // The path is appended as it is and has to bring its own leading slash; the base loses
            // one trailing slash so that the two do not meet as a double slash.
            QString base = constants::siteAPI();
            if (base.endsWith(QLatin1Char('/'))) {
                base.chop(1);
            }
            auto* image = new NetworkImageWithLoader(ImageFit::Cover, base + logoPath, this);
            // Half of the 62 px side, which turns the square picture into a circle matching the
            // disc painted behind it at the same offset of 2.
            image->setCornerRadius(31);
            image->setGeometry(2, 2, 62, 62);
        }
        // Depends on the path alone and not on the outcome of the load; paintEvent() uses it to
        // leave out the storefront mark under a server logo.
        _hasNetworkImage = !logoPath.isEmpty();
        auto* badge = new LogoBadge(online, this);
        // Lower left of the circle.
        badge->move(2, 47);
        // The badge overlaps the logo picture, which is a sibling widget, so it has to be the
        // topmost of the two.
        badge->raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The server's logo, when there is one, is a child drawn over the disc.
        paintLogoCircle(p, QRectF(2, 2, 62, 62), AppTheme::current().colors.inputFill, 2,
                        QStringLiteral("storefront"), !_hasNetworkImage);
    }

private:
    bool _hasNetworkImage = false;
};

// One of the three small tiles of the store card: caption above, value below.
QWidget* infoTile(const QString& name, const QString& caption, const QString& value,
                  const QString& iconName, const QColor& dot, QWidget* parent) {
    // The dot colour is optional. When valid it adds a small round mark and also tints the icon;
    // when invalid there is no mark and the icon takes the primary colour.
    const ThemeColors& c = AppTheme::current().colors;
    auto* tile = new QWidget(parent);
    tile->setObjectName(name);
    tile->setAttribute(Qt::WA_StyledBackground);
    tile->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border-radius: 12px; }").arg(name, css(c.inputFill)));
    auto* column = new QVBoxLayout(tile);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(2);
    column->addWidget(label(caption, tile, 0.85, false, c.bodyMedium));
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    if (dot.isValid()) {
        auto* mark = new QLabel(tile);
        mark->setFixedSize(8, 8);
        mark->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(css(dot)));
        row->addWidget(mark, 0, Qt::AlignVCenter);
    }
    if (!iconName.isEmpty()) {
        row->addWidget(icon(iconName, 18, dot.isValid() ? dot : c.primary, tile));
    }
    auto* valueLabel = label(value, tile, 1.0, true, c.bodyLarge);
    // The tiles share this object name for their values, so a lookup has to start from the wanted
    // tile and not from the card.
    valueLabel->setObjectName(QStringLiteral("tileValue"));
    row->addWidget(valueLabel, 1);
    column->addLayout(row);
    return tile;
}

// The support card's dark ground with a large faint support mark at its far end.
class SupportBackdrop : public QWidget {
public:
    SupportBackdrop(const QColor& fill, QWidget* parent) : QWidget(parent), _fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 18, 18);
        p.fillPath(shape, _fill);
        // The mark is drawn past the edges of the card; the clip cuts it along the rounded outline
        // instead of leaving square corners.
        p.setClipPath(shape);
        QColor faint = c.onPrimary;
        faint.setAlpha(28);
        const int side = 140;
        // The far end is the left side in a right-to-left layout. The mark hangs 20 px over that
        // side and 30 px over the bottom: in a left-to-right card 800 px wide it would start at
        // 680 and end at 820.
        const int x = layoutDirection() == Qt::RightToLeft ? -20 : width() - side + 20;
        p.drawPixmap(
            QRect(x, height() - side + 30, side, side),
            materialPixmap(QStringLiteral("support_agent"), IconStyle::Round, side, faint));
    }

private:
    QColor _fill;
};

// The process's root view holds the link state and the theme (no window: the current root).
ConnectingState* windowConnectingState() {
    // The lookup functions may be unset, in which case the result is null and the page runs
    // without a connection state.
    const RootHolderLookup& holders = rootHolderLookup();
    return holders.connectingState ? holders.connectingState(nullptr) : nullptr;
}

// Null when no lookup is set; the header then gets no theme switch.
ThemeProvider* windowThemeProvider() {
    const RootHolderLookup& holders = rootHolderLookup();
    return holders.themeProvider ? holders.themeProvider(nullptr) : nullptr;
}

}  // namespace

// The two holders are looked up once, at this call. The lambdas keep a reference to the database,
// which must outlive the returned ports and any page that holds them.
ProfileScreenPorts defaultProfileScreenPorts(DB& db) {
    ProfileScreenPorts ports;
    ports.connectingState = windowConnectingState();
    ports.themeProvider = windowThemeProvider();
    ports.openPage = [&db](QWidget* context, const QString& viewName) {
        Navigator* nav = Navigator::of(context);
        // A context outside any navigator falls back to the root one; if that is missing too, the
        // call does nothing and no screen is created.
        if (!nav) {
            nav = Navigator::root();
        }
        if (nav) {
            nav->push(viewName, viewfactory::createPushed(db, viewName));
        }
    };
    ports.openSheet = [&db](QWidget* context, const QString& viewName, qreal share, bool framed) {
        QWidget* view = viewfactory::create(db, viewName);
        if (framed) {
            // Adding the view to the frame's layout makes the frame its parent, so from here on
            // the sheet deals with one widget in both cases.
            auto* frame = new QWidget;
            frame->setObjectName(QStringLiteral("pageFrame"));
            auto* layout = new QVBoxLayout(frame);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(view);
            view = frame;
        }
        BottomSheetOptions options;
        // The share is taken of the whole window and not of the page: 0.9 in a window 800 px high
        // gives a sheet of 720 px. The height is worked out once, when the sheet opens.
        options.height = context->window()->height() * share;
        customModalBottomSheet(context, view, {}, options);
    };
    return ports;
}

ProfileScreen::ProfileScreen(DB& db, QWidget* parent)
    : ProfileScreen(defaultProfileScreenPorts(db), parent) {}

// _state is read from _ports and not from the moved argument. This relies on _ports being declared
// before _state in the class, since members are initialised in the order of declaration.
ProfileScreen::ProfileScreen(ProfileScreenPorts ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)), _state(_ports.connectingState) {
    setObjectName(QStringLiteral("ProfileScreen"));
    setLayoutDirection(Qt::RightToLeft);
    // Decided once for the life of the page.
    _tableOrdersShown =
        profile_menu::showsTableOrders(constants::user().status.value_or(QString()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The header sits outside the scroll area, so it stays in view and rebuild() does not touch
    // it.
    layout->addWidget(_buildHeader());
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("profileScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* holder = new QWidget(scroll);
    holder->setObjectName(QStringLiteral("profileHolder"));
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(16, 16, 16, 24);
    // The column grows up to its maximum width, and what is left over goes to the stretches on
    // both sides, which keeps it centred. In a viewport of 1200 px the margins leave 1168, the
    // column takes 860 and each side gets 154.
    holderRow->addStretch();
    _content = new QWidget(holder);
    _content->setMaximumWidth(kContentWidth);
    _content->setMinimumWidth(std::min(kContentWidth, 420));
    _contentLayout = new QVBoxLayout(_content);
    _contentLayout->setContentsMargins(0, 0, 0, 0);
    _contentLayout->setSpacing(14);
    holderRow->addWidget(_content, 100);
    holderRow->addStretch();
    scroll->setWidget(holder);
    layout->addWidget(scroll, 1);

    // Without a connection state the page still works: it counts as offline and is refreshed by a
    // switch of the look or a direct call of rebuild().
    if (_state) {
        connect(_state, &ConnectingState::changed, this, &ProfileScreen::_onStateChanged);
    }
    // The cards carry the colours of the look they are built in: built now and again after every
    // switch of the look.
    AppTheme::whenApplied(this, [this](const ThemeColors&) {
        // The first run of this callback is also the first build of the page, so the header, the
        // content widget and its layout have to exist before it is registered.
        _styleHeader();
        rebuild();
    });
}

// Either sign is enough: the online flag or a main text equal to the online text. A missing state,
// or one destroyed meanwhile and cleared by the QPointer, counts as offline.
bool ProfileScreen::isOnline() const {
    return _state && (_state->online() || _state->textMain() == ConnectingState::onlineText());
}

QWidget* ProfileScreen::_buildHeader() {
    _header = new QWidget(this);
    _header->setObjectName(QStringLiteral("profileHeader"));
    _header->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(_header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    row->addWidget(new PageBackButton(this, _header));
    // Left empty here, as is the subtitle's colour; _styleHeader() supplies both, now and after
    // each switch of the look.
    _headerMark = new QLabel(_header);
    row->addWidget(_headerMark);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addWidget(label(QStringLiteral("پروفایل و مدیریت"), _header, 1.15, true));
    _headerSubtitle = label(QStringLiteral("تنظیمات حساب فروشگاه"), _header, 0.85);
    titles->addWidget(_headerSubtitle);
    row->addLayout(titles);
    row->addStretch();
    if (_ports.themeProvider) {
        row->addWidget(new ThemeSwitchButton(_ports.themeProvider, _header));
    }
    return _header;
}

// The header survives a rebuild, so its colours are set again on the existing widgets here, unlike
// those of the cards, which come with the new widgets.
void ProfileScreen::_styleHeader() {
    const ThemeColors& c = AppTheme::current().colors;
    _header->setStyleSheet(
        QStringLiteral("#profileHeader { background: %1; border-bottom: 1px solid %2; }")
            .arg(css(c.appBar), css(c.divider)));
    _headerMark->setPixmap(
        materialPixmap(QStringLiteral("manage_accounts"), IconStyle::Round, 30, c.primary));
    QPalette palette = _headerSubtitle->palette();
    palette.setColor(QPalette::WindowText, c.bodyMedium);
    _headerSubtitle->setPalette(palette);
}

// Reads its values once and connects to none of them. A value added to this card also needs a
// place in _shownValues(), otherwise a change in that value alone does not bring a new card.
QWidget* ProfileScreen::_buildStoreCard() {
    const ThemeColors& c = AppTheme::current().colors;
    const userModel& user = constants::user();
    const bool online = isOnline();
    QWidget* box = card(QStringLiteral("storeCard"), _content);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new StoreLogoCircle(_state ? _state->logoPath() : QString(), online, box));
    auto* identity = new QVBoxLayout;
    identity->setSpacing(6);
    const QString name = user.name.value_or(QString());
    auto* nameLabel = label(name.isEmpty() ? QStringLiteral("فروشگاه من") : name, box, 1.3, true);
    nameLabel->setObjectName(QStringLiteral("storeName"));
    nameLabel->setMinimumWidth(40);
    // With the width hint ignored, a long name cannot push the card wider or squeeze the edit
    // button out.
    nameLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Measured with the label's own enlarged bold font, so this must come after the font is set.
    // The label then holds the shortened text, not the full name.
    nameLabel->setText(nameLabel->fontMetrics().elidedText(nameLabel->text(), Qt::ElideRight, 420));
    identity->addWidget(nameLabel);
    auto* chip = new QWidget(box);
    chip->setObjectName(QStringLiteral("phoneChip"));
    chip->setAttribute(Qt::WA_StyledBackground);
    QColor chipFill = c.primary;
    // The same tint needs more strength on a dark ground: 50 of 255 is about 20 percent, 24 about
    // 9 percent.
    chipFill.setAlpha(c.dark ? 50 : 24);
    chip->setStyleSheet(
        QStringLiteral("#phoneChip { background: %1; border-radius: 10px; }").arg(css(chipFill)));
    auto* chipRow = new QHBoxLayout(chip);
    chipRow->setContentsMargins(10, 3, 10, 3);
    chipRow->setSpacing(6);
    chipRow->addWidget(icon(QStringLiteral("alternate_email"), 16, c.primary, chip));
    auto* phone = label(user.userName, chip, 0.95, false, c.primary);
    phone->setObjectName(QStringLiteral("phoneText"));
    chipRow->addWidget(phone);
    // The alignment keeps the chip as wide as its text instead of stretching it over the column,
    // and puts it on the right in this right-to-left page.
    identity->addWidget(chip, 0, Qt::AlignLeading);
    top->addLayout(identity, 1);
    auto* edit = new QPushButton(QStringLiteral("ویرایش"), box);
    edit->setObjectName(QStringLiteral("editProfile"));
    edit->setProperty("variant", QStringLiteral("outlined"));
    edit->setIcon(materialIcon(QStringLiteral("edit"), IconStyle::Round, 18, c.primary));
    edit->setCursor(Qt::PointingHandCursor);
    connect(edit, &QPushButton::clicked, this, &ProfileScreen::openStoreProfile);
    top->addWidget(edit, 0, Qt::AlignTop);
    column->addLayout(top);

    const QString status = user.status.value_or(QString());
    QString connection;
    // Online has a fixed text. Otherwise the state's own message is shown, and the connecting text
    // stands in when there is no state or its message is empty.
    if (online) {
        connection = QStringLiteral("برخط و فعال");
    } else {
        connection = _state ? _state->textMain() : QString();
        if (connection.isEmpty()) {
            connection = QStringLiteral("در حال اتصال...");
        }
    }
    QString sms;
    if (const std::optional<int> count = constants::smsCount()) {
        // A count of -100 marks an unlimited balance. Other numbers are shown as they are, so 0
        // reads as a known balance of zero and differs from the unknown case below.
        sms = *count == -100 ? QStringLiteral("نامحدود")
                             : QString::number(*count) + QStringLiteral(" عدد");
    } else {
        // The home page has not checked the balance yet in this run.
        sms = QStringLiteral("نامشخص");
    }
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(infoTile(QStringLiteral("kindTile"), QStringLiteral("نوع صنف"),
                              status.isEmpty() ? QStringLiteral("فروشگاهی") : status,
                              QStringLiteral("category"), QColor(), box));
    tiles->addWidget(infoTile(QStringLiteral("connectionTile"), QStringLiteral("وضعیت اتصال"),
                              connection,
                              online ? QStringLiteral("cloud_done") : QStringLiteral("cloud_sync"),
                              online ? c.success : c.warning, box));
    tiles->addWidget(infoTile(QStringLiteral("smsTile"), QStringLiteral("اعتبار پیامک"), sms,
                              QStringLiteral("sms"), QColor(), box));
    column->addLayout(tiles);
    return box;
}

QWidget* ProfileScreen::_buildGroup(const ProfileMenuGroup& group) {
    const ThemeColors& c = AppTheme::current().colors;
    QWidget* box = card(QStringLiteral("menuGroup"), _content);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(8, 14, 8, 8);
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(12, 0, 12, 6);
    head->setSpacing(8);
    auto* bar = new QLabel(box);
    bar->setFixedSize(4, 18);
    bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(css(c.primary)));
    head->addWidget(bar);
    head->addWidget(label(group.title, box, 1.0, true, c.title), 1);
    column->addLayout(head);
    // The flag passed to the tile tells whether another entry follows: for three entries it is
    // true, true, false.
    for (qsizetype i = 0; i < group.entries.size(); ++i) {
        const ProfileMenuEntry& entry = group.entries[i];
        // The callback holds its own copy of the entry. The loop's reference points into _menu,
        // which the next rebuild() replaces, and would dangle by the time of a tap.
        auto* tile = new ProfileMenuListTile(
            entry.label, entry.icon, entry.marker, [this, entry] { _open(entry); },
            i + 1 < group.entries.size(), box);
        // This name is the key by which entryTile() finds the tile, so the prefix must be the same
        // in both places.
        tile->setObjectName(QStringLiteral("entry_") + entry.viewName);
        column->addWidget(tile);
    }
    return box;
}

QWidget* ProfileScreen::_buildSupportCard() {
    const ThemeColors& c = AppTheme::current().colors;
    const QColor night = c.supportCard;
    auto* box = new SupportBackdrop(night, _content);
    box->setObjectName(QStringLiteral("supportCard"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(22, 20, 22, 20);
    column->setSpacing(6);
    column->addWidget(label(QStringLiteral("مرکز پشتیبانی و راهنما"), box, 1.2, true, c.onPrimary));
    QColor soft = c.onPrimary;
    soft.setAlpha(200);
    column->addWidget(
        label(QStringLiteral("پاسخگویی برخط و سریع به سوالات شما"), box, 0.95, false, soft));
    column->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* call = new QPushButton(QStringLiteral("تماس سریع با پشتیبان"), box);
    call->setObjectName(QStringLiteral("openHelp"));
    // The button reverses the colours of the card: the dark card colour on a light ground.
    call->setIcon(materialIcon(QStringLiteral("headset_mic"), IconStyle::Round, 18, night));
    call->setCursor(Qt::PointingHandCursor);
    call->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border: none; "
                       "border-radius: 12px; padding: 9px 18px; font-weight: bold; }")
            .arg(css(c.onPrimary), css(night)));
    // The port is called without a check, so openPage has to be set; an empty std::function throws
    // when called. The same holds for openSheet in _open().
    connect(call, &QPushButton::clicked, this,
            [this] { _ports.openPage(this, QStringLiteral("HelpScreen")); });
    row->addWidget(call);
    // The messaging apps are phone intents: on a desktop these buttons do nothing.
    for (const QString& name : {QStringLiteral("send"), QStringLiteral("chat")}) {
        auto* app = new QToolButton(box);
        app->setObjectName(name == QLatin1String("send") ? QStringLiteral("openTelegramApp")
                                                         : QStringLiteral("openWhatsApp"));
        app->setIcon(materialIcon(name, IconStyle::Round, 20, c.onPrimary));
        // A side of 40 with the radius of 20 set below gives a round button.
        app->setFixedSize(40, 40);
        QColor round = c.onPrimary;
        round.setAlpha(36);
        app->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; border-radius: 20px; }").arg(css(round)));
        row->addWidget(app);
    }
    row->addStretch();
    column->addLayout(row);
    return box;
}

// The fields are joined with a control character that ordinary text does not contain, so "ab" next
// to "c" cannot be taken for "a" next to "bc". An unknown SMS count is written as a dash, which
// differs from any number.
QString ProfileScreen::_shownValues() const {
    const std::optional<int> sms = constants::smsCount();
    return QStringList{_state ? _state->textMain() : QString(),
                       _state ? _state->logoPath() : QString(),
                       QString::number(int(isOnline())),
                       QString::number(int(_state && _state->notSaveInvoice())),
                       sms ? QString::number(*sms) : QStringLiteral("-"),
                       QString::number(int(constants::activeProvider())),
                       QString::number(int(constants::waitingInvoice().isEmpty())),
                       constants::user().name.value_or(QString()),
                       constants::user().userName}
        .join(QChar(0x1F));
}

// The SMS count, the user's data and the waiting invoices have no signal connected here; a change
// in them is noticed the next time the connection state reports one.
void ProfileScreen::_onStateChanged() {
    // The connection state also changes on every message of the link; the page is built again
    // only when something it shows has changed.
    if (_shownValues() != _builtValues) {
        rebuild();
    }
}

void ProfileScreen::rebuild() {
    // Stored at the start of the build, so the next change is compared with the values this build
    // begins from.
    _builtValues = _shownValues();
    QScrollArea* scroll = findChild<QScrollArea*>(QStringLiteral("profileScroll"));
    // Remembered before the column is emptied, because the scroll bar may fall back when the
    // content shrinks, and the reader would be thrown to the top.
    const int position = scroll ? scroll->verticalScrollBar()->value() : 0;
    // takeAt() hands the item over to the caller, hence the delete below. The closing stretch is
    // an item without a widget, while a card takes its inner layouts and children with it.
    while (QLayoutItem* item = _contentLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Out of the tree at once, freed once control is back in the event loop (the
            // change may arrive while one of its controls is still on the stack).
            w->hide();
            // Without a parent the old card is also out of reach of entryTile(), which could
            // otherwise return an old tile with the same object name until the deletion is carried
            // out.
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    ProfileMenuState state;
    state.status = constants::user().status.value_or(QString());
    state.tableOrdersShown = _tableOrdersShown;
    state.activeProvider = constants::activeProvider();
    state.suppliersWaiting = !constants::waitingInvoice().isEmpty();
    state.unsentInvoices = _state && _state->notSaveInvoice();
    // Kept as a member so that menu() reports the same groups the tiles below are built from.
    _menu = profile_menu::groups(state);

    _contentLayout->addWidget(_buildStoreCard());
    // The const view keeps the range loop from detaching the implicitly shared list, which could
    // copy it.
    for (const ProfileMenuGroup& group : std::as_const(_menu)) {
        _contentLayout->addWidget(_buildGroup(group));
    }
    _contentLayout->addWidget(_buildSupportCard());
    _contentLayout->addStretch();
    if (scroll) {
        // The scroll bar limits the value to its current range, so an old position beyond the end
        // is cut to the last one allowed.
        scroll->verticalScrollBar()->setValue(position);
    }
}

// Null when the present menu has no such entry. The pointer is good until the next rebuild(),
// which discards the tiles.
ProfileMenuListTile* ProfileScreen::entryTile(const QString& viewName) const {
    return _content->findChild<ProfileMenuListTile*>(QStringLiteral("entry_") + viewName);
}

void ProfileScreen::_open(const ProfileMenuEntry& entry) {
    // Asked afresh on every tap: the rights may have changed since the page was built.
    if (entry.gate && !accessgate::allow(this, *entry.gate)) {
        return;
    }
    // The other kinds of opening are sheets and share one port; the last argument alone separates
    // a framed sheet from a plain one.
    if (entry.opening == MenuOpening::Page) {
        _ports.openPage(this, entry.viewName);
    } else {
        _ports.openSheet(this, entry.viewName, entry.sheetHeight,
                         entry.opening == MenuOpening::FramedSheet);
    }
}

// Serves both the edit button of the store card and callers outside the page.
void ProfileScreen::openStoreProfile() {
    _ports.openPage(this, QStringLiteral("StoreProfile"));
}
