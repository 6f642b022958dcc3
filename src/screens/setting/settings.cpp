/*
 * Builds the settings page as a scrolled column of cards and keeps it in step with the database.
 * The constructor makes the widgets once; setData reads the stored values into members, and
 * _refresh copies the members into the widgets. A switch or combo box change is written first and
 * reaches its member only if the write succeeds, so the _refresh that follows also undoes a failed
 * one on screen. The printer list arrives later from a worker and is then matched to the stored
 * names. Queue number changes are sent to the other devices after the local write.
 */
#include "screens/setting/settings.h"

#include "bus/bus_events.h"
#include "bus/safe_background_service.h"
#include "components/choice_dialog.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/modal_loop.h"
#include "components/server_sign_out.h"
#include "components/show_message.h"
#include "components/time_field.h"
#include "components/sign_out_progress.h"
#include "constants.h"
#include "db/db.h"
#include "db/turn_cycle.h"
#include "providers/theme_provider.h"
#include "route/navigator.h"
#include "screens/components/page_back_button.h"
#include "screens/auth/auth_ports.h"
#include "screens/setting/access.h"
#include "screens/setting/delete_session.h"
#include "screens/setting/increase_message_count.h"
#include "screens/setting/settings_rules.h"
#include "screens/setting/sms_template_selector_page.h"
#include "screens/setting/tables.h"
#include "services/account_sign_out.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/app_version.h"
#include "theme/theme_mode_selector.h"
#include "util/bidi_text.h"
#include "util/worker_result.h"
#include "db/account_store.h"
#include "db/queue_number_store.h"
#include "db/settings_store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace settings_rules;

namespace {

// The row's "go on" mark points left, the way a right-to-left page moves on: the same chevron
// icon as the program's other list rows, in the muted icon colour of the look in force.
QLabel* settingsChevron() {
    auto* chevron = new QLabel;
    chevron->setObjectName(QStringLiteral("settingsChevron"));
    // The colour is baked into the pixmap, so the icon has to be drawn again for each theme; a
    // style sheet rule could not recolour it.
    AppTheme::whenApplied(chevron, [chevron](const ThemeColors& c) {
        chevron->setPixmap(
            materialPixmap(QStringLiteral("chevron_left"), IconStyle::Round, 22, c.mutedIcon));
    });
    return chevron;
}

// Shown where a write fails, and by logout when the database gives no reason of its own.
const QString kUnknownError = QStringLiteral("خطای نامشخصی رخ داد.");

// A row that answers a click anywhere on it.
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> onTap) : _onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // The tap counts on release and only inside the row, so a person can press, drag off the row
    // and let go to cancel. A row made with an empty callback ignores the click.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) &&
            _onTap) {
            _onTap();
        }
    }

private:
    std::function<void()> _onTap;
};

// askChoice answers with the position of the chosen button, so the accepting button must stay
// first in the list: 0 means reset, and whatever else comes back counts as no.
bool askResetTurn(QWidget* context) {
    ChoiceQuestion question;
    question.title = QStringLiteral("ریست شماره نوبت");
    question.text = QStringLiteral(
        "آیا مطمئن هستید که میخواهید شماره نوبت را به صفر بازنشانی کنید؟\n"
        "فاکتور بعدی با نوبت شماره ۱ ثبت خواهد شد.");
    question.buttons = {{QStringLiteral("بله، ریست شود"), ChoiceQuestion::Role::accept, true},
                        {QStringLiteral("انصراف"), ChoiceQuestion::Role::cancel}};
    return askChoice(context, question) == 0;
}

// Returns the picked time, or nullopt when the dialog ends in any way but the accept button, so
// the caller can tell a cancel from a chosen 00:00.
std::optional<QTime> askTime(QWidget* context, QTime start) {
    QDialog dialog(context);
    dialog.setLayoutDirection(Qt::RightToLeft);
    dialog.setWindowTitle(QStringLiteral("انتخاب ساعت ریست روزانه نوبت"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("انتخاب ساعت ریست روزانه نوبت")));
    auto* edit = new TimeField(start);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("تایید"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("انصراف"), QDialogButtonBox::RejectRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (ModalLoop::exec(dialog) != QDialog::Accepted) {
        return std::nullopt;
    }
    // The field belongs to the dialog through its layout, and the dialog lives on this stack
    // frame, so the time has to be read before the function returns.
    return edit->time();
}

// A switch writer that first makes the Settings row a fresh database lacks, so the change is
// kept rather than dropped by an update that finds no row.
bool writeSwitch(DB& db, Settings::Switch which, bool on) {
    if (!SettingsStore(db).insertDefaultSettings()) {
        return false;
    }
    // Starting from Failed means that a value matching no case is reported as not written.
    WriteResult result = WriteResult::Failed;
    switch (which) {
        case Settings::ReceiveNotifications:
            result = SettingsStore(db).updateSendNotification(on);
            break;
        case Settings::SendSms:
            result = SettingsStore(db).updateSendSMS(on);
            break;
        case Settings::PrintInvoices:
            result = SettingsStore(db).updatePrintFactor(on);
            break;
        case Settings::ApplyOldPrices:
            result = SettingsStore(db).updatePastPrice(on);
            break;
    }
    // Only Written counts as success. The callers change what the page shows on the strength of
    // this answer, so a doubtful result must not pass as a stored one.
    return result == WriteResult::Written;
}

}  // namespace

// The ports used by the plain constructor. The bus is not set here; _bus() picks the program's own
// service when no other is given.
Settings::Ports Settings::defaultPorts() {
    Ports ports;
    ports.confirmResetTurn = askResetTurn;
    ports.pickTime = askTime;
    ports.restart = returnToStart;
    return ports;
}

Settings::Settings(DB& db, QWidget* parent) : Settings(db, defaultPorts(), parent) {}

// _build comes before setData because setData ends in _refresh, which fills only widgets that
// already exist. The other way round the values would be read but not shown until the next
// refresh.
Settings::Settings(DB& db, Ports ports, QWidget* parent)
    : QWidget(parent), _db(db), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("Settings"));
    setLayoutDirection(Qt::RightToLeft);
    _build();
    setData();
}

// A bus given through the ports wins over the program-wide service, which lets a caller receive
// the messages itself.
SafeBackgroundService& Settings::_bus() const {
    return _ports.bus ? *_ports.bus : constants::newService();
}

void Settings::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sales, another device and the home check change what the page shows while it is away.
    setData();
    // The printers are asked for once in the life of the page, unlike the stored values above,
    // which are read at every show. The flag is set before the timer runs, so a second show in
    // between does not queue a second listing.
    if (!_printersRequested) {
        _printersRequested = true;
        // After the first paint: a slow print system must not hold the page.
        QTimer::singleShot(0, this, [this] { fetchPrinters(); });
    }
}

// Reads what the page shows from the database into the members and redraws. It does not ask for
// the printers, so it is cheap enough to run at each show.
void Settings::setData() {
    // The position in this array is the index into _switches and _switchBoxes, so the order must
    // match the values of the Switch enum. Swapping two getters would show one setting under
    // another's title.
    const std::array<std::optional<bool>, 4> values = {
        SettingsStore(_db).getSendNotification(), SettingsStore(_db).getSendSMS(),
        SettingsStore(_db).getPrintFactor(), SettingsStore(_db).getPastPrice()};
    for (std::size_t i = 0; i < values.size(); ++i) {
        // A setting with no stored value is shown as off.
        _switches[i] = values[i].value_or(false);
    }
    _paperSize = SettingsStore(_db).getPrinterPaperSize();
    _resetTime = QueueNumberStore(_db).getTurnResetTime();
    _currentTurn = turnOfCurrentCycle(_db);
    _refresh();
}

// Reads the stored names here and leaves only the listing to the worker, so the worker touches
// neither the database nor the page. _applyPrinters joins the two when the list is back.
void Settings::fetchPrinters() {
    _storedMain = SettingsStore(_db).getPrinterName();
    _storedSecond = SettingsStore(_db).getSecondPrinterName();
    workerresult::runOnWorker(
        this,
        [] {
            // A failure is caught inside the worker's own function and becomes an empty list, so
            // _applyPrinters still runs and printersReady is still emitted.
            try {
                return PrintService::instance().listPrinters();
            } catch (const std::exception& error) {
                qDebug().noquote() << "Error fetching printers: " << error.what();
                return QList<PrinterInfo>();
            }
        },
        [this](const QList<PrinterInfo>& printers) { _applyPrinters(printers); });
}

// _mainPrinter and _secondPrinter are positions in _printers, not names, so both must be worked
// out again whenever the list is replaced.
void Settings::_applyPrinters(const QList<PrinterInfo>& printers) {
    _printers = printers;
    _mainPrinter = matchPrinter(_printers, _storedMain);
    _secondPrinter = matchPrinter(_printers, _storedSecond);
    // The flag and the combo boxes are brought up to date before the signal, so a listener finds
    // the page already complete.
    _printersLoaded = true;
    _refresh();
    emit printersReady();
}

QString Settings::turnLineText() const {
    return turnLine(_currentTurn);
}

// The count is read from constants at each call rather than kept in a member, so each _refresh
// shows the value held at that moment.
QString Settings::smsText() const {
    return smsBalanceText(constants::smsCount());
}

QString Settings::deviceRow() const {
    return deviceRowText(constants::user().deviceNumber, constants::user().deviceCode);
}

// The check box has already flipped when this runs. If the write fails, _switches keeps the old
// value and the _refresh at the end flips the box back.
void Settings::setSwitch(Switch which, bool on) {
    if (writeSwitch(_db, which, on)) {
        _switches[which] = on;
    } else {
        showError(this, kUnknownError, 4);
    }
    _refresh();
}

// The index is a position in _printers, with -1 for no printer. An index outside the list stores
// an empty name, which is how a choice is removed.
void Settings::choosePrinter(bool second, int index) {
    const QString name =
        index >= 0 && index < _printers.size() ? storedPrinterName(_printers[index]) : QString();
    // The default row is made first because the update needs a row to change; if that fails, the
    // update is not tried.
    const bool written =
        SettingsStore(_db).insertDefaultSettings() &&
        (second ? SettingsStore(_db).updateSecondPrinterName(name)
                : SettingsStore(_db).updateFirstPrinterName(name)) == WriteResult::Written;
    // The position and the stored name change together. If a listing is still running,
    // _applyPrinters then matches against the new name and does not bring back the earlier choice.
    if (written) {
        (second ? _secondPrinter : _mainPrinter) = index < _printers.size() ? index : -1;
        (second ? _storedSecond : _storedMain) = name;
        showSuccess(this,
                    second ? QStringLiteral("پرینتر دوم به روز شد")
                           : QStringLiteral("پرینتر اول به روز شد"),
                    2);
    }
    // Runs after a failed write too, and puts the combo box back on the printer still held in the
    // member.
    _refresh();
}

// Takes the stored value of the size, not its label. As with the printers, the member changes only
// after the write, and _refresh returns the box to the old size otherwise.
void Settings::choosePaperSize(const QString& size) {
    if (SettingsStore(_db).insertDefaultSettings() &&
        SettingsStore(_db).updatePrinterPaperSize(size) == WriteResult::Written) {
        _paperSize = size;
        showSuccess(this, QStringLiteral("اندازه کاغذ به‌روزرسانی شد"), 2);
    }
    _refresh();
}

// Asks, writes, tells the other devices, then redraws. A declined question ends it before anything
// has changed; with no confirm port set, the reset goes ahead unasked.
void Settings::resetTurn() {
    if (_ports.confirmResetTurn && !_ports.confirmResetTurn(this)) {
        return;
    }
    // Nothing goes to the other devices when this one could not even write its own reset.
    if (!SettingsStore(_db).insertDefaultSettings() || !QueueNumberStore(_db).resetTurn()) {
        showError(this, kUnknownError, 4);
        return;
    }
    // The message carries this device's id, so whoever receives it can tell where the reset came
    // from.
    _bus().invoke(busevent::sendMessage, resetTurnMessage(constants::deviceId()));
    // The number is read back from the database rather than assumed, so the label shows what the
    // reset really left there.
    _currentTurn = turnOfCurrentCycle(_db);
    _refresh();
    showSuccess(this, QStringLiteral("شماره نوبت بازنشانی شد. نوبت بعدی: ۱"), 2);
}

void Settings::changeResetTime() {
    if (!_ports.pickTime) {
        return;
    }
    // The picker opens at a time derived from the one now in force. A cancel gives no value and
    // leaves the database, the other devices and the page as they were.
    const std::optional<QTime> picked = _ports.pickTime(this, pickerStartTime(_resetTime));
    if (!picked) {
        return;
    }
    // This one text is stored, sent, shown on the chip and named in the message, so the four
    // cannot differ in format.
    const QString text = resetTimeText(*picked);
    if (!SettingsStore(_db).insertDefaultSettings() ||
        !QueueNumberStore(_db).updateTurnResetTime(text)) {
        showError(this, kUnknownError, 4);
        return;
    }
    _bus().invoke(busevent::sendMessage, resetTimeMessage(text, constants::deviceId()));
    _resetTime = text;
    _refresh();
    showSuccess(this, QStringLiteral("ساعت ریست روزانه به ") + text + QStringLiteral(" تغییر یافت"),
                2);
}

// Builds the sheet that asks before signing out. The sign-out itself runs from its button, through
// logout().
void Settings::_showLogoutSheet() {
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("logoutSheet"));
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch(1);
    const QColor danger = AppTheme::current().colors.danger;
    auto* title = new QLabel(QStringLiteral("خروج از حساب کاربری"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-size: 17px;").arg(danger.name()));
    layout->addWidget(title);
    auto* line =
        new QLabel(QStringLiteral("با خروج از حساب کاربری هیچکدام از اطلاعات شما حذف نخواهد شد."));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    layout->addWidget(line);
    layout->addStretch(1);
    auto* button = new QPushButton(QStringLiteral("خروج از حساب کاربری"));
    button->setObjectName(QStringLiteral("logoutConfirmButton"));
    button->setMinimumHeight(44);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 10px;").arg(danger.name()));
    // logout() can restart the program's screens, so the page or the sheet may be gone when it
    // returns. The guarded pointers turn null in that case, and the sheet is looked at again only
    // after the call.
    QPointer<Settings> page(this);
    QPointer<QWidget> view(sheet);
    connect(button, &QPushButton::clicked, sheet, [page, view] {
        if (page) {
            page->logout();
        }
        // A refused logout leaves the page and its message; the sheet goes either way.
        if (view) {
            CustomModalBottomSheet::closeEnclosing(view);
        }
    });
    layout->addWidget(button);
    BottomSheetOptions options;
    // The height follows the window at the moment of opening: a window 1000 pixels high gives a
    // sheet of 420.
    options.height = window()->height() * 0.42;
    customModalBottomSheet(this, sheet, {}, options);
}

void Settings::logout() {
    // The same sign-out as every other, except that sales made offline and not yet sent refuse
    // it here: the person is told why and can send them first.
    if (!signOutWithProgress(_db, this, AccountStore::UnsentSales::Refuse)) {
        // The database's last error explains the refusal when there is one; an empty text would
        // show a blank message, so the general one stands in for it.
        const QString why = _db.lastError();
        showError(this, why.isEmpty() ? kUnknownError : why, 4);
        return;
    }
    // Reached only after a completed sign-out, and kept as the last step: the restart may take
    // this page away, so nothing here should use the page after it.
    if (_ports.restart) {
        _ports.restart(this);
    }
}

// Takes over the page it is given. The navigator around this widget is preferred, then the root
// one; with neither, the page is deleted, since nobody else would free it.
void Settings::_openPage(const QString& name, QWidget* page) {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        navigator = Navigator::root();
    }
    if (navigator) {
        navigator->push(name, page);
    } else {
        delete page;
    }
}

// Copies the members into the widgets and never writes to the database. It can be called at any
// time, as widgets that are not built yet are passed over.
void Settings::_refresh() {
    // setChecked emits toggled just as a click does. Without this flag, showing a stored value
    // would run setSwitch, which writes it again and calls back into _refresh.
    _updating = true;
    for (std::size_t i = 0; i < _switchBoxes.size(); ++i) {
        if (_switchBoxes[i]) {
            _switchBoxes[i]->setChecked(_switches[i]);
        }
    }
    if (_paperCombo) {
        // findData looks the size up by its stored value. A value that no item carries gives -1,
        // which leaves the box with nothing selected.
        _paperCombo->setCurrentIndex(_paperCombo->findData(shownPaperSize(_paperSize)));
    }
    // Both printer boxes are made in the same loop of _build, so testing the first covers the
    // second. The same holds for the three labels below. Split their creation and each needs a
    // test of its own.
    if (_mainCombo) {
        _fillPrinterCombo(_mainCombo, _mainPrinter);
        _fillPrinterCombo(_secondCombo, _secondPrinter);
    }
    if (_turnLabel) {
        _turnLabel->setText(turnLineText());
        _resetTimeChip->setText(_resetTime);
        _smsLabel->setText(smsText());
    }
    _updating = false;
}

// Rebuilds the box from _printers. Each item carries its printer's position as data, and the "not
// chosen" item in front carries -1.
void Settings::_fillPrinterCombo(QComboBox* combo, int chosen) {
    combo->clear();
    combo->addItem(QStringLiteral("انتخاب نشده"), -1);
    for (int i = 0; i < _printers.size(); ++i) {
        combo->addItem(printerLabel(_printers[i].name), i);
    }
    // The first item moves the printers down by one row: printer 2 is on row 3, and -1 (no
    // printer) selects row 0.
    combo->setCurrentIndex(chosen >= 0 ? chosen + 1 : 0);
}

// Returns the card and, through body, the layout that its rows go into. An empty title makes no
// heading, for a card that puts its title in a row of its own.
QWidget* Settings::_sectionCard(const QString& title, QVBoxLayout** body) {
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("settingsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(8);
    if (!title.isEmpty()) {
        auto* heading = new QLabel(title);
        heading->setObjectName(QStringLiteral("settingsSection"));
        layout->addWidget(heading);
    }
    *body = layout;
    return card;
}

// Makes a row that is clickable across its whole width. An empty subtitle leaves out the second
// line, and danger changes only the object name, through which the page's style sheet colours the
// title.
QWidget* Settings::_actionTile(const QString& title, const QString& subtitle,
                               const std::function<void()>& onTap, bool danger) {
    auto* row = new TapRow(onTap);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(danger ? QStringLiteral("settingsDanger")
                                     : QStringLiteral("settingsTitle"));
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* line = new QLabel(subtitle);
        line->setObjectName(QStringLiteral("settingsMuted"));
        line->setWordWrap(true);
        texts->addWidget(line);
    }
    layout->addLayout(texts, 1);
    layout->addWidget(settingsChevron());
    return row;
}

// Makes the row and records its check box under the enum value. _refresh finds the box there, so
// the order in which the tiles are added to the card does not matter.
QWidget* Settings::_switchTile(Switch which, const QString& title, const QString& description) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("settingsTitle"));
    layout->addWidget(titleLabel, 0, Qt::AlignVCenter);
    auto* info = new QPushButton(QStringLiteral("؟"));
    info->setObjectName(QStringLiteral("settingsInfo"));
    info->setFlat(true);
    info->setFixedSize(28, 28);
    info->setCursor(Qt::PointingHandCursor);
    connect(info, &QPushButton::clicked, this, [this, description] { _showInfo(description); });
    layout->addWidget(info, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    auto* box = new QCheckBox;
    // The title is a separate label and the box has no text, so a screen reader would otherwise
    // have no name for it.
    box->setAccessibleName(title);
    box->setCursor(Qt::PointingHandCursor);
    connect(box, &QCheckBox::toggled, this, [this, which](bool on) {
        // toggled also fires when _refresh sets the box; only a change made by the person may be
        // written.
        if (!_updating) {
            setSwitch(which, on);
        }
    });
    _switchBoxes[which] = box;
    layout->addWidget(box);
    return row;
}

// The value can be selected with the mouse, so a version or device number can be copied instead of
// retyped.
QWidget* Settings::_versionRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* name = new QLabel(label);
    name->setObjectName(QStringLiteral("settingsTitle"));
    layout->addWidget(name);
    layout->addStretch(1);
    auto* text = new QLabel(value);
    text->setObjectName(QStringLiteral("settingsMuted"));
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text);
    return row;
}

// The question has a single button, so the answer is of no use and is dropped.
void Settings::_showInfo(const QString& description) {
    ChoiceQuestion question;
    question.title = QStringLiteral("راهنما");
    question.text = description;
    question.buttons = {{QStringLiteral("متوجه شدم"), ChoiceQuestion::Role::accept}};
    askChoice(this, question);
}

// Runs once, from the constructor. Labels whose text can change are left empty here and get it
// from the first _refresh; the rest of the page is fixed from now on.
void Settings::_build() {
    // Again at every change of theme: the page outlives a switch to the dark one.
    AppTheme::whenApplied(this, [this](const ThemeColors& c) {
        // The rules go by object name, so a widget takes its look from the name it is given below;
        // a misspelt name simply stays unstyled. The seven colours fill %1 to %7 in order, so a
        // new one must be added at the same place in both lists.
        setStyleSheet(
            QStringLiteral("#Settings { background: %1; }"
                           "#settingsCard { background: %2; border-radius: 14px; }"
                           "#settingsSection { font-weight: bold; color: %3; font-size: 15px; }"
                           "#settingsTitle { color: %3; }"
                           "#settingsMuted { color: %4; }"
                           "#settingsDanger { color: %5; font-weight: bold; }"
                           "#settingsChip { background: %6; color: %7; border-radius: 8px;"
                           " padding: 2px 10px; }")
                .arg(c.pageBackground.name(), c.surface.name(), c.title.name(), c.bodyMedium.name(),
                     c.danger.name(), c.primary.name(), c.onPrimary.name()));
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 12, 12, 4);
    auto* titleBar = new QLabel(QStringLiteral("تنظیمات"));
    titleBar->setAlignment(Qt::AlignCenter);
    titleBar->setObjectName(QStringLiteral("settingsSection"));
    bar->addWidget(titleBar, 1);
    bar->addWidget(new PageBackButton(this, this));
    outer->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    // Shares the page's object name on purpose of the style rule: "#Settings" then paints the
    // scrolled area in the same background as the page.
    content->setObjectName(QStringLiteral("Settings"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(14);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Each _sectionCard call below points this at the new card's layout, so rows land in the card
    // made last. Moving a row above its card's call would put it in the card before.
    QVBoxLayout* body = nullptr;

    // Header.
    column->addWidget(_sectionCard(QStringLiteral("تنظیمات نرم‌افزار"), &body));
    auto* headerLine = new QLabel(QStringLiteral("مدیریت دسترسی، پیامک، چاپ و امنیت حساب"));
    headerLine->setObjectName(QStringLiteral("settingsMuted"));
    body->addWidget(headerLine);

    // The lookup may have no theme function, or the function may give no provider. In both cases
    // the page is built without the theme selector.
    const RootHolderLookup& holders = rootHolderLookup();
    if (ThemeProvider* theme = holders.themeProvider ? holders.themeProvider(nullptr) : nullptr) {
        column->addWidget(new ThemeModeSelector(theme));
    }

    // SMS balance.
    column->addWidget(_sectionCard(QString(), &body));
    {
        auto* row = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("اعتبار پیامک"));
        title->setObjectName(QStringLiteral("settingsSection"));
        row->addWidget(title);
        row->addStretch(1);
        _smsLabel = new QLabel;
        _smsLabel->setObjectName(QStringLiteral("settingsChip"));
        row->addWidget(_smsLabel, 0, Qt::AlignVCenter);
        auto* more = new QPushButton(QStringLiteral("افزایش"));
        more->setFlat(true);
        more->setCursor(Qt::PointingHandCursor);
        connect(more, &QPushButton::clicked, this, [this] {
            BottomSheetOptions options;
            // Worked out at the click, not while building, so it fits the window as it is then:
            // 800 pixels high gives 720.
            options.height = window()->height() * 0.9;
            customModalBottomSheet(this, new IncreaseMessageCount, {}, options);
        });
        row->addWidget(more);
        body->addLayout(row);
    }

    // Management.
    column->addWidget(_sectionCard(QStringLiteral("مدیریت"), &body));
    // The pages behind these tiles are created at the tap, so each visit gets a fresh one, which
    // _openPage then hands on or deletes.
    body->addWidget(
        _actionTile(QStringLiteral("سطح دسترسی"),
                    QStringLiteral("مدیریت دسترسی کاربران و بخش‌ها"),
                    [this] { _openPage(QStringLiteral("Access"), new Access(_db)); }));
    // Decided once, while the page is built: if the account's status changes later, this tile
    // neither appears nor goes until a new page is made. An account without a status is tested as
    // an empty text.
    if (isRestaurant(constants::user().status.value_or(QString()))) {
        body->addWidget(_actionTile(QStringLiteral("میزها"),
                                    QStringLiteral("تنظیم میزهای سفارش آنلاین"),
                                    [this] { _openPage(QStringLiteral("Tables"), new Tables); }));
    }
    body->addWidget(_actionTile(
        QStringLiteral("پیامک فاکتورها"), QStringLiteral("ویرایش قالب پیامک فاکتور"), [this] {
            _openPage(QStringLiteral("SmsTemplateSelectorPage"), new SmsTemplateSelectorPage(_db));
        }));

    // Printing.
    column->addWidget(_sectionCard(QStringLiteral("تنظیمات چاپ و چاپگر"), &body));
    {
        auto* title = new QLabel(QStringLiteral("اندازه کاغذ چاپگر"));
        title->setObjectName(QStringLiteral("settingsTitle"));
        body->addWidget(title);
        auto* line = new QLabel(QStringLiteral("تنظیم خودکار فونت و چیدمان بر اساس عرض چاپگر"));
        line->setObjectName(QStringLiteral("settingsMuted"));
        body->addWidget(line);
        _paperCombo = new QComboBox;
        for (const PaperSize& size : paperSizes()) {
            // "A4" inside a Persian label would otherwise split it in the pop-up.
            _paperCombo->addItem(biditext::rightToLeft(size.label), size.value);
        }
        // activated fires only for a choice made by the person, not for setCurrentIndex. That is
        // why the combo boxes need no _updating test, while the switches do.
        connect(_paperCombo, &QComboBox::activated, this,
                [this](int index) { choosePaperSize(_paperCombo->itemData(index).toString()); });
        body->addWidget(_paperCombo);
        // The first pass makes the main printer's row and the second pass the other one. The
        // handler captures its own box and flag by value, since both loop variables are gone by
        // the time it runs.
        for (bool second : {false, true}) {
            auto* row = new QHBoxLayout;
            auto* name =
                new QLabel(second ? QStringLiteral("چاپگر دوم") : QStringLiteral("چاپگر اول"));
            name->setObjectName(QStringLiteral("settingsTitle"));
            row->addWidget(name);
            auto* combo = new QComboBox;
            combo->setMinimumWidth(260);
            connect(combo, &QComboBox::activated, this, [this, combo, second](int index) {
                // The item's data is passed on, not its row: picking row 3 hands over printer 2,
                // and row 0 hands over -1, which clears the choice.
                choosePrinter(second, combo->itemData(index).toInt());
            });
            (second ? _secondCombo : _mainCombo) = combo;
            row->addStretch(1);
            row->addWidget(combo);
            body->addLayout(row);
        }
    }

    // Queue numbers.
    column->addWidget(
        _sectionCard(QStringLiteral("تنظیمات نوبت‌دهی فاکتورها"), &body));
    {
        auto* row = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(QStringLiteral("آخرین نوبت ثبت شده"));
        title->setObjectName(QStringLiteral("settingsTitle"));
        texts->addWidget(title);
        _turnLabel = new QLabel;
        _turnLabel->setObjectName(QStringLiteral("settingsMuted"));
        texts->addWidget(_turnLabel);
        row->addLayout(texts, 1);
        auto* reset = new QPushButton(QStringLiteral("ریست نوبت"));
        reset->setCursor(Qt::PointingHandCursor);
        connect(reset, &QPushButton::clicked, this, [this] { resetTurn(); });
        row->addWidget(reset, 0, Qt::AlignVCenter);
        body->addLayout(row);

        // The whole row opens the time picker, so the chip needs no click handler and only shows
        // the time in force.
        auto* timeRow = new TapRow([this] { changeResetTime(); });
        auto* timeLayout = new QHBoxLayout(timeRow);
        timeLayout->setContentsMargins(0, 6, 0, 6);
        auto* timeTexts = new QVBoxLayout;
        auto* timeTitle = new QLabel(QStringLiteral("ساعت ریست روزانه خودکار"));
        timeTitle->setObjectName(QStringLiteral("settingsTitle"));
        timeTexts->addWidget(timeTitle);
        auto* timeLine = new QLabel(QStringLiteral(
            "هر روز رأس این ساعت نوبت صفر شده و از ۱ شروع می‌شود"));
        timeLine->setObjectName(QStringLiteral("settingsMuted"));
        timeTexts->addWidget(timeLine);
        timeLayout->addLayout(timeTexts, 1);
        _resetTimeChip = new QLabel;
        _resetTimeChip->setObjectName(QStringLiteral("settingsChip"));
        timeLayout->addWidget(_resetTimeChip, 0, Qt::AlignVCenter);
        timeLayout->addWidget(settingsChevron());
        body->addWidget(timeRow);
    }

    // Behaviour switches.
    column->addWidget(_sectionCard(QStringLiteral("رفتار برنامه"), &body));
    // The longer text of each switch stays behind its question mark button and is shown by
    // _showInfo.
    body->addWidget(_switchTile(
        ReceiveNotifications, QStringLiteral("دریافت اعلان"),
        QStringLiteral(
            "با غیر فعال کردن این گزینه اعلان بخش سفارش میزها برای شما ارسال نخواهد شد.")));
    body->addWidget(_switchTile(
        SendSms, QStringLiteral("ارسال فاکتور با پیامک"),
        QStringLiteral(
            "با غیر فعال کردن این گزینه صورت وضعیت فاکتور مشتری‌های شما به صورت پیام کوتاه ارسال نخواهد شد.")));
    body->addWidget(_switchTile(
        PrintInvoices, QStringLiteral("چاپ فاکتورها"),
        QStringLiteral("با غیر فعال کردن این گزینه فاکتور مشتری در بخش ثبت فروش چاپ نخواهد شد.")));
    body->addWidget(_switchTile(
        ApplyOldPrices, QStringLiteral("اعمال قیمت‌های قدیمی"),
        QStringLiteral(
            "با فعال سازی این گزینه هنگام ثبت فاکتور، امکان اعمال قیمت قدیمی محصول نمایش داده می‌شود.")));

    // Account.
    column->addWidget(_sectionCard(QStringLiteral("حساب و امنیت"), &body));
    // Opens the confirming sheet rather than signing out at once; the sign-out starts from the
    // button there.
    body->addWidget(_actionTile(
        QStringLiteral("خروج از حساب کاربری"), QString(), [this] { _showLogoutSheet(); }, true));
    body->addWidget(_actionTile(
        QStringLiteral("حذف همه نشست‌های فعال"), QString(),
        [this] {
            BottomSheetOptions options;
            options.height = window()->height() * 0.3;
            customModalBottomSheet(this, new DeleteSession(_db), {}, options);
        },
        true));

    // About.
    column->addWidget(_sectionCard(QStringLiteral("درباره برنامه"), &body));
    body->addWidget(_versionRow(QStringLiteral("شماره نسخه"), appVersion()));
    // Read once, here. With no device text the row is left out, so the card does not show a label
    // with nothing beside it.
    const QString device = deviceRow();
    if (!device.isEmpty()) {
        body->addWidget(_versionRow(QStringLiteral("شماره دستگاه"), device));
    }
    // Takes up the spare height when the window is taller than the cards, which keeps them
    // together at the top instead of spread apart.
    column->addStretch(1);

    // Gives both boxes their "not chosen" item, so neither is empty while the list of printers is
    // still being fetched.
    _fillPrinterCombo(_mainCombo, -1);
    _fillPrinterCombo(_secondCombo, -1);
}
