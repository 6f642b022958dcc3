/*
 * Sells SMS credit in three steps within one widget: choose a pack or a count, pay in the browser,
 * then confirm that the balance grew. The constructor builds the pages and asks the server for the
 * balance. selectPack and the count field update the price through _calculatePrice; pay checks the
 * count, opens the payment address and moves to step 2; verifyPayment reads the balance again and
 * moves to step 3 if it is higher. These methods change the state fields and then call _refresh,
 * which brings the widgets in line with them.
 */
#include "screens/setting/increase_message_count.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "theme/app_theme.h"
#include "util/json_number.h"
#include "util/money_text.h"
#include "components/number_entry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// Id of the entry whose count the user types. The table and the comparisons below share it, so
// they cannot drift apart.
const QString kCustom = QStringLiteral("custom");

// The cast to double loses nothing: whole numbers are exact up to 2^53, far above the prices
// reached here.
QString tomans(qint64 amount) {
    return moneytext::toman(double(amount));
}

}  // namespace

// The order matters: _build makes one card per entry and _refresh pairs card i with entry i. The
// fixed packs cost the same per message as a custom count, for example 500 × 150 = 75000, so a
// change to kPricePerMessage calls for new prices here too.
const QList<IncreaseMessageCount::Pack>& IncreaseMessageCount::packs() {
    static const QList<Pack> table = {
        {QStringLiteral("pack_200"), QStringLiteral("پکیج پایه"), 200, 30000,
         QStringLiteral("مناسب برای فروشگاه‌های نوپا")},
        {QStringLiteral("pack_500"), QStringLiteral("پکیج تجاری"), 500, 75000,
         QStringLiteral("مناسب برای کسب‌وکارهای متوسط")},
        {QStringLiteral("pack_1000"), QStringLiteral("پکیج حرفه‌ای"), 1000, 150000,
         QStringLiteral("مناسب برای فروشگاه‌های پرمخاطب")},
        {kCustom, QStringLiteral("تعداد دلخواه"), 0, 0,
         QStringLiteral("تعیین تعداد پیامک به صورت دلخواه")},
    };
    return table;
}

// The base has to end in a slash, since none is added. The first character of userName is dropped:
// "0123" with a count of 500 gives the base followed by apis/ajax/payment/123/500.
QString IncreaseMessageCount::paymentAddress(const QString& base, const QString& userName,
                                             int count) {
    return base + QStringLiteral("apis/ajax/payment/") + userName.mid(1) + QLatin1Char('/') +
           QString::number(count);
}

IncreaseMessageCount::Ports IncreaseMessageCount::defaultPorts() {
    Ports ports;
    ports.post = [](const QString& path, const FormFields& fields, QObject* context,
                    HttpClient::Completion done) {
        HttpClient::instance().postForm(path, fields, context, std::move(done));
    };
    ports.urlLauncher = []() -> UrlLauncher& {
        // Static, because the lambda returns a reference that must stay valid after it ends. The
        // registered launcher is looked up on each call, so one registered later is still picked
        // up.
        static DesktopUrlLauncher fallback;
        auto* launcher = PlatformServices::instance().get<UrlLauncher>(
            QString::fromLatin1(platform_service_names::urlLauncher));
        return launcher ? *launcher : static_cast<UrlLauncher&>(fallback);
    };
    ports.baseAddress = [] { return constants::siteAPI(); };
    return ports;
}

IncreaseMessageCount::IncreaseMessageCount(QWidget* parent)
    : IncreaseMessageCount(defaultPorts(), parent) {}

// The widgets are built before the balance is requested, because a replaced post port may answer
// at once and the completion then updates the labels.
IncreaseMessageCount::IncreaseMessageCount(Ports ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("IncreaseMessageCount"));
    setLayoutDirection(Qt::RightToLeft);
    _build();
    _fetchCurrentBalance();
}

QString IncreaseMessageCount::priceText() const {
    return tomans(_price);
}

// Calls then after a failed answer as well as a good one, once the balance, the labels and the
// signal are done. A callback therefore has to judge the outcome from the state, as verifyPayment
// does by comparing balances.
void IncreaseMessageCount::_fetchCurrentBalance(std::function<void()> then) {
    const userModel& user = constants::user();
    _ports.post(QStringLiteral("apis/init"),
                {{QStringLiteral("code"), user.userCode},
                 {QStringLiteral("phone"), user.userName},
                 {QStringLiteral("sync_type"), QStringLiteral("summary")}},
                this, [this, then](const HttpAnswer& answer) {
                    const QJsonValue check = answer.json.value(QStringLiteral("check"));
                    const QJsonValue count = answer.json.value(QStringLiteral("smsCount"));
                    // A missing or null smsCount counts as 0 messages. A value that is present but
                    // cannot be read leaves this empty and is handled like a failed request.
                    const std::optional<qint64> value = count.isUndefined() || count.isNull()
                                                            ? std::optional<qint64>(0)
                                                            : jsonnum::readInt(count);
                    if (!answer.ok || !value) {
                        _loading = false;  // a failed or unreadable answer
                    } else if (check.isBool() && check.toBool()) {
                        // The one place where the balance changes, so a failed or refused answer
                        // keeps the last known value.
                        _balance = *value;
                        _loading = false;
                    }
                    _refresh();
                    emit balanceRead();
                    if (then) {
                        then();
                    }
                });
}

// Derives the price from the selection. For the custom entry, text that is not a number, including
// an empty field, gives a count and price of 0; typing 250 gives 250 × 150 = 37500.
void IncreaseMessageCount::_calculatePrice() {
    if (_selected == kCustom) {
        bool ok = false;
        const int typed = _customField->text().toInt(&ok);
        _customCount = ok ? typed : 0;
        _price = qint64(_customCount) * kPricePerMessage;
    } else {
        for (const Pack& pack : packs()) {
            if (pack.id == _selected) {
                _price = pack.price;
            }
        }
    }
    _refresh();
}

// The id has to be one from packs(), because an unknown one matches no entry and would leave the
// previous price standing.
void IncreaseMessageCount::selectPack(const QString& id) {
    _selected = id;
    _calculatePrice();
}

void IncreaseMessageCount::pay() {
    // The refusal check matters only for the custom entry; a leftover entry in the hidden field
    // must not block the purchase of a fixed pack.
    if (_selected == kCustom && NumberEntry::anyRefused(this)) {
        return;
    }
    int count = _customCount;
    if (_selected != kCustom) {
        for (const Pack& pack : packs()) {
            if (pack.id == _selected) {
                count = pack.count;
            }
        }
    }
    // With the packs starting at 200, only a custom count can fail here: 99 is turned down, 100
    // goes through. The message spells out the number, so it has to change together with
    // kMinimumCount.
    if (count < kMinimumCount) {
        showError(this,
                  QStringLiteral(
                      "حداقل تعداد برای خرید ۱۰۰ پیامک می‌باشد."),
                  4);
        return;
    }
    // Opening the page fills in the waiting text that step 2 shows. The step advances even if no
    // browser opened, since the user can pay through the copied address and then verify.
    _openPayment(paymentAddress(_ports.baseAddress(), constants::user().userName, count));
    _step = 2;
    _refresh();
}

// launch is tried only if canLaunch agrees, and a failure of either leads to the clipboard.
void IncreaseMessageCount::_openPayment(const QString& address) {
    const QUrl url(address);
    UrlLauncher& launcher = _ports.urlLauncher();
    if (launcher.canLaunch(url) && launcher.launch(url)) {
        _waitingText->setText(QStringLiteral(
            "صفحه پرداخت امن در مرورگر باز شد. لطفا پس از تکمیل فرآیند پرداخت بر روی دکمه زیر کلیک نمایید تا حساب شما شارژ شود."));
        return;
    }
    // No browser to hand it to: the user can still pay by pasting the address.
    QGuiApplication::clipboard()->setText(address);
    _waitingText->setText(QStringLiteral("مرورگر باز نشد؛ نشانی صفحه پرداخت کپی شد:\n") + address +
                          QStringLiteral("\nپس از پرداخت بر روی دکمه زیر کلیک نمایید."));
    showError(this, QStringLiteral("مرورگر باز نشد؛ نشانی صفحه پرداخت کپی شد"), 4);
}

void IncreaseMessageCount::backToSelection() {
    _step = 1;
    _refresh();
}

// Takes a higher balance as the proof of payment. With 40 messages before and 240 after, _added
// becomes 200 and step 3 opens; an equal or lower balance, or a failed request, stays on step 2
// with a message.
void IncreaseMessageCount::verifyPayment() {
    if (_checking) {
        return;
    }
    _checking = true;
    _refresh();
    // Saved before the request, because _fetchCurrentBalance overwrites _balance before it calls
    // back.
    const qint64 before = _balance;
    _fetchCurrentBalance([this, before] {
        _checking = false;
        if (_balance > before) {
            _added = _balance - before;
            _step = 3;
        } else {
            showError(
                this,
                QStringLiteral(
                    "اعتبار شما هنوز تغییر نکرده است. در صورت پرداخت موفق، دقایقی دیگر مجدداً بررسی کنید."),
                4);
        }
        // Needed although the fetch has already refreshed: that happened while _checking was still
        // true, so the button would stay disabled and the new step would not show.
        _refresh();
    });
}

// Redraws everything from the state fields. The guard covers only the time before _steps exists;
// the other widgets are used unchecked, so nothing may call this halfway through _build.
void IncreaseMessageCount::_refresh() {
    if (!_steps) {
        return;
    }
    _steps->setCurrentIndex(_step - 1);
    _bottomBar->setVisible(_step == 1);
    _balanceLabel->setText(_loading ? QStringLiteral("...")
                                    : QString::number(_balance) + QStringLiteral(" پیامک"));
    // A checkable button toggles itself on a click, so a second click on the chosen card would
    // uncheck it. Setting each card from _selected undoes that, and setChecked does not emit
    // clicked, so there is no loop.
    for (int i = 0; i < _packCards.size(); ++i) {
        _packCards[i]->setChecked(packs()[i].id == _selected);
    }
    _customBox->setVisible(_selected == kCustom);
    _priceLabel->setText(priceText());
    _verifyButton->setEnabled(!_checking);
    _verifyButton->setText(_checking ? QStringLiteral("در حال بررسی وضعیت...")
                                     : QStringLiteral("بروزرسانی و تأیید پرداخت"));
    _addedLabel->setText(QStringLiteral("+") + QString::number(_added) + QStringLiteral(" پیامک"));
    _newBalanceLabel->setText(QString::number(_balance) + QStringLiteral(" پیامک"));
}

// Creates the pages in step order, because _refresh shows page _step - 1, and keeps pointers to
// the widgets that _refresh or _openPayment change later.
void IncreaseMessageCount::_build() {
    const ThemeColors& c = AppTheme::current().colors;
    setStyleSheet(QStringLiteral("#smsPack { text-align: right; padding: 12px; border-radius: 12px;"
                                 " border: 1px solid %1; background: %2; color: %3; }"
                                 "#smsPack:checked { border: 2px solid %4; }")
                      .arg(c.divider.name(), c.surface.name(), c.title.name(), c.primary.name()));
    auto* outer = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("افزایش اعتبار پیامکی"));
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    outer->addWidget(title);

    _steps = new QStackedWidget;
    outer->addWidget(_steps, 1);

    // Step 1: selection.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* selection = new QWidget;
    auto* column = new QVBoxLayout(selection);
    auto* balanceTitle = new QLabel(QStringLiteral("موجودی اعتبار پیامکی شما"));
    column->addWidget(balanceTitle);
    _balanceLabel = new QLabel;
    _balanceLabel->setFont(bold);
    column->addWidget(_balanceLabel);
    auto* heading = new QLabel(QStringLiteral("انتخاب پکیج شارژ"));
    heading->setFont(bold);
    column->addWidget(heading);
    for (const Pack& pack : packs()) {
        QString text = pack.title + QStringLiteral("\n") + pack.description;
        // The custom entry has a count of 0, so its card shows no count or price line.
        if (pack.count > 0) {
            text += QStringLiteral("\n") + QString::number(pack.count) +
                    QStringLiteral(" پیامک — ") + tomans(pack.price);
        }
        auto* card = new QPushButton(text);
        // The style sheet above selects cards by this object name; without it they lose their
        // border and the mark of the checked state.
        card->setObjectName(QStringLiteral("smsPack"));
        card->setCheckable(true);
        card->setCursor(Qt::PointingHandCursor);
        const QString id = pack.id;
        connect(card, &QPushButton::clicked, this, [this, id] { selectPack(id); });
        _packCards << card;
        column->addWidget(card);
    }
    _customBox = new QWidget;
    auto* customLayout = new QVBoxLayout(_customBox);
    customLayout->addWidget(new QLabel(QStringLiteral("تعداد پیامک دلخواه خود را وارد کنید:")));
    _customField = new QLineEdit;
    _customField->setPlaceholderText(QStringLiteral("مثال: ۵۰۰"));
    // At the bound of 9,999,999 messages the price is 1,499,999,850.
    NumberEntry::attach(_customField, numberentry::wholeUpTo(9'999'999));
    connect(_customField, &QLineEdit::textChanged, this, [this] { _calculatePrice(); });
    customLayout->addWidget(_customField);
    // The rate of 150 is written out in this text, so it has to follow kPricePerMessage by hand.
    customLayout->addWidget(
        new QLabel(QStringLiteral("هر پیامک معادل ۱۵۰ تومان محاسبه خواهد شد.")));
    column->addWidget(_customBox);
    column->addStretch(1);
    scroll->setWidget(selection);
    _steps->addWidget(scroll);

    // Step 2: waiting for the payment.
    auto* waiting = new QWidget;
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addStretch(1);
    auto* waitingTitle = new QLabel(QStringLiteral("در انتظار تکمیل پرداخت..."));
    waitingTitle->setFont(bold);
    waitingTitle->setAlignment(Qt::AlignCenter);
    waitingLayout->addWidget(waitingTitle);
    _waitingText = new QLabel;
    _waitingText->setWordWrap(true);
    _waitingText->setAlignment(Qt::AlignCenter);
    // Lets the user select the payment address by mouse when it is shown here because no browser
    // opened.
    _waitingText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    waitingLayout->addWidget(_waitingText);
    _verifyButton = new QPushButton;
    connect(_verifyButton, &QPushButton::clicked, this, [this] { verifyPayment(); });
    waitingLayout->addWidget(_verifyButton);
    auto* back = new QPushButton(QStringLiteral("بازگشت و انتخاب مجدد پکیج"));
    back->setFlat(true);
    connect(back, &QPushButton::clicked, this, [this] { backToSelection(); });
    waitingLayout->addWidget(back);
    waitingLayout->addStretch(1);
    _steps->addWidget(waiting);

    // Step 3: success.
    auto* success = new QWidget;
    auto* successLayout = new QVBoxLayout(success);
    successLayout->addStretch(1);
    auto* done = new QLabel(QStringLiteral("✓\nپرداخت با موفقیت انجام شد!"));
    done->setFont(bold);
    done->setAlignment(Qt::AlignCenter);
    successLayout->addWidget(done);
    auto* charged = new QLabel(QStringLiteral("حساب کاربری شما با موفقیت شارژ شد."));
    charged->setAlignment(Qt::AlignCenter);
    successLayout->addWidget(charged);
    auto* addedRow = new QHBoxLayout;
    addedRow->addWidget(new QLabel(QStringLiteral("مقدار شارژ شده:")));
    _addedLabel = new QLabel;
    _addedLabel->setStyleSheet(QStringLiteral("color: %1;").arg(c.success.name()));
    addedRow->addWidget(_addedLabel);
    successLayout->addLayout(addedRow);
    auto* balanceRow = new QHBoxLayout;
    balanceRow->addWidget(new QLabel(QStringLiteral("موجودی جدید حساب:")));
    _newBalanceLabel = new QLabel;
    balanceRow->addWidget(_newBalanceLabel);
    successLayout->addLayout(balanceRow);
    auto* close = new QPushButton(QStringLiteral("بستن و بازگشت"));
    connect(close, &QPushButton::clicked, this,
            [this] { CustomModalBottomSheet::closeEnclosing(this); });
    successLayout->addWidget(close);
    successLayout->addStretch(1);
    _steps->addWidget(success);

    // Bottom bar of the selection.
    _bottomBar = new QWidget;
    auto* bar = new QHBoxLayout(_bottomBar);
    auto* priceColumn = new QVBoxLayout;
    priceColumn->addWidget(new QLabel(QStringLiteral("مبلغ نهایی قابل پرداخت:")));
    _priceLabel = new QLabel;
    _priceLabel->setFont(bold);
    priceColumn->addWidget(_priceLabel);
    bar->addLayout(priceColumn, 1);
    auto* payButton = new QPushButton(QStringLiteral("پرداخت و شارژ"));
    payButton->setMinimumHeight(40);
    payButton->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px;"
                                            " padding: 0 18px;")
                                 .arg(c.primary.name(), c.onPrimary.name()));
    connect(payButton, &QPushButton::clicked, this, [this] { pay(); });
    bar->addWidget(payButton);
    outer->addWidget(_bottomBar);
    // Fills the labels created empty above and hides the custom box, so the first view shows the
    // default pack's price and "..." for the balance.
    _refresh();
}
