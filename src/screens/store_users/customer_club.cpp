/*
 * Runs a customer lottery on one screen, from the typed conditions to the prizes the server
 * confirms. A draw goes from startLottery to a worker, comes back through _finishDraw and is shown
 * by _showWinners, which also gives each winner a prize field. finalizePrizes reads those fields,
 * resolves phones to customer ids and sends the list over the bus; _onApproval clears the screen
 * when the same list comes back. _winners holds the drawn people and their fields, while
 * _sentDetails remembers what was sent. The _drawing and _finalizing flags keep either step from
 * being started twice, and each is set through the method that also turns its button busy.
 */
#include "screens/store_users/customer_club.h"

#include "bus/bus_events.h"
#include "components/choice_dialog.h"
#include "components/jalali_date_picker.h"
#include "components/jalali_date_range_picker.h"
#include "components/show_message.h"
#include "components/thousands_separator_input_formatter.h"
#include "db/db.h"
#include "db/db_record_helpers.h"
#include "platform/clock.h"
#include "platform/random_source.h"
#include "screens/components/page_back_button.h"
#include "screens/store_users/customer_parts.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/date_text.h"
#include "util/money.h"
#include "util/money_text.h"
#include "util/ordered_json.h"
#include "util/digits.h"
#include "util/worker_result.h"
#include "components/number_entry.h"
#include "db/account_store.h"
#include "db/customer_store.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Gold, silver and bronze for the first three ranks, violet for the rest.
QString rankColour(int rank) {
    // Ranks count from one, so a caller with a list index has to pass index + 1; a zero would fall
    // through to violet.
    switch (rank) {
        case 1:
            return QStringLiteral("#D4A017");
        case 2:
            return QStringLiteral("#9EA3A8");
        case 3:
            return QStringLiteral("#B0703A");
        default:
            return QStringLiteral("#8B5CF6");
    }
}

// Shared by the minimum amount and the prize fields. Their text may hold group commas, as in
// "500,000", so it has to go through cleanNumber before it is converted.
QLineEdit* digitsField(QWidget* parent) {
    auto* field = new QLineEdit(parent);
    NumberEntry::attach(field, numberentry::toman());
    return field;
}

}  // namespace

// The random source starts as the system one, which this screen does not own. It is wrapped in a
// shared_ptr with a deleter that does nothing, so the member can hold either that object or an
// owned one from setRandomSource, and releasing the pointer never deletes the system source.
CustomerClub::CustomerClub(DB& db, const InvoiceScreenServices& services, QWidget* parent)
    : QWidget(parent),
      _db(db),
      _services(services.resolved()),
      _random(std::shared_ptr<RandomSource>(&RandomSource::system(), [](RandomSource*) {})) {
    setObjectName(QStringLiteral("CustomerClub"));
    customerparts::styleScreen(this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget(scroll);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(12);

    auto* bar = new QHBoxLayout;
    auto* title =
        new QLabel(QStringLiteral("باشگاه مشتریان و قرعه‌کشی"), content);
    title->setObjectName(QStringLiteral("customerTitle"));
    bar->addWidget(title, 1);
    auto* help = new QToolButton(content);
    help->setObjectName(QStringLiteral("clubHelp"));
    help->setAutoRaise(true);
    help->setToolTip(QStringLiteral("راهنمای قرعه‌کشی"));
    // The icon is drawn in a fixed colour, so it has to be made anew from the theme's colours
    // instead of being set once.
    AppTheme::whenApplied(help, [help](const ThemeColors& c) {
        help->setIcon(
            materialIcon(QStringLiteral("help_outline"), IconStyle::Outlined, 24, c.appBarIcon));
    });
    connect(help, &QToolButton::clicked, this, &CustomerClub::_showLotteryInfoDialog);
    bar->addWidget(help);
    // Shown only when the profile hub pushed the club as a page of its own.
    bar->addWidget(new PageBackButton(this, content));
    column->addLayout(bar);

    QVBoxLayout* headerColumn = nullptr;
    QFrame* header = customerparts::card(content, &headerColumn);
    auto* headerTitle =
        new QLabel(QStringLiteral("قرعه‌کشی و اعطای جوایز"), header);
    headerTitle->setObjectName(QStringLiteral("customerTitle"));
    headerColumn->addWidget(headerTitle);
    auto* headerText =
        new QLabel(QStringLiteral("بر اساس تعداد خرید و مبالغ فاکتورهای مشتریان"), header);
    headerText->setObjectName(QStringLiteral("customerMuted"));
    headerColumn->addWidget(headerText);
    column->addWidget(header);

    QVBoxLayout* settings = nullptr;
    QFrame* settingsCard = customerparts::card(content, &settings);
    auto* settingsTitle =
        new QLabel(QStringLiteral("تنظیمات و شروط قرعه‌کشی"), settingsCard);
    settingsTitle->setObjectName(QStringLiteral("customerTitle"));
    settings->addWidget(settingsTitle);
    auto* range = new QHBoxLayout;
    _startBox = new QPushButton(QStringLiteral("از تاریخ..."), settingsCard);
    _startBox->setObjectName(QStringLiteral("clubStartDate"));
    _endBox = new QPushButton(QStringLiteral("تا تاریخ..."), settingsCard);
    _endBox->setObjectName(QStringLiteral("clubEndDate"));
    // Both boxes open the same range picker: the start and the end are always chosen together, and
    // setRange then fills both captions.
    for (QPushButton* box : {_startBox, _endBox}) {
        box->setProperty("variant", QStringLiteral("outlined"));
        box->setMinimumHeight(44);
        connect(box, &QPushButton::clicked, this, &CustomerClub::pickDateRange);
        range->addWidget(box, 1);
    }
    settings->addLayout(range);
    // captioned returns the field it was given, so the member is set in the same step. The name
    // set afterwards replaces none that captioned needs, because that one names only the caption
    // label.
    _minAmount = customerparts::captioned(settings, digitsField(settingsCard),
                                          QStringLiteral("حداقل مبلغ هر فاکتور (تومان)"), QString(),
                                          QStringLiteral("payments"));
    _minAmount->setObjectName(QStringLiteral("clubMinAmount"));
    _minAmount->setText(QStringLiteral("500,000"));
    _winnerCount = customerparts::captioned(settings, new QLineEdit(settingsCard),
                                            QStringLiteral("تعداد برندگان"), QString(),
                                            QStringLiteral("emoji_events"));
    _winnerCount->setObjectName(QStringLiteral("clubWinnerCount"));
    NumberEntry::attach(_winnerCount, numberentry::wholeUpTo(1000, 1));
    _winnerCount->setText(QStringLiteral("3"));
    _start = new CustomerActionButton(QStringLiteral("casino"),
                                      QStringLiteral("شروع فرآیند قرعه‌کشی"),
                                      settingsCard);
    _start->setObjectName(QStringLiteral("clubStart"));
    connect(_start, &QPushButton::clicked, this, &CustomerClub::startLottery);
    settings->addWidget(_start);
    column->addWidget(settingsCard);

    _results = new QWidget(content);
    auto* results = new QVBoxLayout(_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(10);
    _resultsTitle = new QLabel(_results);
    _resultsTitle->setObjectName(QStringLiteral("customerTitle"));
    results->addWidget(_resultsTitle);
    _cards = new QVBoxLayout;
    _cards->setSpacing(10);
    results->addLayout(_cards);
    _final = new CustomerActionButton(QStringLiteral("card_giftcard"),
                                      QStringLiteral("ثبت نهایی و اعطای جوایز"), _results);
    _final->setObjectName(QStringLiteral("clubFinal"));
    connect(_final, &QPushButton::clicked, this, &CustomerClub::finalizePrizes);
    results->addWidget(_final);
    // Hidden until _showWinners finds at least one winner, so the final button cannot be pressed
    // on a screen that has had no draw.
    _results->hide();
    column->addWidget(_results);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The wait has to exist before the subscription below, since _onApproval asks it whether the
    // last sending timed out.
    _wait = new ServerAnswerWait(this);
    _approval = _services.busOrShared().on(
        busevent::approvedUpdateWinnersLottery,
        [this](const QVariantMap& data) { _onApproval(data); }, this);
}

// Defined here and not in the header because the header only forward-declares
// CustomerActionButton; turning its pointer into a QPushButton pointer needs the full class.
// finalButton is here for the same reason.
QPushButton* CustomerClub::startButton() const {
    return _start;
}

QPushButton* CustomerClub::finalButton() const {
    return _final;
}

QString CustomerClub::fixPersianNumber(const QString& text) {
    return asciiDigits(text);
}

// Turns a typed amount into text that a number conversion accepts: digits first, then the commas,
// then the outer spaces, so "500,000" becomes "500000". Nothing is checked here. An empty or
// unreadable text passes through, and the caller has to look at the conversion's ok flag.
QString CustomerClub::cleanNumber(const QString& text) {
    return fixPersianNumber(text).remove(QLatin1Char(',')).trimmed();
}

void CustomerClub::pickDateRange() {
    // Today comes from the database object's clock and not from the system directly, so the picker
    // follows whatever clock the DB was given.
    const QDate today = _db.clock().now().date();
    // The picker answers later, when this screen may already be gone. The QPointer turns null in
    // that case and the answer is dropped; a picker closed without a range leaves the old dates in
    // place.
    QPointer<CustomerClub> self(this);
    showJalaliDateRangePicker(this, today, today, JalaliDatePicker::fromJalali(1385, 8, 1),
                              JalaliDatePicker::fromJalali(1450, 9, 1),
                              [self](std::optional<QPair<QDate, QDate>> range) {
                                  if (self && range) {
                                      self->setRange(range->first, range->second);
                                  }
                              });
}

// Keeps each day in two forms: the text from writeDate goes into the lottery's input, while the
// Jalali text is only what the button shows. Change both together, or the screen will show a range
// other than the one drawn from. The order of the two days is not checked here.
void CustomerClub::setRange(const QDate& start, const QDate& end) {
    _startDate = datetext::writeDate(start);
    _endDate = datetext::writeDate(end);
    _startBox->setText(datetext::writeJalali(start));
    _endBox->setText(datetext::writeJalali(end));
}

void CustomerClub::_setDrawing(bool drawing) {
    _drawing = drawing;
    _start->setBusy(drawing);
}

void CustomerClub::_setFinalizing(bool finalizing) {
    _finalizing = finalizing;
    _final->setBusy(finalizing);
}

// Checks the conditions, then hands the reading and drawing to a worker and returns at once; the
// result arrives in _finishDraw. The previous winners and their typed prizes are dropped before
// the checks, so even a refused start leaves an empty result list.
void CustomerClub::startLottery() {
    if (_drawing || NumberEntry::anyRefused(this)) {
        return;
    }
    if (!_finalizing) {
        // Prizes whose answer did not come belong to the old draw: a late approval no longer
        // clears the new one's winners.
        _wait->end();
        _sentDetails.clear();
    }
    // Set before the count is checked, which is why the fail helper has to switch it off again. A
    // path that returns without doing so would leave the start button disabled.
    _setDrawing(true);
    _winners.clear();
    _showWinners();
    const auto fail = [this](const QString& text, int seconds) {
        showError(this, text, seconds);
        _setDrawing(false);
    };
    // Without a picked start date the draw begins at the lastClubDate of the first account. With
    // no account the start stays empty, just as the end does when no range was picked.
    const QList<userModel> accounts = AccountStore(_db).getUser();
    const QString fallbackStart = accounts.isEmpty() ? QString() : accounts.first().lastClubDate;
    bool countOk = false;
    // A count that is no number, zero or negative stops the draw. It is read as 64 bits and cut to
    // the int range further down, so that a very large number cannot wrap to a negative one when
    // it is narrowed.
    const qint64 count = fixPersianNumber(_winnerCount->text()).trimmed().toLongLong(&countOk);
    if (!countOk || count <= 0) {
        return fail(QStringLiteral("تعداد برنده‌ها معتبر نیست!"), 2);
    }
    bool minOk = false;
    // An unreadable or empty minimum is no error: it counts as 0. "500,000" is read as 500000.0
    // and then made a whole amount.
    const double minimum = cleanNumber(_minAmount->text()).toDouble(&minOk);
    customerclub::LotteryInput input;
    input.minAmount = minOk ? money::whole(minimum) : 0;
    input.winnerCount = int(std::min<qint64>(count, std::numeric_limits<int>::max()));
    input.startDate = _startDate.isEmpty() ? fallbackStart : _startDate;
    input.endDate = _endDate;
    // The invoice read, the filter and the draw run on a worker with a connection of its own.
    std::shared_ptr<RandomSource> random = _random;
    // The worker's function captures copies of the input and of the shared pointer, and no widget.
    // The random source therefore lives until the draw ends, even if setRandomSource replaces it
    // meanwhile, and typing in the fields during the draw does not change the conditions.
    workerresult::onResult(
        this,
        dbrecords::readOnWorker(_db,
                                [input, random](QSqlDatabase connection) {
                                    return customerclub::readAndDraw(connection, input, *random);
                                }),
        [this](const customerclub::LotteryOutcome& outcome) { _finishDraw(outcome); });
}

// Takes the worker's result back on the screen. The cases go from the most specific down: no
// invoices at all, then a failed draw, then a draw in which nobody met the conditions, and only
// then the winners. Each case ends by freeing the start button and redrawing.
void CustomerClub::_finishDraw(const customerclub::LotteryOutcome& outcome) {
    if (outcome.noInvoices) {
        showError(this, QStringLiteral("هیچ فاکتوری با شماره تلفن ثبت نشده است!"), 2);
    } else if (!outcome.ok) {
        showError(this,
                  QStringLiteral("خطا در انجام قرعه‌کشی: ") + outcome.error, 3);
    } else if (outcome.value.isEmpty()) {
        showError(
            this,
            QStringLiteral(
                "هیچ کاربری با شرایط فیلتر شما واجد شرایط قرعه‌کشی نشد!"),
            3);
    } else {
        // The prize starts at 0 and the field pointer at null. _showWinners creates the field and
        // finalizePrizes fills in the prize, so a winner cannot be finalized before both have
        // happened.
        for (const customerclub::LotteryWinner& drawn : outcome.value) {
            _winners.append({drawn, 0, nullptr});
        }
    }
    _setDrawing(false);
    _showWinners();
}

// Rebuilds the result area from _winners. With an empty list it only clears the cards and hides
// the area, which is how startLottery and _onApproval use it.
void CustomerClub::_showWinners() {
    // takeAt hands over the layout item, which has to be deleted here, but not the widget inside
    // it. The widget is hidden at once because deleteLater only takes effect when control is back
    // in the event loop; until then the old card would stay on the screen.
    while (QLayoutItem* item = _cards->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    _results->setVisible(!_winners.isEmpty());
    _resultsTitle->setText(QStringLiteral("نتایج و برندگان قرعه‌کشی (") +
                           QString::number(_winners.size()) + QStringLiteral(" نفر)"));
    for (int i = 0; i < _winners.size(); ++i) {
        // A reference and not a copy, because the new prize field is stored back into the list and
        // finalizePrizes reads it from there.
        Winner& winner = _winners[i];
        QVBoxLayout* inside = nullptr;
        QFrame* card = customerparts::card(_results, &inside);
        card->setProperty("winnerCard", true);
        auto* top = new QHBoxLayout;
        // The rank is the place in the list, counted from one: index 0 shows "#1" in gold, index 3
        // shows "#4" in violet. A 44-pixel square with a 22-pixel radius comes out as a circle.
        auto* rank = new QLabel(QStringLiteral("#") + QString::number(i + 1), card);
        rank->setObjectName(QStringLiteral("clubRank"));
        rank->setAlignment(Qt::AlignCenter);
        rank->setFixedSize(44, 44);
        rank->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold;"
                                           " border-radius: 22px; font-size: 13pt;")
                                .arg(rankColour(i + 1)));
        top->addWidget(rank);
        auto* texts = new QVBoxLayout;
        auto* phone = new QLabel(winner.drawn.phone, card);
        phone->setObjectName(QStringLiteral("customerTitle"));
        customerparts::startAligned(phone);
        texts->addWidget(phone);
        auto* points = new QLabel(
            QStringLiteral("تعداد شانس / امتیاز: ") + QString::number(winner.drawn.points), card);
        points->setObjectName(QStringLiteral("customerMuted"));
        texts->addWidget(points);
        auto* total = new QLabel(
            QStringLiteral("مجموع خرید فاکتورها: ") + moneytext::toman(double(winner.drawn.total)),
            card);
        total->setObjectName(QStringLiteral("customerMuted"));
        texts->addWidget(total);
        top->addLayout(texts, 1);
        inside->addLayout(top);
        // The text is taken before the pointer is replaced. The old field can still be read
        // because its card is only scheduled for deletion, so a prize already typed survives a
        // rebuild.
        const QString previous = winner.controller ? winner.controller->text() : QString();
        winner.controller = customerparts::captioned(
            inside, digitsField(card), QStringLiteral("مبلغ جایزه / کد تخفیف (تومان)"), QString(),
            QStringLiteral("redeem"));
        winner.controller->setObjectName(QStringLiteral("clubPrize"));
        winner.controller->setText(previous);
        _cards->addWidget(card);
    }
}

// Works in stages, each of which may stop it: every prize must be valid, at least one winner must
// be a known customer, and the server must be reachable. Only then does the button turn busy, so
// none of the early returns has to free it.
void CustomerClub::finalizePrizes() {
    if (_finalizing) {
        return;
    }
    bool anyInvalid = false;
    // The loop does not stop at the first bad field, so each winner's discount matches its text
    // afterwards. "50,000" gives 50000; an empty field fails to convert, counts as 0 and, being
    // below 1, refuses the whole list.
    for (Winner& winner : _winners) {
        bool ok = false;
        const qint64 prize =
            cleanNumber(winner.controller ? winner.controller->text() : QString()).toLongLong(&ok);
        winner.discount = ok ? prize : 0;
        anyInvalid = anyInvalid || winner.discount < 1;
    }
    if (anyInvalid) {
        showError(
            this,
            QStringLiteral(
                "برای همه‌ی برنده‌ها مبلغ جایزه معتبر وارد کنید!"),
            2);
        return;
    }
    QStringList details;
    QList<QPair<qint64, qint64>> pairs;
    QStringList unknown;
    // The draw knows people only by phone, while the server is told a user id as well, hence the
    // lookup. details and pairs grow together in the same order: the first is the message, the
    // second is what the approval is compared with. An unknown phone is left out of both, and the
    // remaining winners are still sent.
    for (const Winner& winner : std::as_const(_winners)) {
        const auto user = CustomerStore(_db).getStoreUserByPhone(winner.drawn.phone);
        if (!user) {
            unknown.append(winner.drawn.phone);
            continue;
        }
        details.append(orderedJsonObject({{QStringLiteral("userId"), user->id},
                                          {QStringLiteral("phone"), user->phone},
                                          {QStringLiteral("discount"), winner.discount}}));
        pairs.append({user->id, winner.discount});
    }
    // A winner with no customer record cannot be credited: say so rather than drop them quietly,
    // and never send a prize list with nobody in it.
    if (!unknown.isEmpty()) {
        showError(this,
                  QStringLiteral(
                      "برای این شماره‌ها مشتری ثبت نشده است: ") +
                      unknown.join(QStringLiteral("، ")),
                  4);
    }
    if (pairs.isEmpty()) {
        return;
    }
    if (!_services.online()) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 3);
        return;
    }
    _setFinalizing(true);
    // Stored before the message goes out, so an approval finds something to be compared with.
    _sentDetails = pairs;
    // Running out of time frees the button and tells the user, but leaves _sentDetails and the
    // winners alone, as a later approval still needs them.
    _wait->start([this] {
        _setFinalizing(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    // The object is put together from values that already are JSON texts. The type therefore
    // passes through jsonValueText to become a JSON string, while the list is joined from the
    // finished objects by jsonArrayOf.
    const QString message = orderedJsonObjectOfTexts(
        {{QStringLiteral("details"), jsonArrayOf(details)},
         {QStringLiteral("type"), jsonValueText(QStringLiteral("updateWinnersLottery"))}});
    _services.busOrShared().invoke(busevent::sendMessage, {{QStringLiteral("message"), message}});
}

void CustomerClub::_onApproval(const QVariantMap& data) {
    // Only the approval of the prizes sent from here; another device's lottery is its own. One
    // that comes after the time-out is still this screen's: the prizes were given.
    if (!_finalizing && !_wait->timedOut()) {
        return;
    }
    // Rebuilds the approved list in the form of _sentDetails. A missing or non-numeric value
    // becomes 0 and missing details give an empty list; finalizePrizes sends no empty list and no
    // prize below 1, so neither matches what it sent.
    QList<QPair<qint64, qint64>> approved;
    for (const QVariant& entry : data.value(QStringLiteral("details")).toList()) {
        const QVariantMap m = entry.toMap();
        approved.append({m.value(QStringLiteral("userId")).toLongLong(),
                         m.value(QStringLiteral("discount")).toLongLong()});
    }
    // Lists compare element by element, so the order counts too. If (7, 50000) and (9, 20000) were
    // sent, an approval naming 9 before 7, or another amount for either, is ignored.
    if (approved != _sentDetails) {
        return;
    }
    _wait->end();
    showSuccess(
        this,
        QStringLiteral(
            "🎉 جوایز ثبت شدند و تاریخ آخرین قرعه‌کشی به‌روز شد."),
        3);
    // Clearing the winners takes the cards and the final button off the screen, so the same prizes
    // cannot be sent a second time from here.
    _winners.clear();
    _sentDetails.clear();
    _setFinalizing(false);
    _showWinners();
}

// Only informs: there is a single button and the answer is not used.
void CustomerClub::_showLotteryInfoDialog() {
    ChoiceQuestion question;
    question.tone = ChoiceQuestion::Tone::question;
    question.title = QStringLiteral("راهنمای باشگاه مشتریان");
    question.text = QStringLiteral(
        "• به ازای هر فاکتور با مبلغ بالاتر از حداقل مشخص‌شده، مشتری یک شانس قرعه‌کشی دریافت می‌کند.\n\n• هرچه تعداد خرید و مبالغ فاکتور مشتری بیشتر باشد، شانس برنده شدن او افزایش می‌یابد.\n\n• پس از انتخاب برندگان، می‌توانید مبلغ جایزه را مشخص کرده و ثبت نهایی کنید.");
    question.buttons = {{QStringLiteral("متوجه شدم"), ChoiceQuestion::Role::accept}};
    askChoice(this, question);
}
