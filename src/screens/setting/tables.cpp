/*
 * Registers table numbers with the server and shows, for a typed or picked number, a QR code of
 * that table's link, which can be copied or saved as a PDF. The constructor builds the widgets and
 * then asks for the numbers already registered. The server's answers, typing and picking change
 * members and then call _refresh, which redraws the page from them. _table, _token and _chosen
 * describe the code on show and have to change together. Posts, the printing service, the base
 * address and the documents folder are reached through Ports, so they can be replaced.
 */
#include "screens/setting/tables.h"

#include "components/help_icon_widget.h"
#include "components/show_message.h"
#include "constants.h"
#include "db/db.h"
#include "platform/documents_folder.h"
#include "platform/print_service.h"
#include "screens/auth/busy_indicator.h"
#include "screens/components/page_back_button.h"
#include "screens/components/qr_modal_widget.h"
#include "theme/app_theme.h"
#include "util/qr_code.h"
#include "components/number_entry.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kConnectionError = QStringLiteral("خطا در ارتباط با سرور");

// Read from the current user at each call; both requests of this page start with these two fields.
FormFields credentials() {
    const userModel& user = constants::user();
    return {{QStringLiteral("code"), user.userCode}, {QStringLiteral("phone"), user.userName}};
}

// An account without an id gives an empty string, which leaves its place empty in both the token
// and the link.
QString accountId() {
    const std::optional<qint64> id = constants::user().id;
    return id ? QString::number(*id) : QString();
}

}  // namespace

// Joins 30 pieces: 28 random characters, with the table number as the ninth piece and the account
// id as the seventeenth. For table "12" and account "345" that is 8 random characters, "12", 7
// random, "345" and 13 random, 33 characters in all. The length therefore varies with the two
// values.
QString Tables::generateRandomString(const QString& tableNumber, const QString& accountId) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    // The operating system's generator needs no seed here.
    QRandomGenerator* random = QRandomGenerator::system();
    QString token;
    for (int piece = 0; piece < 30; ++piece) {
        if (piece == 8) {
            token += tableNumber;
        } else if (piece == 16) {
            token += accountId;
        } else {
            // bounded leaves out its upper limit, so the index runs from 0 to 61 for the 62
            // characters.
            token += alphabet.at(int(random->bounded(quint32(alphabet.size()))));
        }
    }
    return token;
}

QColor Tables::codeColour() {
    return QColor(0x00, 0x80, 0x80);  // teal
}

Tables::Ports Tables::defaultPorts() {
    // Each function looks up its service when it is called, so making the ports does not touch any
    // of them yet.
    Ports ports;
    ports.post = [](const QString& path, const FormFields& fields, QObject* context,
                    HttpClient::Completion done) {
        HttpClient::instance().postForm(path, fields, context, std::move(done));
    };
    ports.printService = []() -> PrintService& { return PrintService::instance(); };
    ports.baseAddress = [] { return constants::siteAPI(); };
    ports.documentsFolder = [] { return DocumentsFolder::path(); };
    return ports;
}

Tables::Tables(QWidget* parent) : Tables(defaultPorts(), parent) {}

Tables::Tables(Ports ports, QWidget* parent) : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("Tables"));
    setLayoutDirection(Qt::RightToLeft);
    // The widgets come first, because the handler of the answer to getData ends in _refresh, which
    // uses them.
    _build();
    getData();
}

// The base address is joined without a separator, so it has to end in a slash. After the fixed
// path come the table number, the token and the account id, each set apart by a slash.
QString Tables::tableLink() const {
    return _ports.baseAddress() + QStringLiteral("apis/stores/table/") + _table + QLatin1Char('/') +
           _token + QLatin1Char('/') + accountId();
}

// Encodes the link anew at each call. The picture on screen, the copied link and the PDF agree
// because all three read the same _table and _token.
QImage Tables::codeImage(int side) const {
    return qrcode::render(qrcode::encode(tableLink()), side, codeColour());
}

// Returns true when the answer was refused and the user has been told; the caller may use the
// answer's data only after false. Both flags must be real JSON booleans: a missing one, or a 1 in
// place of true, counts as a connection error.
bool Tables::_handleRefusal(const HttpAnswer& answer, const QString& serverError) {
    const QJsonValue check = answer.json.value(QStringLiteral("check"));
    const QJsonValue logout = answer.json.value(QStringLiteral("logout"));
    if (!answer.ok || !check.isBool() || !logout.isBool()) {
        showError(this, kConnectionError, 3);
        return true;
    }
    // Only check true together with logout false is accepted; the other three combinations show
    // the server's message.
    if (check.toBool() && !logout.toBool()) {
        return false;
    }
    showError(this, serverError + answer.json.value(QStringLiteral("message")).toString(), 5);
    return true;
}

void Tables::getData() {
    _ports.post(
        QStringLiteral("apis/get-store-table"), credentials(), this,
        [this](const HttpAnswer& answer) {
            // Cleared before the answer is judged, so a refused request still opens the page, with
            // no chips, and new numbers can be entered.
            _loading = false;
            if (!_handleRefusal(
                    answer,
                    QStringLiteral("خطای سرور رخ داد. لطفا با پشتیبان سولوانتا تماس بگیرید. "))) {
                const QJsonArray all = answer.json.value(QStringLiteral("allTable")).toArray();
                for (const QJsonValue& item : all) {
                    _registered << item.toObject().value(QStringLiteral("code")).toString();
                }
            }
            _refresh();
        });
}

// Runs at each change of the field's text, so typing "12" makes one token for "1" and another for
// "12". An empty field puts both values back to "0" and hides the code.
void Tables::_typed(const QString& text) {
    if (text.isEmpty()) {
        _table = QStringLiteral("0");
        _token = QStringLiteral("0");
        _chosen = false;
    } else {
        _token = generateRandomString(text, accountId());
        _table = text;
        _chosen = true;
    }
    _refresh();
}

void Tables::pickTable(const QString& number) {
    // Without the blocker, setText would fire textChanged and run _typed, which would draw a token
    // and refresh the page once more than needed.
    const QSignalBlocker quiet(_field);
    _field->setText(number);
    // A registered table takes the field: what was refused for a new one holds nothing.
    NumberEntry::release(_field);
    _token = generateRandomString(number, accountId());
    _table = number;
    _chosen = true;
    _refresh();
}

// Tells whether the number field holds back a refused entry, and if so shows its message again.
// Saving, copying and the PDF each ask this first and stop on true.
bool Tables::_numberHeld() {
    if (!_numberHold) {
        return false;
    }
    NumberEntry::say(_field, *_numberHold);
    return true;
}

void Tables::save() {
    if (_numberHeld()) {
        return;
    }
    const QString text = _field->text();
    if (text.isEmpty() || _registered.contains(text)) {
        showError(this, QStringLiteral("شماره میز ") + text + QStringLiteral(" قبلا ثبت شده است"),
                  4);
        return;
    }
    // A second call while the request is under way is dropped, so one number is not posted twice.
    if (_saving) {
        return;
    }
    // Set before _refresh, which then puts the busy indicator in place of the save button.
    _saving = true;
    _refresh();
    FormFields fields = credentials();
    fields.append({QStringLiteral("tableNumber"), text});
    _ports.post(QStringLiteral("apis/add-store-table-d"), fields, this,
                [this, text](const HttpAnswer& answer) {
                    _saving = false;
                    if (!_handleRefusal(answer, QStringLiteral("خطای سرور رخ داد. "))) {
                        // Put at the front, so the newest table is the first chip.
                        _registered.prepend(text);
                        _field->clear();  // also hides the code
                        showSuccess(this, QStringLiteral("میز با موفقیت ثبت شد"), 2);
                    }
                    // Needed after a refusal too, where nothing else would bring the save button
                    // back.
                    _refresh();
                });
}

void Tables::copyLink() {
    // The link and the code file are of the table shown: a held number is not one typed.
    if (_numberHeld()) {
        return;
    }
    QGuiApplication::clipboard()->setText(tableLink());
    showSuccess(this, QStringLiteral("لینک میز کپی شد"), 2);
}

void Tables::generatePDF() {
    if (_numberHeld()) {
        return;
    }
    // A fixed side of 180, so the printed code does not depend on the window's width as the one on
    // screen does.
    const QImage image = codeImage(180);
    const QString folder = _ports.documentsFolder();
    // With no documents folder the file goes to the home folder. The name holds only the table
    // number, so table 12 gives table_qr_code_12.pdf each time.
    const QString path =
        QDir(folder.isEmpty() ? QDir::homePath() : folder)
            .filePath(QStringLiteral("table_qr_code_") + _table + QStringLiteral(".pdf"));
    // The image is tested first, so nothing is sent to the printing service without one. On
    // failure _savedPdf and the path label keep what they had.
    if (image.isNull() ||
        !_ports.printService().savePdf(QRModalWidget::pageDocument(image), path)) {
        showError(this, QStringLiteral("چاپ بارکد با خطا همراه شد"), 3);
        return;
    }
    // On a desktop the saved file stands in for sharing: say where it is.
    _savedPdf = path;
    _pdfPath->setText(QStringLiteral("فایل PDF ذخیره شد: ") + QDir::toNativeSeparators(path));
    _pdfPath->show();
    showSuccess(this, QStringLiteral("فایل PDF بارکد ذخیره شد"), 3);
}

void Tables::_refresh() {
    _body->setCurrentIndex(_loading ? 0 : 1);
    while (QLayoutItem* item = _chipsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The chips are built anew from _registered at each refresh, so the mark on the chosen one
    // always follows _table.
    for (const QString& number : std::as_const(_registered)) {
        auto* chip = new QPushButton(QStringLiteral("میز ") + number);
        chip->setCheckable(true);
        chip->setChecked(number == _table);
        if (number == _table) {
            chip->setStyleSheet(QStringLiteral("border: 2px solid %1;")
                                    .arg(AppTheme::current().colors.success.name()));
        }
        chip->setCursor(Qt::PointingHandCursor);
        connect(chip, &QPushButton::clicked, this, [this, number] { pickTable(number); });
        _chipsLayout->addWidget(chip);
    }
    _chipsLayout->addStretch(1);
    _chipsLabel->setVisible(!_registered.isEmpty());
    _chips->setVisible(!_registered.isEmpty());
    _qrCard->setVisible(_chosen);
    if (_chosen) {
        _qrTitle->setText(QStringLiteral("میز شماره ") + _table);
        // 55 percent of the window's width, at most 200 and, by the max below, at least 100: a
        // width of 320 gives 176, 400 gives 200 and 160 gives 100.
        const int side = std::min(200, int(window()->width() * 0.55));
        _qrImage->setPixmap(QPixmap::fromImage(codeImage(std::max(side, 100))));
    }
    // Index 0 is the waiting text, 1 the save button and 2 the busy indicator. No chosen table
    // comes first, so emptying the field during a save shows the waiting text.
    _bottom->setCurrentIndex(!_chosen ? 0 : (_saving ? 2 : 1));
}

void Tables::_build() {
    const ThemeColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("#Tables { background: %1; }"
                                 "#tablesCard { background: %2; border-radius: 14px; }")
                      .arg(c.pageBackground.name(), c.surface.name()));
    auto* outer = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("مدیریت میزها"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    bar->addWidget(title);
    bar->addWidget(
        new HelpIconWidget(_ports.baseAddress() + QStringLiteral("media/help/tables.mp4"),
                           QStringLiteral("مدیریت میزها")));
    bar->addStretch(1);
    bar->addWidget(new PageBackButton(this, this));
    outer->addLayout(bar);

    // The busy indicator is added first and the content second; _refresh picks them by the indexes
    // 0 and 1.
    _body = new QStackedWidget;
    auto* busy = new BusyIndicator(32);
    busy->setColor(c.primary);
    _body->addWidget(busy);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    // Sharing the page's object name lets the "#Tables" background rule apply to the scrolled
    // content as well.
    content->setObjectName(QStringLiteral("Tables"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 8, 24, 8);

    auto* input = new QWidget;
    input->setObjectName(QStringLiteral("tablesCard"));
    input->setAttribute(Qt::WA_StyledBackground);
    auto* inputLayout = new QVBoxLayout(input);
    auto* inputTitle = new QLabel(QStringLiteral("ایجاد یا انتخاب میز"));
    inputTitle->setFont(bold);
    inputLayout->addWidget(inputTitle);
    _field = new QLineEdit;
    _field->setPlaceholderText(QStringLiteral("شماره میز جدید را وارد کنید..."));
    // A table number: a few digits, never a 21-digit paste.
    NumberEntry* entry = NumberEntry::attach(_field, numberentry::wholeUpTo(9999, 1));
    // Keeps the latest message, or no value once the hold is over; _numberHeld reads it when the
    // user acts.
    connect(entry, &NumberEntry::holdChanged, this,
            [this](const std::optional<QString>& message) { _numberHold = message; });
    // textChanged also fires for changes made by code. save relies on that when it clears the
    // field, and pickTable blocks it.
    connect(_field, &QLineEdit::textChanged, this, [this](const QString& text) { _typed(text); });
    inputLayout->addWidget(_field);
    _chipsLabel = new QLabel(QStringLiteral("میزهای ثبت شده (برای مشاهده بارکد انتخاب کنید):"));
    inputLayout->addWidget(_chipsLabel);
    auto* chipsArea = new QScrollArea;
    chipsArea->setWidgetResizable(true);
    chipsArea->setFrameShape(QFrame::NoFrame);
    chipsArea->setFixedHeight(72);
    chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _chips = new QWidget;
    _chipsLayout = new QHBoxLayout(_chips);
    chipsArea->setWidget(_chips);
    inputLayout->addWidget(chipsArea);
    column->addWidget(input);

    _qrCard = new QWidget;
    _qrCard->setObjectName(QStringLiteral("tablesCard"));
    _qrCard->setAttribute(Qt::WA_StyledBackground);
    auto* qrLayout = new QVBoxLayout(_qrCard);
    qrLayout->addWidget(new QLabel(QStringLiteral("بارکد اختصاصی")));
    auto* qrHead = new QHBoxLayout;
    _qrTitle = new QLabel;
    _qrTitle->setFont(bold);
    qrHead->addWidget(_qrTitle, 1);
    auto* copy = new QPushButton(QStringLiteral("کپی لینک"));
    connect(copy, &QPushButton::clicked, this, [this] { copyLink(); });
    qrHead->addWidget(copy, 0, Qt::AlignVCenter);
    auto* print = new QPushButton(QStringLiteral("PDF"));
    connect(print, &QPushButton::clicked, this, [this] { generatePDF(); });
    qrHead->addWidget(print, 0, Qt::AlignVCenter);
    qrLayout->addLayout(qrHead);
    _qrImage = new QLabel;
    _qrImage->setAlignment(Qt::AlignCenter);
    qrLayout->addWidget(_qrImage);
    auto* note = new QLabel(QStringLiteral(
        "این بارکد را چاپ کرده و روی میز قرار دهید. مشتریان با اسکن آن، وارد منوی اختصاصی این میز شده و مستقیماً سفارش خود را ثبت می‌کنند."));
    note->setWordWrap(true);
    qrLayout->addWidget(note);
    _pdfPath = new QLabel;
    _pdfPath->setWordWrap(true);
    // Lets the user select the path with the mouse and copy it.
    _pdfPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Hidden until generatePDF has saved a first file.
    _pdfPath->hide();
    qrLayout->addWidget(_pdfPath);
    column->addWidget(_qrCard);
    column->addStretch(1);
    scroll->setWidget(content);
    _body->addWidget(scroll);
    outer->addWidget(_body, 1);

    // The pages are added in the order _refresh counts on: waiting text, save button, busy
    // indicator.
    _bottom = new QStackedWidget;
    auto* waiting = new QLabel(QStringLiteral("در انتظار ورود شماره میز..."));
    waiting->setAlignment(Qt::AlignCenter);
    _bottom->addWidget(waiting);
    _saveButton = new QPushButton(QStringLiteral("ذخیره بارکد میز"));
    _saveButton->setMinimumHeight(44);
    _saveButton->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;")
                                   .arg(c.primary.name(), c.onPrimary.name()));
    connect(_saveButton, &QPushButton::clicked, this, [this] { save(); });
    _bottom->addWidget(_saveButton);
    auto* saving = new BusyIndicator;
    saving->setColor(c.primary);
    _bottom->addWidget(saving);
    _bottom->setFixedHeight(48);
    outer->addWidget(_bottom);
    // Comes last because _refresh uses both stacks, the chip row and the code card without
    // checking for null.
    _refresh();
}
