/*
 * Builds the support page: a header, a body that switches between a loading mark, an empty state
 * and the message list, and a composer at the bottom. The list's model holds the messages; the
 * page itself keeps only the loading and sending flags and a counter for local keys. A load
 * replaces the model's messages as a whole, while a send puts its message in the list first, posts
 * it, and then finds it again by local key to record the outcome. The constructor must create
 * every widget before it styles them, picks the body page and starts the first load, because those
 * steps use the widget pointers without checking them. The network, the date and the dialler are
 * reached through the ports, so a caller can replace them.
 */
#include "screens/messanger/help_screen.h"

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "constants.h"
#include "platform/clock.h"
#include "platform/platform_services.h"
#include "platform/url_launcher.h"
#include "screens/auth/busy_indicator.h"
#include "screens/components/page_back_button.h"
#include "screens/components/program_logo.h"
#include "screens/messanger/help_message_list.h"
#include "services/http_client.h"
#include "theme/app_fonts.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QAbstractTextDocumentLayout>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

namespace {

// Both paths are posted with the user's code and phone; the send adds the message text and its
// product fields.
const QString kMessagesPath = QStringLiteral("apis/help/messages-d");
const QString kSendPath = QStringLiteral("apis/help/send-message-d");

// The logo in a circle with a small green dot: the page's mark in its header.
class SupportAvatar : public QWidget {
public:
    // The 44 pixel square leaves 2 pixels around the 40 pixel logo circle.
    explicit SupportAvatar(QWidget* parent) : QWidget(parent) { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override {
        const ThemeColors& c = AppTheme::current().colors;
        QPainter p(this);
        paintLogoCircle(p, QRectF(2, 2, 40, 40), c.surface, 1.5, QStringLiteral("headset_mic"));
        p.setRenderHint(QPainter::Antialiasing);
        // The outline has the surface colour, so a thin gap separates the dot from the logo. With
        // its 2 pixel pen the dot covers 29 to 42, still inside the 44 pixel widget.
        p.setPen(QPen(c.surface, 2));
        p.setBrush(c.success);
        p.drawEllipse(QRectF(30, 30, 11, 11));
    }
};

// A round button that shows a turning ring instead of its icon while a send runs.
QToolButton* roundButton(const QString& icon, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(tip);
    // This icon has the default colour; _applyLook replaces it with one in the theme's icon
    // colour, which is why the header keeps both buttons in members.
    button->setIcon(materialIcon(icon, IconStyle::Round, 22));
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    return button;
}

}  // namespace

// The ports hold functions, not objects, so the client and the launcher are looked up at each use
// and not when the page is made.
HelpScreenPorts defaultHelpScreenPorts() {
    HelpScreenPorts ports;
    ports.http = []() -> HttpClient& { return HttpClient::instance(); };
    ports.today = [] { return Clock::system().now().date(); };
    ports.urlLauncher = []() -> UrlLauncher& {
        // Static, because the port returns a reference that must stay valid after the call. It
        // stands in when no launcher is registered.
        static DesktopUrlLauncher fallback;
        auto* launcher = PlatformServices::instance().get<UrlLauncher>(
            QString::fromLatin1(platform_service_names::urlLauncher));
        return launcher ? *launcher : static_cast<UrlLauncher&>(fallback);
    };
    return ports;
}

HelpScreen::HelpScreen(QWidget* parent) : HelpScreen(defaultHelpScreenPorts(), parent) {}

// Takes the ports by value and moves them in. They must be in place before the body runs, since
// loadingData at its end already uses the HTTP port.
HelpScreen::HelpScreen(HelpScreenPorts ports, QWidget* parent)
    : QWidget(parent), _ports(std::move(ports)) {
    setObjectName(QStringLiteral("HelpScreen"));
    setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(_buildHeader());

    _body = new QStackedWidget(this);
    _body->setObjectName(QStringLiteral("helpBody"));
    auto* loading = new QWidget(_body);
    loading->setObjectName(QStringLiteral("helpLoading"));
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(new BusyIndicator(36, loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch();
    _list = new HelpMessageList(_body);
    // The order of these three calls fixes the page numbers that _showState uses: 0 loading, 1
    // empty, 2 the list.
    _body->addWidget(loading);
    _body->addWidget(_buildEmptyState());
    _body->addWidget(_list);
    layout->addWidget(_body, 1);
    layout->addWidget(_buildComposer());

    // Registered only after the header, the body and the composer exist, since _applyLook touches
    // widgets in all three.
    AppTheme::whenApplied(this, [this](const ThemeColors&) { _applyLook(); });
    // _loading starts as true, so this shows the loading mark until the first answer arrives.
    _showState();
    loadingData();
}

// Returns the model's own list, not a copy, so later sends and reloads are seen through the same
// reference.
const QList<HelpMessage>& HelpScreen::messages() const {
    return _list->messageModel()->messages();
}

QWidget* HelpScreen::_buildHeader() {
    auto* header = new QWidget(this);
    _header = header;
    // _applyLook's style sheet selects the header by this name, which keeps the background and
    // border off its child widgets. Change both together.
    header->setObjectName(QStringLiteral("helpHeader"));
    header->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    _back = new PageBackButton(this, header);
    row->addWidget(_back);
    row->addWidget(new SupportAvatar(header));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto* title = new QLabel(QStringLiteral("مرکز پشتیبانی سولوانتا"), header);
    title->setObjectName(QStringLiteral("helpTitle"));
    QFont bold = AppFonts::scaled(title->font(), 1.15);
    bold.setBold(true);
    title->setFont(bold);
    auto* subtitle = new QLabel(
        QStringLiteral("پاسخگوی برخط و پیگیری تیکت‌ها"), header);
    // Kept in a member because _applyLook gives it the faint text colour again for each theme.
    _subtitle = subtitle;
    subtitle->setFont(AppFonts::scaled(subtitle->font(), 0.85));
    titles->addWidget(title);
    titles->addWidget(subtitle);
    row->addLayout(titles);
    row->addStretch();
    auto* refreshButton = roundButton(QStringLiteral("refresh"),
                                      QStringLiteral("بروزرسانی پیام‌ها"), header);
    refreshButton->setObjectName(QStringLiteral("helpRefresh"));
    connect(refreshButton, &QToolButton::clicked, this, &HelpScreen::refresh);
    auto* callButton =
        roundButton(QStringLiteral("call"), QStringLiteral("تماس با پشتیبانی"), header);
    callButton->setObjectName(QStringLiteral("helpCall"));
    connect(callButton, &QToolButton::clicked, this, &HelpScreen::showCallList);
    row->addWidget(refreshButton);
    row->addWidget(callButton);
    _refreshButton = refreshButton;
    _callButton = callButton;
    return header;
}

// Page 1 of the body. The stretches above and below keep the column centred vertically, and its
// call button opens the same list as the one in the header.
QWidget* HelpScreen::_buildEmptyState() {
    auto* empty = new QWidget(this);
    empty->setObjectName(QStringLiteral("helpEmpty"));
    auto* outer = new QHBoxLayout(empty);
    outer->setContentsMargins(40, 20, 40, 20);
    // A column of readable width in the middle: a wrapped label needs a width of its own.
    auto* middle = new QWidget(empty);
    middle->setMaximumWidth(540);
    auto* column = new QVBoxLayout(middle);
    column->setSpacing(12);
    column->addStretch();
    auto* icon = new QLabel(middle);
    _emptyIcon = icon;
    icon->setAlignment(Qt::AlignCenter);
    auto* title = new QLabel(QStringLiteral("به پشتیبانی سولوانتا خوش آمدید"), middle);
    QFont bold = AppFonts::scaled(title->font(), 1.2);
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    auto* text = new QLabel(
        QStringLiteral(
            "هرگونه سوال، مشکل در ثبت فاکتورها، گزارش خطا یا راهنمایی درباره سامانه را در این بخش ارسال نمایید تا در اسرع وقت پاسخ داده شود."),
        middle);
    text->setWordWrap(true);
    _emptyText = text;
    text->setAlignment(Qt::AlignCenter);
    auto* call = new QPushButton(QStringLiteral("تماس فوری با کارشناسان"), middle);
    _callNow = call;
    call->setObjectName(QStringLiteral("helpCallNow"));
    call->setProperty("variant", QStringLiteral("outlined"));
    call->setCursor(Qt::PointingHandCursor);
    connect(call, &QPushButton::clicked, this, &HelpScreen::showCallList);
    column->addWidget(icon);
    column->addWidget(title);
    column->addWidget(text);
    column->addSpacing(6);
    column->addWidget(call, 0, Qt::AlignHCenter);
    column->addStretch();
    outer->addWidget(middle);
    return empty;
}

QWidget* HelpScreen::_buildComposer() {
    auto* bar = new QWidget(this);
    _composer = bar;
    bar->setObjectName(QStringLiteral("helpComposer"));
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(10);
    _field = new QPlainTextEdit(bar);
    _field->setObjectName(QStringLiteral("helpField"));
    _field->setPlaceholderText(QStringLiteral("پیام یا سوال خود را بنویسید..."));
    // Tab moves on to the next widget and does not insert a tab character in the message.
    _field->setTabChangesFocus(true);
    _field->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    // Lets eventFilter see key presses before the field does, so that Enter can send.
    _field->installEventFilter(this);
    // Queued: the document's layout has its new size only after the change is handled.
    connect(_field->document(), &QTextDocument::contentsChanged, this, &HelpScreen::_fitField,
            Qt::QueuedConnection);
    row->addWidget(_field, 1);

    // A fixed box without a layout, so the button and the ring can lie on top of each other. The
    // ring is placed by hand: (46 - 24) / 2 = 11 pixels from each edge.
    auto* sendBox = new QWidget(bar);
    sendBox->setFixedSize(46, 46);
    _send = new QToolButton(sendBox);
    _send->setObjectName(QStringLiteral("helpSend"));
    _send->setToolTip(QStringLiteral("ارسال پیام"));
    _send->setCursor(Qt::PointingHandCursor);
    _send->setIconSize(QSize(22, 22));
    _send->setFixedSize(46, 46);
    connect(_send, &QToolButton::clicked, this, &HelpScreen::_sendMessage);
    _sendRing = new BusyIndicator(24, sendBox);
    _sendRing->move(11, 11);
    _sendRing->hide();
    // Aligned to the bottom, so the button stays by the last line when the field grows.
    row->addWidget(sendBox, 0, Qt::AlignBottom);
    // Sets the starting height directly, since the queued connection acts only after a change of
    // the text.
    _fitField();
    return bar;
}

void HelpScreen::_fitField() {
    // One to four lines high; a plain text document measures its height in lines.
    const QFontMetrics metrics(_field->font());
    const qreal measured = _field->document()->documentLayout()->documentSize().height();
    const int lines = std::clamp(int(std::ceil(measured)), 1, 4);
    // What surrounds the lines: the frame and the document margin, each on two sides. With line
    // spacing 20, frame width 1 and margin 4 this is 2 + 8 = 10, so three lines give a height of
    // 70, and seven lines are held at four, which gives 90.
    const int frame = 2 * _field->frameWidth() + int(_field->document()->documentMargin() * 2);
    _field->setFixedHeight(lines * metrics.lineSpacing() + frame);
}

// Handles the Enter key for the composer. Only Shift is checked, so Enter with Ctrl or Alt sends
// as well.
bool HelpScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _field && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Enter sends; Shift+Enter starts a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            !(key->modifiers() & Qt::ShiftModifier)) {
            _sendMessage();
            // Consumes the key even when _sendMessage did nothing, for empty text or a send still
            // running; otherwise the field would insert a line break.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void HelpScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _fitField();  // the style's padding is known once the field is polished
    // The first load starts in the constructor and may finish before the page is visible, so the
    // scroll is made here too. It runs on each show, so a reader's earlier position is not kept.
    if (!_loading && !messages().isEmpty()) {
        _list->scrollToNewest();
    }
}

// Picks the body page from _loading and the message count. Loading wins: a message sent during a
// refresh is already in the list but appears only once the answer comes. Call this after changing
// either of the two.
void HelpScreen::_showState() {
    if (_loading) {
        _body->setCurrentIndex(0);
    } else if (messages().isEmpty()) {
        _body->setCurrentIndex(1);
    } else {
        _body->setCurrentIndex(2);
    }
}

void HelpScreen::_error(const QString& text) {
    showError(this, text, 3);
}

// Does not set _loading itself; refresh does that first. Called alone, it leaves the present page
// up until the answer comes.
void HelpScreen::loadingData() {
    const userModel& user = constants::user();
    const FormFields fields = {{QStringLiteral("code"), user.userCode},
                               {QStringLiteral("phone"), user.userName}};
    _ports.http().postForm(kMessagesPath, fields, this, [this](const HttpAnswer& answer) {
        // Stays empty unless the request succeeded with status 200 and the answer could be read.
        // An empty list is still a successful load: it clears the conversation and leads to the
        // empty state.
        std::optional<QList<HelpMessage>> loaded;
        if (answer.ok && answer.status == 200) {
            loaded = help_messages::readLoadAnswer(answer.json);
        }
        if (!answer.ok && !answer.error.isEmpty()) {
            qDebug().noquote() << "Error fetching help messages:" << answer.error;
        }
        if (loaded) {
            // Replaces the whole list, including a message whose send is still running, so that
            // send's answer may no longer find its local key. Moving the list out leaves the
            // optional engaged, so the second test of loaded below still holds.
            _list->messageModel()->setMessages(std::move(*loaded));
            _list->syncSpinner();
        }
        // Cleared on failure as well, so the loading mark goes away and the earlier messages, or
        // the empty state, come back.
        _loading = false;
        _showState();
        // Scrolls only after _showState has made the list the current page; a failed load does not
        // ask for a scroll.
        if (loaded) {
            _list->scrollToNewest();
        }
    });
}

void HelpScreen::refresh() {
    _loading = true;
    _showState();
    loadingData();
}

// Keeps the flag, the button and the ring in step. Disabling the button does not stop Enter in the
// field, so _sendMessage checks the flag itself.
void HelpScreen::_setSending(bool sending) {
    _sending = sending;
    _send->setEnabled(!sending);
    // The ring stands where the icon was.
    _send->setIcon(sending ? QIcon() : _sendIcon());
    _sendRing->setVisible(sending);
}

QIcon HelpScreen::_sendIcon() const {
    // Send points left in a right-to-left page.
    const QColor colour = AppTheme::current().colors.onPrimary;
    // Scaling x by -1 mirrors the picture left to right and leaves its height as it is.
    return QIcon(materialPixmap(QStringLiteral("send"), IconStyle::Round, 22, colour)
                     .transformed(QTransform().scale(-1, 1)));
}

// Style sheets, palettes and pixmaps hold fixed colours, so all of them are made anew each time a
// theme is applied.
void HelpScreen::_applyLook() {
    const ThemeColors& c = AppTheme::current().colors;
    // HexArgb writes the colour with its alpha, so a translucent theme colour stays translucent in
    // the style sheet.
    _header->setStyleSheet(
        QStringLiteral("#helpHeader { background: %1; border-bottom: 1px solid %2; }")
            .arg(c.appBar.name(QColor::HexArgb), c.divider.name(QColor::HexArgb)));
    _composer->setStyleSheet(
        QStringLiteral("#helpComposer { background: %1; border-top: 1px solid %2; }")
            .arg(c.surface.name(QColor::HexArgb), c.divider.name(QColor::HexArgb)));
    for (QLabel* faintLabel : {_subtitle, _emptyText}) {
        QPalette faint = faintLabel->palette();
        faint.setColor(QPalette::WindowText, c.bodyMedium);
        faintLabel->setPalette(faint);
    }
    _refreshButton->setIcon(materialIcon(QStringLiteral("refresh"), IconStyle::Round, 22, c.icon));
    _callButton->setIcon(materialIcon(QStringLiteral("call"), IconStyle::Round, 22, c.icon));
    _emptyIcon->setPixmap(
        materialPixmap(QStringLiteral("headset_mic"), IconStyle::Round, 72, c.primary));
    _callNow->setIcon(materialIcon(QStringLiteral("call"), IconStyle::Round, 18, c.primary));
    // A radius of 23 is half the 46 pixel button, which makes it a circle. A factor below 100
    // darkens: in a dark theme a brightness of 200 becomes 140 while the button is disabled, and
    // in a light theme 140 brightens it.
    _send->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 23px; }"
                                        "QToolButton:disabled { background: %2; }")
                             .arg(c.primary.name(), c.primary.lighter(c.dark ? 70 : 140).name()));
    _sendRing->setColor(c.onPrimary);
    // Passes the present state unchanged, only to have the send icon drawn in the new colour, or
    // left out while a send runs.
    _setSending(_sending);
}

// Shows the message at once and posts it afterwards. Text of only white space is ignored, and one
// send runs at a time; during a send the typed text stays in the field.
void HelpScreen::_sendMessage() {
    const QString text = _field->toPlainText().trimmed();
    if (text.isEmpty() || _sending) {
        return;
    }
    HelpMessage message;
    // Holds the place of the server's id, which is set once the message is accepted.
    message.id = -1;
    message.text = text;
    message.date = _ports.today ? _ports.today() : Clock::system().now().date();
    message.sending = true;
    message.type = 0;
    // Counted up before use, so the first key is 1 and no two messages sent from this page share
    // one.
    message.localKey = ++_nextLocalKey;
    const int key = message.localKey;
    _list->messageModel()->prepend(message);
    _list->syncSpinner();
    _setSending(true);
    // The text was copied above, so the request still has it. A failed send does not put it back
    // in the field; it stays readable in the list.
    _field->clear();
    // Needed for the first message, which turns the empty state into the list.
    _showState();
    _list->scrollToNewest();

    const userModel& user = constants::user();
    const FormFields fields = {{QStringLiteral("code"), user.userCode},
                               {QStringLiteral("phone"), user.userName},
                               {QStringLiteral("message"), text},
                               {QStringLiteral("productId"), QStringLiteral("0")},
                               {QStringLiteral("hasProduct"), QStringLiteral("0")},
                               {QStringLiteral("providerId"), QString()}};
    // Captures the key and not a pointer to the message, because a reload may replace the list
    // before the answer comes.
    _ports.http().postForm(kSendPath, fields, this, [this, key](const HttpAnswer& answer) {
        HelpMessageModel* model = _list->messageModel();
        // Null when a reload has replaced the message. The mark is then skipped, but errors are
        // still shown and the composer is still released.
        HelpMessage* sent = model->findLocal(key);
        // Accepted only when "check" is the JSON boolean true. An absent key, the number 1 or the
        // text "true" counts as refused.
        const bool accepted =
            answer.ok && answer.json.value(QStringLiteral("check")) == QJsonValue(true);
        if (sent) {
            sent->sending = false;
            if (accepted) {
                sent->id = help_messages::sentMessageId(answer.json);
            } else {
                // Not acknowledged: it stays in the list, marked as not sent.
                sent->failed = true;
            }
            model->changed(sent);
        }
        // Tells a failed request apart from an answer that did not confirm the message; either way
        // the message is marked as failed if it is still in the list.
        if (!answer.ok) {
            _error(QStringLiteral("ارتباط با سرور پشتیبانی برقرار نشد"));
        } else if (!accepted) {
            _error(QStringLiteral("خطا در ارسال پیام به پشتیبانی"));
        }
        // Comes after the sending mark is cleared, so the ring is judged by the new state. Both
        // calls run for every outcome, or the composer would stay locked.
        _list->syncSpinner();
        _setSending(false);
    });
}

// Builds the sheet anew on each call with the colours of the moment, so _applyLook has no part in
// its look.
void HelpScreen::showCallList() {
    const ThemeColors& c = AppTheme::current().colors;
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("helpCallList"));
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("تماس با پشتیبانی سولوانتا"), sheet);
    QFont bold = AppFonts::scaled(title->font(), 1.15);
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    auto* hours = new QLabel(
        QStringLiteral("ساعات پاسخگویی: شنبه تا چهارشنبه ۹ الی ۱۸ | پنجشنبه ۹ الی ۱۴"), sheet);
    hours->setAlignment(Qt::AlignCenter);
    QPalette faint = hours->palette();
    faint.setColor(QPalette::WindowText, c.bodyMedium);
    hours->setPalette(faint);
    column->addWidget(title);
    column->addWidget(hours);
    column->addSpacing(6);

    const QList<std::pair<QString, QString>> lines = {
        {supportTitle(), constants::supportPhone()},
        {salesTitle(), constants::salesPhone()},
    };
    int row = 0;
    for (const auto& [name, number] : lines) {
        auto* card = new QWidget(sheet);
        // The row number makes each name unique: callRow0 and callRow1. The style sheet below
        // selects by it, so the background stays on the card and off its labels.
        card->setObjectName(QStringLiteral("callRow%1").arg(row));
        card->setAttribute(Qt::WA_StyledBackground);
        card->setStyleSheet(QStringLiteral("#callRow%1 { background: %2; border-radius: 12px; }")
                                .arg(row)
                                .arg(c.inputFill.name(QColor::HexArgb)));
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(14, 10, 14, 10);
        auto* icon = new QLabel(card);
        icon->setPixmap(
            materialPixmap(QStringLiteral("support_agent"), IconStyle::Round, 26, c.primary));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* nameLabel = new QLabel(name, card);
        QFont strong = nameLabel->font();
        strong.setBold(true);
        nameLabel->setFont(strong);
        auto* numberLabel = new QLabel(number, card);
        numberLabel->setObjectName(QStringLiteral("callNumber"));
        // Digits read left to right but keep to the right under the title.
        numberLabel->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
        numberLabel->setPalette(faint);
        texts->addWidget(nameLabel);
        texts->addWidget(numberLabel);
        auto* call = new QPushButton(QStringLiteral("تماس"), card);
        call->setObjectName(QStringLiteral("callButton%1").arg(row));
        call->setIcon(materialIcon(QStringLiteral("call"), IconStyle::Round, 18, c.onPrimary));
        call->setCursor(Qt::PointingHandCursor);
        // The sheet's button refers to the page, so a guarded pointer lets the handler notice when
        // the page has been destroyed.
        QPointer<HelpScreen> self(this);
        // The number is copied into the handler, since the list it comes from is gone when this
        // method returns. With the sheet as context, the connection ends with the sheet.
        connect(call, &QPushButton::clicked, sheet, [self, sheet, number = number] {
            // The sheet is told to close before the call starts, and the page pointer is tested
            // only after that.
            CustomModalBottomSheet::closeEnclosing(sheet);
            if (self) {
                self->makePhoneCall(number);
            }
        });
        line->addWidget(icon);
        line->addLayout(texts, 1);
        line->addWidget(call);
        column->addWidget(card);
        ++row;
    }
    column->addStretch();
    BottomSheetOptions options;
    options.height = 330;
    customModalBottomSheet(this, sheet, {}, options);
}

// Turns the number into a tel link, so 123 becomes tel:123, and hands it to the launcher. A link
// that cannot be opened and a launch that fails each give their own error.
void HelpScreen::makePhoneCall(const QString& number) {
    QUrl link;
    link.setScheme(QStringLiteral("tel"));
    link.setPath(number);
    UrlLauncher& launcher = _ports.urlLauncher();
    if (!launcher.canLaunch(link)) {
        _error(QStringLiteral("امکان برقراری تماس با شماره ") + number +
               QStringLiteral(" میسر نیست"));
        return;
    }
    if (!launcher.launch(link)) {
        _error(QStringLiteral("خطا در برقراری تماس"));
    }
}
