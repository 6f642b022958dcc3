/*
 * Shows cheques by due date and customers' unpaid credit, with an urgent count, score cards, two
 * paged lists and a cash forecast. Reads go to RemindersService; their answers are stored in
 * members, and _render() rebuilds the page from those members. loadAllReminders() joins three
 * reads into one update, while a filter change or a further page concerns a single list.
 * Generation counters tie an answer to the request that is still current. Passing a cheque, or
 * coming back from its detail, ends in a full reload, since the summary may have changed along
 * with the list.
 */
#include "screens/reminders/reminders_dashboard_screen.h"

#include "components/show_message.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "route/navigator.h"
#include "db/db.h"
#include "route/view_factory.h"
#include "screens/components/dashboard_parts.h"
#include "screens/store_provider/check_detail.h"
#include "theme/app_theme.h"
#include "util/money_text.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>
#include <memory>

namespace {

using dashboard::amount;
using dashboard::label;

// The first part is the key handed to the service as the filter, the second the text on the chip.
// The chips stand in this order, and the one whose key equals _chequeFilter is shown as checked,
// so a current filter that is not in this list would leave no chip checked.
const QList<std::pair<QString, QString>> kChequeFilters{
    {"all", "همه چک‌ها"},   {"today", "سررسید امروز"},
    {"3days", "تا ۳ روز آینده"},     {"week", "هفته جاری"},
    {"overdue", "معوق (گذشته)"},     {"pay", "پرداختی به تامین‌کننده"},
    {"receive", "دریافتی از مشتری"}, {"passed", "پاس شده"},
};

// Keys and chip texts, as above. The limits of 15 and 30 days are only wording here: the service
// does the filtering and sets each debtor's risk level. If those limits change, these texts, the
// score card's title and the second tip must change too.
const QList<std::pair<QString, QString>> kDebtFilters{
    {"all", "همه بدهکاران"},
    {"critical", "بحرانی (+۳۰ روز)"},
    {"warning", "هشدار (۱۵ تا ۳۰ روز)"},
    {"normal", "جاری (زیر ۱۵ روز)"},
};

// Read at the moment a card is built, so a card keeps the colours of that moment until the next
// _render() builds a new one.
const ThemeColors& colours() {
    return AppTheme::current().colors;
}

UrlLauncher& launcher() {
    // Static, because a reference to it is returned. It serves only while no launcher is
    // registered with the platform services.
    static DesktopUrlLauncher fallback;
    UrlLauncher* registered = PlatformServices::instance().get<UrlLauncher>(
        QString::fromLatin1(platform_service_names::urlLauncher));
    return registered ? *registered : fallback;
}

// The shared formatter gets a double, which holds whole numbers exactly up to 2^53, about nine
// quadrillion. Larger amounts could lose their last digits.
QString amountText(qint64 value) {
    return amount(double(value));
}

}  // namespace

// Builds an sms: link with the message as its body. The text is percent-encoded first, so that a
// space becomes %20, an & becomes %26 and Persian letters become their UTF-8 bytes; a raw & or #
// would otherwise end the body early. The phone number goes in unchanged. Strict mode makes QUrl
// reject a malformed link instead of repairing it.
QUrl RemindersDashboardScreen::smsLink(const QString& phone, const QString& text) {
    return QUrl(QStringLiteral("sms:") + phone + QStringLiteral("?body=") +
                    QString::fromLatin1(QUrl::toPercentEncoding(text)),
                QUrl::StrictMode);
}

RemindersDashboardScreen::RemindersDashboardScreen(DB& db, QWidget* parent)
    : QWidget(parent), _db(db) {
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    QBoxLayout* head = dashboard::header(
        this, QStringLiteral("alarm"),
        QStringLiteral("یادآور سررسید چک‌ها و بدهی مشتریان"),
        QStringLiteral(
            "رهگیری موعد چک‌های پرداختی و دریافتی، مطالبات نسیه و ارسال پیامک یادآوری"));
    _urgent = label(QString(), 12, true, this);
    // The colours are written into the style sheet's text, so the label cannot follow the theme by
    // itself and has to be styled again through this hook.
    AppTheme::whenApplied(_urgent, [this](const ThemeColors& c) {
        _urgent->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; "
                                              "padding: 2px 8px;")
                                   .arg(c.dueRed.name(), c.onPrimary.name()));
    });
    // Position 3 counts the items that dashboard::header() has put in the row; a change to that
    // header's layout moves the badge.
    head->insertWidget(3, _urgent);
    auto* refresh = dashboard::iconButton(
        QStringLiteral("refresh"), QStringLiteral("بروزرسانی داده‌ها"), this);
    connect(refresh, &QToolButton::clicked, this, &RemindersDashboardScreen::loadAllReminders);
    head->addWidget(refresh);
    layout->addLayout(head);

    _scorecards = new QWidget(this);
    // The layout starts empty but must exist before the first _render(), which clears it and adds
    // cards to it through layout().
    new QHBoxLayout(_scorecards);
    layout->addWidget(_scorecards);

    // The order in which pages are added fixes the numbers _render() uses: 0 is the waiting text,
    // 1 the tabs, 2 the notice that the data could not be read.
    _body = new QStackedWidget(this);
    auto* wait =
        label(QStringLiteral(
                  "در حال بارگذاری سررسید چک‌ها و مطالبات..."),
              14, true, _body);
    wait->setAlignment(Qt::AlignCenter);
    _body->addWidget(wait);
    _tabs = new QTabWidget(_body);
    _body->addWidget(_tabs);
    _body->addWidget(dashboard::unreadableNotice(_body));
    layout->addWidget(_body, 1);
    // Comes last, because it calls _render() at once, and that uses the badge, the score cards and
    // the stack created above.
    loadAllReminders();
}

// Starts the overview and the first page of both lists together, with the filters now chosen, and
// shows the result only when all three answers are in. Raising all three generations makes
// outdated whatever is still under way: an earlier full load, a filter change or a further page.
// The old lists stay in the members meanwhile, hidden behind the waiting page.
void RemindersDashboardScreen::loadAllReminders() {
    const int generation = ++_generation;
    const int chequeGeneration = ++_chequeGeneration;
    const int debtGeneration = ++_debtGeneration;
    _isLoading = true;
    _hasMoreCheques = true;
    _hasMoreDebtors = true;
    _render();
    // Collects the answers outside the members, so the page never mixes a new summary with old
    // lists. The three handlers share it, and it lives until the last of them is gone.
    struct Load {
        int pending = 3;
        bool failed = false;  // one unreadable part and the page shows none
        RemindersOverviewSummary summary;
        QList<ChequeReminderItem> cheques;
        QList<CustomerDebtReminderItem> debtors;
    };
    auto load = std::make_shared<Load>();
    auto finish = [this, generation, chequeGeneration, debtGeneration, load] {
        // The count falls with each answer, in whatever order they arrive: 3 becomes 2, then 1,
        // and the one that makes it 0 goes on. If another full load has started since, even that
        // last answer changes nothing.
        if (--load->pending > 0 || generation != _generation) {
            return;
        }
        // Assigned, not or-ed: a full load is what clears an earlier failure.
        _readFailed = load->failed;
        _summary = load->summary;
        // If the cheque filter was changed while this load ran, its cheques belong to the former
        // filter and must not replace those of the new one. The debtors have their own check, so
        // changing one list's filter does not throw away the other list.
        if (chequeGeneration == _chequeGeneration) {
            _cheques = load->cheques;
            // A full page means there may be more rows. With a page size of 20, 20 rows keep
            // paging on and 19 end it. When the total is an exact multiple, one more read returns
            // an empty page and ends it then.
            _hasMoreCheques = _cheques.size() > kPageSize - 1;
        }
        if (debtGeneration == _debtGeneration) {
            _debtors = load->debtors;
            _hasMoreDebtors = _debtors.size() > kPageSize - 1;
        }
        _isLoading = false;
        _render();
    };
    RemindersService& service = RemindersService::instance();
    // Each handler stores its part before it calls finish(), because the last call copies
    // everything out of the shared struct.
    dashboard::onResult(this, service.getOverviewSummary(), [load, finish](const auto& v) {
        load->failed |= !v.ok;
        load->summary = v.value;
        finish();
    });
    dashboard::onResult(this, service.getChequeReminders(_chequeFilter, kPageSize, 0),
                        [load, finish](const auto& v) {
                            load->failed |= !v.ok;
                            load->cheques = v.value;
                            finish();
                        });
    dashboard::onResult(this, service.getCustomerDebtReminders(_debtFilter, kPageSize, 0),
                        [load, finish](const auto& v) {
                            load->failed |= !v.ok;
                            load->debtors = v.value;
                            finish();
                        });
}

// Reads the first page for the new filter and replaces the list. Only the cheque generation is
// raised, so a full load still under way may deliver its summary and debtors. When two chips are
// clicked quickly, the first request may hold generation 5 and the second 6; the answer for 5 is
// then ignored, even if it arrives last.
void RemindersDashboardScreen::changeChequeFilter(const QString& filter) {
    _chequeFilter = filter;
    const int generation = ++_chequeGeneration;
    _isLoading = true;
    _hasMoreCheques = true;
    _render();
    dashboard::onResult(this, RemindersService::instance().getChequeReminders(filter, kPageSize, 0),
                        [this, generation](const ReadResult<QList<ChequeReminderItem>>& answer) {
                            if (generation != _chequeGeneration) {
                                return;
                            }
                            // A filter read can only set the failure, never clear it, since a good
                            // answer here says nothing about the summary or the other list. The
                            // next full load decides anew.
                            _readFailed |= !answer.ok;
                            const QList<ChequeReminderItem>& page = answer.value;
                            _cheques = page;
                            _hasMoreCheques = page.size() > kPageSize - 1;
                            _isLoading = false;
                            _render();
                        });
}

// Works like changeChequeFilter(), on the debtors' own generation. The search text is kept, so it
// also applies to the rows of the new filter.
void RemindersDashboardScreen::changeDebtFilter(const QString& filter) {
    _debtFilter = filter;
    const int generation = ++_debtGeneration;
    _isLoading = true;
    _hasMoreDebtors = true;
    _render();
    dashboard::onResult(
        this, RemindersService::instance().getCustomerDebtReminders(filter, kPageSize, 0),
        [this, generation](const ReadResult<QList<CustomerDebtReminderItem>>& answer) {
            if (generation != _debtGeneration) {
                return;
            }
            _readFailed |= !answer.ok;
            const QList<CustomerDebtReminderItem>& page = answer.value;
            _debtors = page;
            _hasMoreDebtors = page.size() > kPageSize - 1;
            _isLoading = false;
            _render();
        });
}

// Searches only the rows already loaded and asks the service for nothing. Trimming makes a text of
// spaces count as no search, which shows every loaded debtor again.
void RemindersDashboardScreen::setDebtSearch(const QString& text) {
    _debtSearchQuery = text.trimmed();
    _render();
}

QList<CustomerDebtReminderItem> RemindersDashboardScreen::filteredDebtors() const {
    if (_debtSearchQuery.isEmpty()) {
        return _debtors;
    }
    QList<CustomerDebtReminderItem> out;
    for (const auto& d : _debtors) {
        // Matches a part of the name or of the phone number, so "912" finds 09121234567. The
        // comparison is case-sensitive and takes characters as they are stored.
        if (d.name.contains(_debtSearchQuery) || d.phone.contains(_debtSearchQuery)) {
            out << d;
        }
    }
    return out;
}

// Adds the next page below the rows already shown. Scrolling can call this many times, so it
// returns at once while a page is being read, after the last page, and during a load that will
// replace the list.
void RemindersDashboardScreen::loadMoreCheques() {
    if (_isLoadingMoreCheques || !_hasMoreCheques || _isLoading) {
        return;
    }
    _isLoadingMoreCheques = true;
    // Taken without raising it: a further page continues the current list, and must be dropped
    // when a filter change or a full load replaces that list in the meantime.
    const int generation = _chequeGeneration;
    // The number of rows held is the offset of the next page: with 40 cheques loaded, reading
    // skips 40. This holds only as long as _cheques contains exactly the rows read so far, in the
    // service's order.
    dashboard::onResult(this,
                        RemindersService::instance().getChequeReminders(_chequeFilter, kPageSize,
                                                                        int(_cheques.size())),
                        [this, generation](const ReadResult<QList<ChequeReminderItem>>& answer) {
                            // Reset before the generation check. If an outdated answer returned
                            // first, the flag would stay set and no further page could ever be
                            // read.
                            _isLoadingMoreCheques = false;
                            if (generation != _chequeGeneration) {
                                return;
                            }
                            // Unlike a failed first page, this leaves the rows on screen and does
                            // not set _readFailed. _hasMoreCheques stays true as well, so
                            // scrolling can try the same page again.
                            if (!answer.ok) {
                                showError(this, dashboard::unreadableText(), 3);
                                return;
                            }
                            const QList<ChequeReminderItem>& page = answer.value;
                            _cheques.append(page);
                            _hasMoreCheques = page.size() > kPageSize - 1;
                            _render();
                        });
}

// Follows loadMoreCheques() with one more condition: no page is read while a search is set. The
// search covers loaded rows only, and a short result would bring the end of the list into view
// without the person having asked for more.
void RemindersDashboardScreen::loadMoreDebtors() {
    if (_isLoadingMoreDebtors || !_hasMoreDebtors || _isLoading || !_debtSearchQuery.isEmpty()) {
        return;
    }
    _isLoadingMoreDebtors = true;
    const int generation = _debtGeneration;
    dashboard::onResult(
        this,
        RemindersService::instance().getCustomerDebtReminders(_debtFilter, kPageSize,
                                                              int(_debtors.size())),
        [this, generation](const ReadResult<QList<CustomerDebtReminderItem>>& answer) {
            _isLoadingMoreDebtors = false;
            if (generation != _debtGeneration) {
                return;
            }
            if (!answer.ok) {
                showError(this, dashboard::unreadableText(), 3);
                return;
            }
            const QList<CustomerDebtReminderItem>& page = answer.value;
            _debtors.append(page);
            _hasMoreDebtors = page.size() > kPageSize - 1;
            _render();
        });
}

// Flips the state the card was built with and saves it. When the service reports no success, there
// is no message and no reload. After a success everything is read again, because the cheque may no
// longer fit the current filter and the summary's counts and sums depend on its state; the list
// then starts again at its first page.
void RemindersDashboardScreen::toggleChequePassedStatus(const ChequeReminderItem& item) {
    const bool passed = !item.isPassed;
    if (!RemindersService::instance().toggleChequePassed(item.id, passed)) {
        return;
    }
    showSuccess(this,
                passed ? QStringLiteral("چک شماره ") + item.code +
                             QStringLiteral(" به وضعیت «پاس شده» تغییر یافت")
                       : QStringLiteral("وضعیت چک به «در جریان» تغییر یافت"),
                2);
    loadAllReminders();
}

// Tries the system's messaging program first and falls back to copying the text, so the person can
// paste it elsewhere. The text is generated from the item again, not taken from the dialog.
void RemindersDashboardScreen::launchSms(const CustomerDebtReminderItem& item) {
    const QString text = RemindersService::generateDebtReminderSms(item);
    const QUrl link = smsLink(item.phone, text);
    UrlLauncher& system = launcher();
    // The launch is attempted only when the link can be opened, and a launch that fails still
    // reaches the clipboard below.
    if (system.canLaunch(link) && system.launch(link)) {
        return;
    }
    QApplication::clipboard()->setText(text);
    showSuccess(
        this,
        QStringLiteral(
            "متن در حافظه کپی شد (امکان باز کردن پیام‌رسان نبود)"),
        2);
}

// Same path as launchSms(): open the link, or else copy the number. An empty number does nothing,
// so no bare "tel:" link is opened and the clipboard keeps its content.
void RemindersDashboardScreen::makePhoneCall(const QString& phone) {
    if (phone.isEmpty()) {
        return;
    }
    const QUrl link(QStringLiteral("tel:") + phone);
    UrlLauncher& system = launcher();
    if (system.canLaunch(link) && system.launch(link)) {
        return;
    }
    QApplication::clipboard()->setText(phone);
    showSuccess(this, QStringLiteral("شماره ") + phone + QStringLiteral(" در حافظه کپی شد"), 2);
}

// Shows the message for reading before anything is sent. open() returns at once, so the buttons'
// handlers run after this method has ended and hold their own copies of the text and the item.
void RemindersDashboardScreen::sendSmsReminder(const CustomerDebtReminderItem& item) {
    const QString text = RemindersService::generateDebtReminderSms(item);
    auto* dialog = new QDialog(this);
    // Accepting the dialog closes it and so deletes it too. Qt defers that deletion to the event
    // loop, which is why the handlers below can still use what they captured after accept().
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(Qt::RightToLeft);
    dialog->setWindowTitle(QStringLiteral("ارسال پیامک یادآوری بدهی"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(label(dialog->windowTitle(), 15, true, dialog));
    layout->addWidget(
        label(QStringLiteral("گیرنده: ") + item.name + QStringLiteral(" (") + item.phone + u')', 12,
              false, dialog));
    auto* box = new QPlainTextEdit(text, dialog);
    box->setReadOnly(true);
    layout->addWidget(box);
    auto* row = new QHBoxLayout;
    auto* copy = new QPushButton(QStringLiteral("کپی متن"), dialog);
    copy->setProperty("variant", QStringLiteral("outlined"));
    auto* send = new QPushButton(QStringLiteral("ارسال با پیامک"), dialog);
    connect(copy, &QPushButton::clicked, dialog, [this, dialog, text] {
        QApplication::clipboard()->setText(text);
        dialog->accept();
        showSuccess(this, QStringLiteral("متن پیامک در حافظه کپی شد"), 2);
    });
    connect(send, &QPushButton::clicked, dialog, [this, dialog, item] {
        dialog->accept();
        launchSms(item);
    });
    row->addWidget(copy);
    row->addWidget(send);
    layout->addLayout(row);
    dialog->open();
}

// Brings the whole page in line with the members, and must be called after each change to them.
// The score cards are rebuilt every time; the tabs only when there is neither a load nor a failure
// to show. A load comes before a failure, so a refresh after an error shows the waiting text
// first.
void RemindersDashboardScreen::_render() {
    // Two cheques due today, one overdue and three critical debtors give a badge of 6. At 0 the
    // badge is hidden.
    const qint64 urgent =
        _summary.dueTodayCount + _summary.overdueCount + _summary.criticalDebtorCount;
    _urgent->setVisible(urgent > 0 && !_readFailed);
    _urgent->setText(QString::number(urgent) + QStringLiteral(" مورد فوری"));

    dashboard::clear(_scorecards->layout());
    _scorecards->setVisible(!_isLoading && !_readFailed);
    // Only the first row names std::tuple; the others take their type from it. Each row must
    // therefore give title, count text, amount and colour in the same order and with matching
    // types.
    for (const auto& [title, count, amountValue, accent] :
         {std::tuple{QStringLiteral("سررسید امروز چک‌ها"),
                     QString::number(_summary.dueTodayCount) + QStringLiteral(" فقره"),
                     _summary.dueTodayAmount, colours().dueAmber},
          {QStringLiteral("چک‌های معوقه (سررسید گذشته)"),
           QString::number(_summary.overdueCount) + QStringLiteral(" فقره"), _summary.overdueAmount,
           colours().dueRed},
          {QStringLiteral("کل طلب نسیه از مشتریان"),
           QString::number(_summary.debtorCount) + QStringLiteral(" بدهکار"), _summary.totalDebt,
           colours().dueSky},
          {QStringLiteral("بدهی‌های بحرانی (+۳۰ روز)"),
           QString::number(_summary.criticalDebtorCount) + QStringLiteral(" مشتری"),
           _summary.criticalDebtAmount, colours().dueViolet}}) {
        QFrame* card = dashboard::card(_scorecards, accent);
        auto* l = new QVBoxLayout(card);
        l->addWidget(label(title, 12, true, card));
        auto* number = label(count, 17, true, card);
        number->setStyleSheet(QStringLiteral("color: %1;").arg(accent.name()));
        l->addWidget(number);
        l->addWidget(label(QStringLiteral("(") + amountText(amountValue) + QStringLiteral(" ت)"),
                           11, false, card));
        _scorecards->layout()->addWidget(card);
    }
    if (_isLoading) {
        _body->setCurrentIndex(0);
        return;
    }
    if (_readFailed) {
        _body->setCurrentIndex(2);
        return;
    }
    // The numbers in the tab titles count the rows loaded so far, not the total, and grow with
    // each further page. The debtors' number ignores the search text.
    dashboard::replaceTabs(
        _tabs, {
                   {_chequesTab(), QStringLiteral("سررسید چک‌ها (") +
                                       QString::number(_cheques.size()) + u')'},
                   {_debtsTab(), QStringLiteral("بدهی نسیه مشتریان (") +
                                     QString::number(_debtors.size()) + u')'},
                   {_forecastTab(),
                    QStringLiteral("پیش‌بینی نقدینگی و تسویه‌ها")},
               });
    _body->setCurrentIndex(1);
}

QWidget* RemindersDashboardScreen::_chequesTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* chips = new QHBoxLayout;
    for (const auto& [key, text] : kChequeFilters) {
        QPushButton* chip = dashboard::chip(text, content);
        chip->setChecked(key == _chequeFilter);
        // The key is captured by an initialiser of its own, since C++17 does not allow a
        // structured binding to be captured by name. It is a copy, so it does not depend on the
        // loop.
        connect(chip, &QPushButton::clicked, this, [this, key = key] { changeChequeFilter(key); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    if (_cheques.isEmpty()) {
        column->addWidget(
            label(QStringLiteral("هیچ چکی با این فیلتر یافت نشد."), 14, true, content), 0,
            Qt::AlignCenter);
    }
    for (const ChequeReminderItem& item : _cheques) {
        column->addWidget(_chequeCard(item, content));
    }
    if (_isLoadingMoreCheques) {
        column->addWidget(
            label(QStringLiteral("در حال خواندن اطلاعات بیشتر از دیتابیس..."), 12, false, content));
    }
    column->addStretch(1);
    QScrollArea* area = dashboard::scrolling(content, _tabs);
    // Asks for the next page when the scroll position comes within 250 of the end. It may fire
    // repeatedly; loadMoreCheques() decides whether a read is due.
    dashboard::onNearEnd(area, 250, this, [this] { loadMoreCheques(); });
    return area;
}

QWidget* RemindersDashboardScreen::_chequeCard(const ChequeReminderItem& item, QWidget* parent) {
    QString badge;
    QColor tone;
    const qint64 days = item.daysUntilDue;
    // There is no default case. A new status needs its own case here, or its card gets an empty
    // badge and an invalid colour, whose name() is black.
    switch (item.status) {
        case ChequeDueStatus::overdue:
            // Overdue days may be negative, and the wording already says "late", so the sign is
            // dropped: -4 is shown as 4 days.
            badge = QString::number(std::llabs(days)) + QStringLiteral(" روز تاخیر (معوق)");
            tone = colours().dueRed;
            break;
        case ChequeDueStatus::dueToday:
            badge = QStringLiteral("سررسید امروز!");
            tone = colours().dueAmber;
            break;
        case ChequeDueStatus::dueIn3Days:
            badge = QString::number(days) + QStringLiteral(" روز تا سررسید");
            tone = colours().dueOrange;
            break;
        case ChequeDueStatus::dueThisWeek:
            badge = QString::number(days) + QStringLiteral(" روز تا سررسید");
            tone = colours().dueSky;
            break;
        case ChequeDueStatus::upcoming:
            badge = QString::number(days) + QStringLiteral(" روز مانده");
            tone = colours().dueViolet;
            break;
        case ChequeDueStatus::passed:
            badge = QStringLiteral("پاس شده / وصول");
            tone = colours().dueGreen;
            break;
    }
    const bool urgent =
        item.status == ChequeDueStatus::dueToday || item.status == ChequeDueStatus::overdue;
    // Cheques due today or overdue get a card accented in their badge's colour; the others pass an
    // invalid QColor, meaning no accent.
    QFrame* card = dashboard::card(parent, urgent ? tone : QColor());
    auto* l = new QVBoxLayout(card);
    auto* head = new QHBoxLayout;
    auto* b = label(badge, 11, true, card);
    // A single arg() fills both places marked %1, so text and border share one colour.
    b->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; "
                                    "padding: 1px 6px;")
                         .arg(tone.name()));
    head->addWidget(b);
    head->addWidget(
        label(item.isPayable() ? QStringLiteral("چک پرداختی") : QStringLiteral("چک دریافتی"), 11,
              false, card));
    head->addWidget(label(item.partyName, 14, true, card), 1);
    l->addLayout(head);
    l->addWidget(
        label(QStringLiteral("مبلغ چک: ") + amountText(item.amount) + QStringLiteral(" تومان"), 13,
              true, card));
    auto* due = label(QStringLiteral("تاریخ سررسید: ") + item.dueDateText, 12, false, card);
    due->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    l->addWidget(due);
    if (!item.code.isEmpty()) {
        l->addWidget(label(QStringLiteral("شماره / صیاد: ") + item.code, 11, false, card));
    }
    if (!item.description.isEmpty()) {
        l->addWidget(label(QStringLiteral("توضیحات: ") + item.description, 11, false, card));
    }
    auto* actions = new QHBoxLayout;
    auto* toggle = new QPushButton(
        item.isPassed ? QStringLiteral("تغییر به وصول‌نشده")
                      : QStringLiteral("تغییر وضعیت به پاس‌شده"),
        card);
    toggle->setProperty("variant", QStringLiteral("outlined"));
    // The item is captured as a copy, because _cheques can be replaced while the card still
    // exists.
    connect(toggle, &QPushButton::clicked, this, [this, item] { toggleChequePassedStatus(item); });
    auto* detail = new QPushButton(QStringLiteral("مشاهده جزئیات چک"), card);
    detail->setProperty("variant", QStringLiteral("text"));
    const qint64 id = item.id;
    connect(detail, &QPushButton::clicked, this, [this, id] {
        // The detail may be closed after this page is gone, so the callback holds a guarded
        // pointer and checks it. The reload runs whatever result the detail hands back, since the
        // cheque may have been changed there.
        QPointer<RemindersDashboardScreen> self(this);
        openCheckDetail(_db, this, id, [self](const QVariant&) {
            if (self) {
                self->loadAllReminders();
            }
        });
    });
    actions->addWidget(toggle);
    actions->addWidget(detail);
    actions->addStretch(1);
    l->addLayout(actions);
    return card;
}

QWidget* RemindersDashboardScreen::_debtsTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    auto* search = new QLineEdit(content);
    search->setPlaceholderText(QStringLiteral("جستجوی نام یا شماره تلفن مشتری بدهکار..."));
    // The field is created anew with each rebuild of the tab, so the current search has to be put
    // back or it would filter the list unseen.
    search->setText(_debtSearchQuery);
    // Runs on Enter or when the field loses focus, not on each letter: a search rebuilds the tab
    // and this field with it, which would interrupt typing.
    connect(search, &QLineEdit::editingFinished, this,
            [this, search] { setDebtSearch(search->text()); });
    column->addWidget(search);
    auto* chips = new QHBoxLayout;
    for (const auto& [key, text] : kDebtFilters) {
        QPushButton* chip = dashboard::chip(text, content);
        chip->setChecked(key == _debtFilter);
        connect(chip, &QPushButton::clicked, this, [this, key = key] { changeDebtFilter(key); });
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // The list is narrowed here, at drawing time; _debtors keeps all loaded rows, because its size
    // is the offset for the next page.
    const QList<CustomerDebtReminderItem> shown = filteredDebtors();
    if (shown.isEmpty()) {
        column->addWidget(
            label(QStringLiteral("هیچ بدهی معوقی با این فیلتر یافت نشد."), 14, true, content), 0,
            Qt::AlignCenter);
    }
    for (const CustomerDebtReminderItem& item : shown) {
        column->addWidget(_debtorCard(item, content));
    }
    if (_isLoadingMoreDebtors) {
        column->addWidget(
            label(QStringLiteral("در حال خواندن اطلاعات بیشتر از دیتابیس..."), 12, false, content));
    }
    column->addStretch(1);
    QScrollArea* area = dashboard::scrolling(content, _tabs);
    dashboard::onNearEnd(area, 250, this, [this] { loadMoreDebtors(); });
    return area;
}

QWidget* RemindersDashboardScreen::_debtorCard(const CustomerDebtReminderItem& item,
                                               QWidget* parent) {
    const qint64 days = item.daysSinceFirstDebt;
    QString badge;
    QColor tone;
    // The badge follows the risk level the service has set; the days are only printed, not
    // compared here. As with cheques, a new level needs its own case.
    switch (item.riskLevel) {
        case DebtRiskLevel::critical:
            badge =
                QStringLiteral("بحرانی (") + QString::number(days) + QStringLiteral(" روز معوق)");
            tone = colours().dueRed;
            break;
        case DebtRiskLevel::warning:
            badge =
                QStringLiteral("هشدار (") + QString::number(days) + QStringLiteral(" روز معوق)");
            tone = colours().dueAmber;
            break;
        case DebtRiskLevel::normal:
            badge = QStringLiteral("جاری (") + QString::number(days) + QStringLiteral(" روز)");
            tone = colours().dueGreen;
            break;
    }
    // Only critical debtors get an accented card; a warning shows in the badge alone.
    QFrame* card = dashboard::card(
        parent, item.riskLevel == DebtRiskLevel::critical ? colours().dueRed : QColor());
    auto* l = new QVBoxLayout(card);
    auto* head = new QHBoxLayout;
    auto* b = label(badge, 11, true, card);
    b->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; "
                                    "padding: 1px 6px;")
                         .arg(tone.name()));
    head->addWidget(b);
    auto* names = new QVBoxLayout;
    names->addWidget(label(item.name, 14, true, card));
    names->addWidget(label(item.phone, 11, false, card));
    head->addLayout(names, 1);
    auto* call =
        dashboard::iconButton(QStringLiteral("call"), QStringLiteral("تماس با مشتری"), card);
    // Copies just the number, so the button does not rely on the item passed in, which may be gone
    // by the time of the click.
    connect(call, &QToolButton::clicked, this,
            [this, phone = item.phone] { makePhoneCall(phone); });
    head->addWidget(call);
    l->addLayout(head);
    auto* debt = label(
        QStringLiteral("مانده کل بدهی: ") + amountText(item.totalDebt) + QStringLiteral(" تومان"),
        13, true, card);
    debt->setStyleSheet(QStringLiteral("color: %1;").arg(colours().dueRed.name()));
    l->addWidget(debt);
    l->addWidget(label(QStringLiteral("فاکتورهای تسویه نشده: ") +
                           QString::number(item.invoiceCount) + QStringLiteral(" عدد") +
                           QStringLiteral("    تاریخ اولین بدهی: ") + item.firstDebtDateText,
                       11, false, card));
    if (!item.address.isEmpty()) {
        l->addWidget(label(QStringLiteral("آدرس: ") + item.address, 11, false, card));
    }
    auto* actions = new QHBoxLayout;
    auto* sms = new QPushButton(QStringLiteral("ارسال پیامک یادآوری"), card);
    sms->setProperty("variant", QStringLiteral("outlined"));
    connect(sms, &QPushButton::clicked, this, [this, item] { sendSmsReminder(item); });
    auto* settle = new QPushButton(QStringLiteral("تسویه و فاکتورها"), card);
    settle->setProperty("variant", QStringLiteral("text"));
    connect(settle, &QPushButton::clicked, this, [this] {
        // Without a Navigator around this page the click does nothing, and no view is created that
        // nobody would own.
        if (Navigator* nav = Navigator::of(this)) {
            nav->push(QStringLiteral("DebtInvoice"),
                      viewfactory::create(_db, QStringLiteral("DebtInvoice")));
        }
    });
    actions->addWidget(sms);
    actions->addWidget(settle);
    actions->addStretch(1);
    l->addLayout(actions);
    return card;
}

// Draws the forecast from the summary alone, so neither the filters, the search nor the number of
// loaded rows changes its figures.
QWidget* RemindersDashboardScreen::_forecastTab() {
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    QFrame* box = dashboard::card(content);
    auto* l = new QVBoxLayout(box);
    l->addWidget(
        label(QStringLiteral("تراز پیش‌بینی تعهدات و مطالبات آتی"),
              15, true, box));
    // Credit owed by customers minus cheques still pending. With 5,000,000 owed and 7,000,000
    // pending the balance is -2,000,000.
    const qint64 balance = _summary.totalDebt - _summary.pendingAmount;
    // Rows of text, value, colour and whether the row is the emphasised result. The balance is
    // printed without its sign, so -2,000,000 reads 2,000,000 and only the red colour tells that
    // it is a shortfall; zero counts as green. Pending cheques are written as a deduction only
    // when they exceed zero, so that zero is shown as a plain amount.
    for (const auto& [text, value, tone, big] :
         {std::tuple{QStringLiteral("(+) مطالبات نسیه از مشتریان (دریافتی احتمالی):"),
                     amountText(_summary.totalDebt) + QStringLiteral(" تومان"), colours().dueGreen,
                     false},
          {QStringLiteral("(-) کل چک‌های در جریان تسویه (پرداختی):"),
           (_summary.pendingAmount > 0 ? moneytext::deduction(_summary.pendingAmount)
                                       : amountText(_summary.pendingAmount)) +
               QStringLiteral(" تومان"),
           colours().dueRed, false},
          {QStringLiteral("(=) تراز خالص نقدینگی پیش‌بینی‌شده:"),
           amountText(std::llabs(balance)) + QStringLiteral(" تومان"),
           balance < 0 ? colours().dueRed : colours().dueGreen, true}}) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(text, big ? 14 : 12, big, box), 1);
        auto* v = label(value, big ? 17 : 13, true, box);
        v->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
        row->addWidget(v);
        l->addLayout(row);
    }
    column->addWidget(box);
    QFrame* tips = dashboard::card(content);
    auto* tl = new QVBoxLayout(tips);
    tl->addWidget(label(QStringLiteral("راهنمای مدیریت سررسیدها و وصول مطالبات"), 14, true, tips));
    for (
        const QString& tip :
        {QStringLiteral(
             "۱. برای چک‌های سررسید امروز، موجودی حساب بانکی خود را قبل از ساعت ۱۰ صبح کنترل فرمایید."),
         QStringLiteral(
             "۲. با استفاده از دکمه «ارسال پیامک یادآوری» برای مشتریان دارای بدهی بحرانی (+۳۰ روز)، سرعت گردش نقدینگی فروشگاه را تا ۴۰٪ افزایش دهید."),
         QStringLiteral(
             "۳. پس از پاس شدن هر چک، بلافاصله وضعیت آن را با یک کلیک به «پاس شده» تغییر دهید.")}) {
        auto* t = label(tip, 12, false, tips);
        // Without wrapping, a label asks for the width of its whole sentence, and the longest tip
        // would stretch the tab.
        t->setWordWrap(true);
        tl->addWidget(t);
    }
    column->addWidget(tips);
    column->addStretch(1);
    return dashboard::scrolling(content, _tabs);
}
