/*
 * Fetches the history of group SMS batches and shows it as clickable cards, each opening a sheet
 * with its recipients and costs. getData posts the request and stores the parsed answer in
 * _reports; _rebuild then draws the whole page from _reports and _loading, so a change to either
 * needs a call to it. Cards refer to their batch by its index in _reports, which holds as long as
 * the cards are rebuilt whenever the list is replaced. A theme change takes the same path, because
 * the cards carry colours fixed when they were built.
 */
#include "screens/store_users/sms_panel_report.h"

#include "components/custom_modal_bottom_sheet.h"
#include "constants.h"
#include "screens/components/page_back_button.h"
#include "util/bidi_text.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/json_number.h"
#include "util/money_text.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A card that reports a click anywhere on it.
class ClickableCard : public QFrame {
public:
    // The callback is called without a check, so it must not be empty.
    explicit ClickableCard(std::function<void()> onClick) : _onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // Acting on release inside the frame lets the user cancel by dragging off the card before
    // letting go. Plain labels ignore mouse events, so Qt passes a click on the card's text up to
    // here.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            _onClick();
        }
    }

private:
    std::function<void()> _onClick;
};

// Any kind other than "ok" and "waiting" gets the danger colour, so an unfamiliar kind does not
// pass for a success.
QColor badgeColour(const QString& situation, const ThemeColors& colours) {
    const QString kind = SMSReportModel::badgeKind(situation);
    if (kind == QLatin1String("ok")) {
        return colours.success;
    }
    return kind == QLatin1String("waiting") ? colours.warning : colours.danger;
}

// The recipients of one batch with their cost.
QWidget* detailsSheet(const SMSReportModel& report) {
    // The view starts without a parent and is handed to the sheet by the caller. Its labels take
    // their own copies of the texts, so an open sheet is not affected when a refresh replaces the
    // report it was built from.
    auto* view = new QWidget;
    view->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(22, 12, 22, 16);
    auto* bar = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("جزئیات ارسال پیامک"), view);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    bar->addWidget(title);
    bar->addStretch(1);
    auto* close = new QToolButton(view);
    close->setObjectName(QStringLiteral("smsDetailsClose"));
    close->setAutoRaise(true);
    AppTheme::whenApplied(close, [close](const ThemeColors& colours) {
        close->setIcon(materialIcon(QStringLiteral("close"), IconStyle::Round, 22, colours.icon));
    });
    // With `view` as the context object the connection ends together with the view, so the
    // captured pointer is not used after that.
    QObject::connect(close, &QToolButton::clicked, view,
                     [view] { CustomModalBottomSheet::closeEnclosing(view); });
    bar->addWidget(close);
    column->addLayout(bar);
    auto* statusBox = new QFrame(view);
    statusBox->setObjectName(QStringLiteral("smsCard"));
    auto* statusColumn = new QVBoxLayout(statusBox);
    statusColumn->addWidget(new QLabel(QStringLiteral("وضعیت کلی:"), statusBox));
    auto* status = new QLabel(report.status, statusBox);
    status->setObjectName(QStringLiteral("smsOverallStatus"));
    status->setFont(bold);
    statusColumn->addWidget(status);
    column->addWidget(statusBox);
    auto* heading =
        new QLabel(QStringLiteral("لیست گیرندگان و هزینه‌ها:"), view);
    heading->setFont(bold);
    column->addWidget(heading);
    auto* scroll = new QScrollArea(view);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* rows = new QWidget;
    auto* rowColumn = new QVBoxLayout(rows);
    // A batch without recipients still gets one line, so the area under the heading is not left
    // blank.
    if (report.recipients.isEmpty()) {
        auto* empty =
            new QLabel(QStringLiteral("اطلاعات تفکیکی برای این ارسال ثبت نشده است"), rows);
        empty->setObjectName(QStringLiteral("smsNoRecipients"));
        rowColumn->addWidget(empty);
    }
    for (const QVariant& item : report.recipients) {
        // An entry that is not a map turns into an empty one, and its phone and status labels then
        // stay blank.
        const QVariantMap recipient = item.toMap();
        auto* row = new QFrame(rows);
        row->setObjectName(QStringLiteral("smsRecipient"));
        auto* line = new QHBoxLayout(row);
        auto* who = new QVBoxLayout;
        for (const char* key : {"receptor", "statustext"}) {
            auto* label = new QLabel(recipient.value(QLatin1String(key)).toString(), row);
            // A phone number would otherwise follow its own direction to the far side.
            label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
            who->addWidget(label);
        }
        line->addLayout(who, 1);
        line->addWidget(new QLabel(
            moneytext::rial(jsonnum::truncatedOr(recipient.value(QStringLiteral("cost")))), row));
        rowColumn->addWidget(row);
    }
    // The stretch takes up the spare height and keeps a short list of rows at the top.
    rowColumn->addStretch(1);
    scroll->setWidget(rows);
    column->addWidget(scroll, 1);
    return view;
}

}  // namespace

SMSPanelReport::SMSPanelReport(SendMessageApprove::Post post, QWidget* parent)
    : QWidget(parent), _post(std::move(post)) {
    setObjectName(QStringLiteral("SMSPanelReport"));
    setLayoutDirection(Qt::RightToLeft);
    // The badge, icon and link colours are worked out while a card is built, so a new style sheet
    // alone would leave them in the old theme. This is registered before _cards exists, which is
    // why _rebuild checks for it.
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(QStringLiteral("QFrame#smsCard { background: %1; border: 1px solid %2;"
                                     " border-radius: 14px; }"
                                     "QLabel#smsMuted { color: %3; }")
                          .arg(cssColor(colours.surface), cssColor(colours.divider),
                               colours.bodyMedium.name()));
        _rebuild();
    });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 14, 20, 14);
    auto* bar = new QHBoxLayout;
    bar->addWidget(new PageBackButton(this, this));
    auto* title = new QLabel(QStringLiteral("سوابق ارسال پیامک گروهی"), this);
    QFont font = title->font();
    font.setBold(true);
    font = AppFonts::scaled(font, 1.2);
    title->setFont(font);
    bar->addWidget(title);
    bar->addStretch(1);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("smsReportRefresh"));
    refresh->setAutoRaise(true);
    AppTheme::whenApplied(refresh, [refresh](const ThemeColors& colours) {
        refresh->setIcon(
            materialIcon(QStringLiteral("refresh"), IconStyle::Round, 24, colours.icon));
    });
    // The loading state is drawn before the request, so an answer that arrives at once is not
    // overwritten by it. _reports is left as it is, and the old cards come back if the request
    // fails.
    connect(refresh, &QToolButton::clicked, this, [this] {
        _loading = true;
        _rebuild();
        getData();
    });
    bar->addWidget(refresh);
    column->addLayout(bar);
    _status = new QLabel(this);
    _status->setAlignment(Qt::AlignCenter);
    _status->setObjectName(QStringLiteral("smsMuted"));
    column->addWidget(_status);
    _scroll = new QScrollArea(this);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    _cards = new QVBoxLayout(holder);
    _cards->setContentsMargins(0, 6, 0, 6);
    _cards->setSpacing(10);
    // This stretch must stay the last item of the layout: _rebuild clears down to it and inserts
    // the cards in front of it.
    _cards->addStretch(1);
    _scroll->setWidget(holder);
    column->addWidget(_scroll, 1);
    // Sets the status line before the request goes out, since getData itself redraws only when the
    // answer arrives.
    _rebuild();
    getData();
}

// Does not set _loading itself; a caller that wants the loading text sets it and redraws first, as
// the refresh button does. A failed request or an answer that cannot be read as a list keeps the
// earlier reports.
void SMSPanelReport::getData() {
    const userModel& user = constants::user();
    _post(QStringLiteral("apis/sms-reports-d"),
          {{QStringLiteral("code"), user.userCode}, {QStringLiteral("phone"), user.userName}}, this,
          [this](const HttpAnswer& answer) {
              if (!answer.ok) {
                  qWarning().noquote() << "Error fetching SMS reports: " + answer.error;
              } else if (const auto reports = SMSReportModel::listFrom(answer.json)) {
                  _reports = *reports;
              }
              // Reached on failure too, so the page cannot get stuck on the loading text. For the
              // same reason loaded() means that the request has ended, not that it succeeded.
              _loading = false;
              _rebuild();
              emit loaded();
          });
}

// The card has no parent until _rebuild inserts it into the layout. Its click keeps the index and
// not the reference, because `report` would dangle once _reports is replaced.
QWidget* SMSPanelReport::_card(int index) {
    const SMSReportModel& report = _reports.at(index);
    const ThemeColors& colours = AppTheme::current().colors;
    auto* card = new ClickableCard([this, index] { showReportDetails(index); });
    card->setObjectName(QStringLiteral("smsCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 10, 14, 10);
    auto* top = new QHBoxLayout;
    auto* badge = new QLabel(report.situation, card);
    badge->setObjectName(QStringLiteral("smsBadge"));
    const QColor colour = badgeColour(report.situation, colours);
    // The badge's ground is its text colour at alpha 40 of 255, about 16 percent, so the two match
    // in every theme.
    QColor ground = colour;
    ground.setAlpha(40);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 8px;"
                                        " padding: 2px 10px;")
                             .arg(colour.name(), cssColor(ground)));
    top->addWidget(badge);
    top->addStretch(1);
    auto* calendar = new QLabel(card);
    calendar->setPixmap(
        materialIcon(QStringLiteral("calendar_month"), IconStyle::Outlined, 18, colours.icon)
            .pixmap(18, 18));
    top->addWidget(calendar);
    top->addWidget(new QLabel(report.date, card));
    column->addLayout(top);
    auto* text = new QLabel(card);
    text->setWordWrap(true);
    // The preview keeps two lines and at most 160 characters. Three short lines show the first two
    // with an ellipsis, a single line of 200 characters is cut to 160 with an ellipsis, and one of
    // exactly 160 is shown whole.
    const QStringList lines = report.message.split(QLatin1Char('\n'));
    QString shown = lines.mid(0, 2).join(QLatin1Char('\n'));
    if (lines.size() > 2 || shown.size() > 160) {
        shown = shown.left(160) + QStringLiteral("…");
    }
    text->setText(shown);
    column->addWidget(text);
    auto* bottom = new QHBoxLayout;
    auto* numbers = new QLabel(
        QStringLiteral("تعداد شماره‌ها: ") + QString::number(report.numbers), card);
    numbers->setObjectName(QStringLiteral("smsMuted"));
    bottom->addWidget(numbers);
    bottom->addStretch(1);
    auto* link = new QLabel(
        QStringLiteral("مشاهده جزئیات ") + biditext::leftToRight(QStringLiteral("‹")), card);
    link->setStyleSheet(QStringLiteral("color: %1;").arg(colours.primary.name()));
    bottom->addWidget(link);
    column->addLayout(bottom);
    return card;
}

void SMSPanelReport::_rebuild() {
    if (!_cards) {
        return;
    }
    // Takes items from the front until only the closing stretch is left. takeAt hands over the
    // layout item but does not delete its widget, so both are deleted here.
    while (_cards->count() > 1) {
        QLayoutItem* item = _cards->takeAt(0);
        delete item->widget();
        delete item;
    }
    _status->setVisible(_loading || _reports.isEmpty());
    _status->setText(_loading ? QStringLiteral("در حال بارگذاری...")
                              : QStringLiteral("هیچ سابقه ارسالی یافت نشد"));
    // While loading, the cards stay cleared and only the status line shows, even if _reports still
    // holds the earlier list.
    if (_loading) {
        return;
    }
    for (int i = 0; i < _reports.size(); ++i) {
        // Inserting just before the stretch keeps list order: with only the stretch present the
        // first card goes to position 0, the next to position 1.
        _cards->insertWidget(_cards->count() - 1, _card(i));
    }
}

void SMSPanelReport::showReportDetails(int index) {
    if (index < 0 || index >= _reports.size()) {
        return;
    }
    BottomSheetOptions options;
    // The sheet takes 85 percent of the window's height, so 850 pixels in a window of 1000.
    options.height = window()->height() * 0.85;
    customModalBottomSheet(this, detailsSheet(_reports.at(index)), {}, options);
}
