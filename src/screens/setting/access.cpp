/*
 * Shows the ten access rights stored for this device as check boxes and saves them once a one-time
 * code is confirmed. Ticks change only _values; apply() requests a code and opens the sheet,
 * _checkCode() sends what was typed, and a sheet closed with a confirmed check makes
 * _sheetClosed() write all the rights in one transaction. A right is known by its index, which has
 * to mean the same in readRights(), writeRight(), rights() and _boxes. _busy keeps a second
 * request from starting, and the ports carry the network and the sheet so that others can be put
 * in.
 */
#include "screens/setting/access.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "screens/auth/busy_indicator.h"
#include "screens/components/page_back_button.h"
#include "screens/setting/pin_code_sheet.h"
#include "theme/app_theme.h"
#include "db/settings_store.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kConnectionError =
    QStringLiteral("خطای نامشخصی رخ داد. ارتباط اینترنت را بررسی کنید");
const QString kOtpPath = QStringLiteral("apis/change-access-otp");
const QString kCheckPath = QStringLiteral("apis/checkOtp-d");

// Only a JSON true counts as yes: a missing field, 1 or the text "true" all give false.
bool answerCheck(const HttpAnswer& answer) {
    const QJsonValue check = answer.json.value(QStringLiteral("check"));
    return check.isBool() && check.toBool();
}

// The rights in page order, as read from and written to the Settings row.
std::array<std::optional<bool>, Access::kRights> readRights(DB& db) {
    // The order is that of writeRight() and rights(); swapping two entries here would show one
    // right's state under another's title and save it there. An entry without a value is shown as
    // off by setData().
    return {SettingsStore(db).getViewReports(),   SettingsStore(db).getUpdateInvoice(),
            SettingsStore(db).getAddMainOrder(),  SettingsStore(db).getAddPurchaseOrder(),
            SettingsStore(db).getAddProduct(),    SettingsStore(db).getEditProduct(),
            SettingsStore(db).getDecreaseCount(), SettingsStore(db).viewInitProducts(),
            SettingsStore(db).getViewExpense(),   SettingsStore(db).getViewPersonnel()};
}

// An index outside 0 to 9 writes nothing and gives Failed, which also ends the transaction in
// _saveAccess().
WriteResult writeRight(DB& db, int right, bool on) {
    switch (right) {
        case 0:
            return SettingsStore(db).updateViewReport(on);
        case 1:
            return SettingsStore(db).updateUpdateInvoice(on);
        case 2:
            return SettingsStore(db).updateAddMainOrder(on);
        case 3:
            return SettingsStore(db).updateAddPurchaseOrder(on);
        case 4:
            return SettingsStore(db).updateAddProduct(on);
        case 5:
            return SettingsStore(db).updateEditProduct(on);
        case 6:
            return SettingsStore(db).updateDecreaseCount(on);
        case 7:
            return SettingsStore(db).updateViewInitProduct(on);
        case 8:
            return SettingsStore(db).updateViewExpense(on);
        case 9:
            return SettingsStore(db).updateViewPersonnel(on);
    }
    return WriteResult::Failed;
}

}  // namespace

// Built once, on the first call. Rights of one section have to stand next to each other, as
// _build() opens a new card whenever the section changes: four, four, one and one here, so four
// cards.
const std::array<Access::Right, Access::kRights>& Access::rights() {
    static const QString reports = QStringLiteral("گزارش‌ها و فاکتورها");
    static const QString stock = QStringLiteral("محصولات و انبار");
    static const std::array<Right, kRights> table = {{
        {reports, QStringLiteral("مشاهده گزارش‌های خرید و فروش"),
         QStringLiteral("اجازه مشاهده گزارش‌ها و منوهای آماری")},
        {reports, QStringLiteral("ویرایش گزارش‌های خرید و فروش"),
         QStringLiteral("اجازه تغییر یا اصلاح فاکتورهای ثبت شده")},
        {reports, QStringLiteral("افزودن فاکتور فروش"),
         QStringLiteral("اجازه ثبت سفارش و فاکتور فروش")},
        {reports, QStringLiteral("افزودن فاکتور خرید"),
         QStringLiteral("اجازه ثبت فاکتور خرید تامین‌کننده")},
        {stock, QStringLiteral("افزودن محصول جدید"),
         QStringLiteral("اجازه ایجاد محصول در انبار فروش")},
        {stock, QStringLiteral("ویرایش محصول"), QStringLiteral("اجازه تغییر مشخصات و قیمت محصول")},
        {stock, QStringLiteral("کاهش موجودی محصول"),
         QStringLiteral("اجازه کم کردن دستی موجودی کالا")},
        {stock, QStringLiteral("مشاهده و ویرایش انبار مواد اولیه"),
         QStringLiteral(
             "اجازه ورود به بخش مواد اولیه و فرمول‌ها")},
        {QStringLiteral("مالی"), QStringLiteral("مشاهده و ویرایش هزینه‌ها"),
         QStringLiteral("اجازه دسترسی به بخش هزینه‌ها")},
        {QStringLiteral("پرسنل"), QStringLiteral("مشاهده و مدیریت پرسنل"),
         QStringLiteral("اجازه دسترسی به لیست پرسنل، کارکرد و فیش حقوقی")},
    }};
    return table;
}

Access::Ports Access::defaultPorts() {
    Ports ports;
    ports.post = [](const QString& path, const FormFields& fields, QObject* context,
                    HttpClient::Completion done) {
        HttpClient::instance().postForm(path, fields, context, std::move(done));
    };
    ports.openSheet = [](QWidget* context, QWidget* view, qreal share,
                         std::function<void(const QVariant&)> closed) {
        BottomSheetOptions options;
        // The share is of the whole window's height: 0.6 of 800 gives a sheet of 480. Without a
        // context the options keep their own height.
        if (QWidget* window = context ? context->window() : nullptr) {
            options.height = window->height() * share;
        }
        customModalBottomSheet(context, view, std::move(closed), options);
    };
    return ports;
}

Access::Access(DB& db, QWidget* parent) : Access(db, defaultPorts(), parent) {}

Access::Access(DB& db, Ports ports, QWidget* parent)
    : QWidget(parent), _db(db), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("Access"));
    setLayoutDirection(Qt::RightToLeft);
    _build();
    setData();
}

// Puts the stored rights in place of the ticks on the page, so ticks not yet saved are lost.
// Called at the start and after a failed save.
void Access::setData() {
    const auto stored = readRights(_db);
    for (int i = 0; i < kRights; ++i) {
        _values[i] = stored[i].value_or(false);
    }
    _loading = false;
    _refresh();
}

// Changes the page only; the stored right stays until apply() has gone through. `right` has to be
// 0 to 9, as it indexes _values directly.
void Access::setValue(int right, bool on) {
    _values[right] = on;
    _refresh();
}

int Access::enabledCount() const {
    return int(std::count(_values.begin(), _values.end(), true));
}

// The count is worked out, but the ten is fixed text and has to follow kRights.
QString Access::headerLine() const {
    return QString::number(enabledCount()) + QStringLiteral(" دسترسی فعال از ") +
           QStringLiteral("۱۰") + QStringLiteral(" مورد");
}

// Page 0 of the stack is the button and page 1 the busy sign. An open sheet is told too, as the
// code check is started from there.
void Access::_setBusy(bool busy) {
    _busy = busy;
    if (_applyStack) {
        _applyStack->setCurrentIndex(busy ? 1 : 0);
    }
    if (_sheet) {
        _sheet->setBusy(busy);
    }
}

// Starts the saving by having a code sent; nothing is written until the sheet has closed with that
// code confirmed. A second click while a request runs does nothing.
void Access::apply() {
    if (_busy) {
        return;
    }
    _setBusy(true);
    const userModel& user = constants::user();
    _ports.post(kOtpPath,
                {{QStringLiteral("code"), user.userCode}, {QStringLiteral("phone"), user.userName}},
                this, [this](const HttpAnswer& answer) {
                    // Cleared before the sheet opens, because _checkCode() returns at once while
                    // _busy is set.
                    _setBusy(false);
                    if (!answer.ok) {
                        showError(this, kConnectionError, 4);
                        return;
                    }
                    if (!answerCheck(answer)) {
                        showError(this, QStringLiteral("ارسال کد تایید با خطا همراه بود"), 3);
                        return;
                    }
                    auto* sheet =
                        new PinCodeSheet([this](const QString& code) { _checkCode(code); });
                    // Set before the sheet opens, so that _checkCode() and _setBusy() can reach it
                    // from the first code on.
                    _sheet = sheet;
                    _ports.openSheet(this, sheet, 0.6,
                                     [this](const QVariant& result) { _sheetClosed(result); });
                });
}

// Sends the typed code. A refused one leaves the sheet open for another try; only a confirmed one
// closes it from here.
void Access::_checkCode(const QString& code) {
    if (_busy) {
        return;
    }
    _setBusy(true);
    _ports.post(
        kCheckPath,
        {{QStringLiteral("phone"), constants::user().userName}, {QStringLiteral("pin"), code}},
        this, [this](const HttpAnswer& answer) {
            _setBusy(false);
            if (!answer.ok) {
                showError(this, kConnectionError, 4);
                return;
            }
            if (answerCheck(answer)) {
                if (_sheet) {
                    // The closing result carries the yes to _sheetClosed(), which does the saving;
                    // it looks for this same "check" key.
                    CustomModalBottomSheet::closeEnclosing(
                        _sheet, QVariantMap{{QStringLiteral("check"), true}});
                }
                return;
            }
            // An answer without "check" ends this try without a message.
            if (answer.json.contains(QStringLiteral("check"))) {
                // Shown on the sheet while it is open, as the page lies behind it.
                showError(_sheet ? static_cast<QWidget*>(_sheet) : this,
                          answer.json.value(QStringLiteral("message")).toString(), 4);
            }
        });
}

void Access::_sheetClosed(const QVariant& result) {
    // Dropped first, so that _setBusy() below does not reach for a sheet that has closed.
    _sheet = nullptr;
    // A sheet closed in another way brings no "check": nothing is saved, and the changed ticks
    // stay on the page.
    if (result.toMap().value(QStringLiteral("check")).toBool()) {
        if (_saveAccess()) {
            showSuccess(this, QStringLiteral("ویرایش با موفقیت اعمال شد"), 3);
        } else {
            showError(this, QStringLiteral("خطای نامشخصی رخ داد."), 3);
            setData();  // the page shows what is stored
        }
    }
    // Also ends the busy state of a code check that was still running when the sheet was closed.
    _setBusy(false);
}

bool Access::_saveAccess() {
    // A device without its Settings row would "save" into nothing: make the row, then write
    // the ten rights together so a failure leaves the old ones whole.
    if (!SettingsStore(_db).insertDefaultSettings()) {
        return false;
    }
    return _db.transaction([this] {
        for (int i = 0; i < kRights; ++i) {
            // Anything but Written counts as a failure and undoes the writes before it: if right 6
            // fails, rights 0 to 5 go back as well.
            if (writeRight(_db, i, _values[i]) != WriteResult::Written) {
                return false;
            }
        }
        return true;
    });
}

void Access::_refresh() {
    // setChecked() emits toggled when a box changes. Without this flag the handler in _build()
    // would call setValue(), and that _refresh() again, in the middle of the loop.
    _updating = true;
    for (int i = 0; i < kRights; ++i) {
        if (_boxes[i]) {
            _boxes[i]->setChecked(_values[i]);
            // The parent is the tile, whose border depends on its "on" property. Qt does not look
            // at a style sheet again when a property changes, so the tile is unpolished and
            // polished to make it.
            _boxes[i]->parentWidget()->setProperty("on", _values[i]);
            _boxes[i]->parentWidget()->style()->unpolish(_boxes[i]->parentWidget());
            _boxes[i]->parentWidget()->style()->polish(_boxes[i]->parentWidget());
        }
    }
    if (_header) {
        _header->setText(headerLine());
    }
    _updating = false;
}

void Access::_build() {
    const ThemeColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("#Access { background: %1; }"
                                 "#accessCard { background: %2; border-radius: 14px; }"
                                 "#accessTile { border: 1px solid %3; border-radius: 10px; }"
                                 "#accessTile[on=\"true\"] { border: 1.5px solid %4; }"
                                 "#accessSection { font-weight: bold; color: %5; }"
                                 "#accessMuted { color: %6; }"
                                 "#accessNotice { color: %7; }")
                      .arg(c.pageBackground.name(), c.surface.name(), c.divider.name(),
                           c.primary.name(), c.title.name(), c.bodyMedium.name(), c.danger.name()));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("تعیین سطح دسترسی"));
    title->setObjectName(QStringLiteral("accessSection"));
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    bar->addWidget(new PageBackButton(this, this));
    outer->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    // Bears the page's own name so that the #Access background also covers the scrolled area.
    content->setObjectName(QStringLiteral("Access"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 8);
    column->setSpacing(12);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("accessCard"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* headerLayout = new QVBoxLayout(header);
    auto* headerTitle = new QLabel(QStringLiteral("دسترسی‌های این دستگاه"));
    headerTitle->setObjectName(QStringLiteral("accessSection"));
    headerLayout->addWidget(headerTitle);
    _header = new QLabel;
    _header->setObjectName(QStringLiteral("accessMuted"));
    headerLayout->addWidget(_header);
    column->addWidget(header);

    auto* notice = new QLabel(QStringLiteral(
        "این دسترسی‌ها فقط برای همین دستگاه ذخیره می‌شوند و باید روی هر دستگاه جداگانه تنظیم شوند."));
    notice->setObjectName(QStringLiteral("accessNotice"));
    notice->setWordWrap(true);
    column->addWidget(notice);

    QString section;
    QVBoxLayout* cardLayout = nullptr;
    for (int i = 0; i < kRights; ++i) {
        const Right& right = rights()[std::size_t(i)];
        // The first right opens a card, so cardLayout is set before a tile is added to it.
        if (right.section != section) {
            section = right.section;
            auto* card = new QWidget;
            card->setObjectName(QStringLiteral("accessCard"));
            card->setAttribute(Qt::WA_StyledBackground);
            cardLayout = new QVBoxLayout(card);
            auto* heading = new QLabel(section);
            heading->setObjectName(QStringLiteral("accessSection"));
            cardLayout->addWidget(heading);
            column->addWidget(card);
        }
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("accessTile"));
        tile->setAttribute(Qt::WA_StyledBackground);
        auto* tileLayout = new QHBoxLayout(tile);
        auto* texts = new QVBoxLayout;
        auto* tileTitle = new QLabel(right.title);
        QFont bold = tileTitle->font();
        bold.setBold(true);
        tileTitle->setFont(bold);
        texts->addWidget(tileTitle);
        auto* line = new QLabel(right.line);
        line->setObjectName(QStringLiteral("accessMuted"));
        texts->addWidget(line);
        tileLayout->addLayout(texts, 1);
        auto* box = new QCheckBox;
        box->setAccessibleName(right.title);
        // `i` is captured by value and ties the box to its right. Changes made by _refresh() are
        // passed over.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            if (!_updating) {
                setValue(i, on);
            }
        });
        _boxes[std::size_t(i)] = box;
        tileLayout->addWidget(box);
        cardLayout->addWidget(tile);
    }
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // The order of the two pages is what _setBusy() counts on. The fixed height keeps the page
    // from moving when the button, at least 44 high, gives way to the busy sign.
    _applyStack = new QStackedWidget;
    auto* applyButton = new QPushButton(QStringLiteral("اعمال ویرایش"));
    applyButton->setMinimumHeight(44);
    applyButton->setCursor(Qt::PointingHandCursor);
    applyButton->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                                   .arg(c.primary.name(), c.onPrimary.name()));
    connect(applyButton, &QPushButton::clicked, this, [this] { apply(); });
    _applyStack->addWidget(applyButton);
    auto* busy = new BusyIndicator;
    busy->setColor(c.primary);
    _applyStack->addWidget(busy);
    _applyStack->setFixedHeight(48);
    outer->addWidget(_applyStack);
}
