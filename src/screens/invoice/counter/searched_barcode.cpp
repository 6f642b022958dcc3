/*
 * Builds the sales counter screen and connects its widgets, keys and dialogs to one shared invoice
 * state. Actions from buttons and shortcuts go into the state or the tabs; the state answers with
 * signals that refresh the widgets, show notices or open the print sheet. Typed and scanned keys
 * pass through the key handler: when a burst begins the focused field is remembered, and when it
 * proves to be a scan that field is put back before the code is looked up. Both ways of finishing
 * a sale first stop at a held number field. The tabs must be destroyed before the state.
 */
#include "screens/invoice/counter/searched_barcode.h"

#include "screens/home/home_key_handler.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/choice_dialog.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/modal_loop.h"
#include "components/number_entry.h"
#include "components/show_message.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/invoice/counter/invoice_panel.h"
#include "screens/invoice/counter/invoice_tabs_bar.h"
#include "screens/invoice/counter/held_invoices_sheet.h"
#include "screens/invoice/counter/full_screen_wave_painter.h"
#include "screens/invoice/counter/voice_listening_dialog.h"
#include "platform/speech_recognition.h"
#include "util/money_text.h"
#include <QDialog>
#include <cmath>
#include <QDialogButtonBox>
#include <QFormLayout>
#include "screens/invoice/counter/catalogue_pane.h"
#include "screens/invoice/counter/counter_key_handler.h"
#include "screens/invoice/counter/customer_card.h"
#include "screens/invoice/counter/invoice_line_card.h"
#include "screens/invoice/counter/lay_out_now.h"
#include "screens/invoice/counter/invoice_shortcuts_dialog.h"
#include "screens/setting/sms_template_selector_page.h"
#include "screens/components/message_button.h"
#include "providers/notifier_store_products.h"
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include "screens/invoice/printing/print_factor.h"
#include "services/sync_service.h"
#include "providers/connecting_state.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "screens/auth/auth_ports.h"
#include "theme/app_fonts.h"

namespace {

// Setting a style sheet, even the one in force, restyles the widget and lays out its parent.
void setStyleSheetIfChanged(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet) {
        widget->setStyleSheet(sheet);
    }
}

// The pixmap stays 20 × 20 whatever the scale, so a pulsing dot doesn't move its neighbours. At
// scale 1.3 the dot is 8 × 1.3 = 10.4 wide and starts at (20 - 10.4) / 2 = 4.8; above 2.5 it would
// be cut off.
QPixmap dot(const QColor& colour, qreal scale) {
    const int size = 20;
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    const qreal d = 8 * scale;
    painter.drawEllipse(QRectF((size - d) / 2, (size - d) / 2, d, d));
    return pixmap;
}

}  // namespace

SearchedBarcode::SearchedBarcode(DB& db, const QString& initialBarcode, CounterServices services,
                                 QWidget* parent)
    : QWidget(parent), _db(db), _initialBarcode(initialBarcode) {
    setObjectName(QStringLiteral("SearchedBarcode"));
    setLayoutDirection(Qt::RightToLeft);
    const RootHolderLookup& holders = rootHolderLookup();
    // What the caller passed wins; the root holders only fill the gaps, and either service may
    // still be null afterwards. This has to happen before the state is built, since the state
    // receives the completed set.
    if (!services.connection && holders.connectingState) {
        services.connection = holders.connectingState(nullptr);
    }
    if (!services.statistics && holders.statistics) {
        services.statistics = holders.statistics(nullptr);
    }
    _state = new SearchedBarcodeState(services, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    layout->addWidget(_buildHeader());
    _buildScannerStatusBadge();
    _tabs = new CounterTabs(*_state, _tabPrompts(), services.clock, this);
    // The badge had to exist before the tab bar, which takes it in its constructor. Building it
    // put it into this column, so it is taken out again here before the bar gets it.
    layout->removeWidget(_scannerBadge);
    _tabsBar = new InvoiceTabsBar(*_tabs, _scannerBadge, this);
    ConnectingState* connection = services.connection;
    // The pointer is copied, so the bar can ask at any time without reaching back into `services`,
    // a parameter that is gone after construction. No connection service counts as offline.
    _tabsBar->isOnline = [connection] { return connection && connection->online(); };
    layout->addWidget(_tabsBar);
    connect(_tabs, &CounterTabs::notice, this,
            [this](CounterNotice kind, const QString& text, int seconds) {
                if (kind == CounterNotice::Error) {
                    showError(this, text, seconds);
                } else {
                    showSuccess(this, text, seconds);
                }
            });

    auto* body = new QHBoxLayout;
    _panel = new InvoicePanel(_db, *_state, this);
    connect(_panel, &InvoicePanel::voiceRequested, this, [this] {
        NotifierStoreProducts* products = nullptr;
        if (const RootHolderLookup& holders = rootHolderLookup(); holders.products) {
            // Looked up at each request, so the dialog works with the products of that moment.
            // Without a holder the list is empty and listening still starts.
            products = holders.products(window());
        }
        _listen(products ? products->productList() : QList<StoreProducts>());
    });
    body->addWidget(_panel, 3);
    // The catalogue grid takes the other two fifths.
    _catalogue = new CataloguePane(_db, *_state, this);
    body->addWidget(_catalogue, 2);
    layout->addLayout(body, 1);
    layout->addWidget(_buildBottomBar());

    // Every change refreshes the whole screen, so _refresh() has to stay cheap and must not itself
    // change the state.
    connect(_state, &SearchedBarcodeState::changed, this, &SearchedBarcode::_refresh);
    // Another invoice takes the fields: what was typed into them for the old one holds nothing.
    connect(_state, &SearchedBarcodeState::suggestionsClosed, this,
            [this] { NumberEntry::releaseAll(this); });
    connect(_state, &SearchedBarcodeState::notice, this,
            [this](CounterNotice kind, const QString& text, int seconds) {
                switch (kind) {
                    case CounterNotice::Error:
                        showError(this, text, seconds);
                        break;
                    case CounterNotice::Success:
                        showSuccess(this, text, seconds);
                        break;
                    case CounterNotice::Info:
                        showInfo(this, text, seconds);
                        break;
                }
            });
    connect(_state, &SearchedBarcodeState::printRequested, this, &SearchedBarcode::_openPrintSheet);

    // The handler knows the counter only through these callbacks. Shortcuts call the same
    // functions as the buttons, so a check added to _confirmSale() or _sendToCardReader() covers
    // both ways in.
    CounterKeyActions keys;
    keys.showShortcuts = [this] { _showInvoiceShortcutsDialog(); };
    keys.holdInvoice = [this] { _tabs->_holdCurrentInvoice(); };
    keys.addTab = [this] { _tabs->_addNewTab(); };
    keys.showHeldInvoices = [this] { _showHeldInvoicesSheet(); };
    keys.closeTab = [this] { _tabs->closeActiveTab(); };
    keys.isSubmitting = [this] { return _state->isSubmitting(); };
    keys.approve = [this] { _confirmSale(); };
    keys.sendPayment = [this] { _sendToCardReader(); };
    keys.focusCustomerPhone = [this] { _panel->customerPhoneField()->setFocus(); };
    keys.focusProductSearch = [this] { _panel->productSearchField()->setFocus(); };
    keys.dropFocus = [this] {
        _panel->productSearchField()->clearFocus();
        _panel->customerPhoneField()->clearFocus();
        _panel->_removeOverlay();
        // Some other field, such as a quantity, may have the focus. The ancestor test leaves a
        // widget outside the counter alone.
        if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
            focused->clearFocus();
        }
    };
    // Keys typed into a sheet, dialog or page above the counter are theirs.
    keys.covered = [this] { return !WindowKeyListener::isInFront(this); };
    keys.inputFocused = [] {
        QWidget* focused = QApplication::focusWidget();
        return qobject_cast<QLineEdit*>(focused) || qobject_cast<QAbstractSpinBox*>(focused) ||
               qobject_cast<QTextEdit*>(focused) || qobject_cast<QPlainTextEdit*>(focused);
    };
    keys.burstStarts = [this] { _burstStarts(); };
    keys.handOver = [this](const QString& code, bool scan) { handOverCode(code, scan); };
    _keys = new CounterKeyHandler(keys, services.clock, this);
    _keys->install();
    // These two flags are shared by the whole program, and the destructor sets them back. A new
    // way of closing the counter must still end in that destructor, or the home page's keys stay
    // off.
    counterShortcutsActive() = true;
    homeShortcutsActive() = false;  // the home page's keys rest while the counter is open

    // One pulse is 500 ms out and 500 ms back: the dot grows from 8 to 10.4 pixels and shrinks
    // again. The timer below starts the next one.
    _controller.setDuration(500);
    _controller.setStartValue(1.0);
    _controller.setEndValue(1.3);
    _controller.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (!_state->onlineApp()) {
            _onlineDot->setPixmap(dot(AppTheme::current().colors.danger, value.toDouble()));
            // An invalid colour marks the dot as drawn by the animation, so the next _refresh()
            // that is free to draw sees a difference and puts the full-size resting dot back.
            _restingDot = QColor();
        }
    });
    connect(&_controller, &QVariantAnimation::finished, this, [this] {
        // Only the outward run starts another; the way back ends here, otherwise the dot would
        // pulse without a pause.
        if (_controller.direction() == QAbstractAnimation::Forward) {
            _controller.setDirection(QAbstractAnimation::Backward);
            _controller.start();
        }
    });
    // The timer keeps ticking while online and simply does nothing then, so no code has to stop it
    // when the switch is turned on. The direction is set again because the last pulse left it
    // backward.
    connect(&_offlinePulseTimer, &QTimer::timeout, this, [this] {
        if (!_state->onlineApp()) {
            _controller.setDirection(QAbstractAnimation::Forward);
            _controller.start();
        }
    });

    connect(_state, &SearchedBarcodeState::scannerStatusChanged, this,
            &SearchedBarcode::_buildScannerStatusBadge);

    // The loads come after the connections above, so whatever the state emits while loading
    // already reaches the widgets. The closing _refresh() shows the starting state even if nothing
    // was emitted.
    _state->getData();
    _state->_loadCategories();
    _state->_loadProducts(true);
    _startOfflineAnimationTimer();
    _tabs->_loadPersistedTabs();
    _refresh();
    // On the first frame: the counter takes the keys, and an opening barcode enters as a scan.
    QTimer::singleShot(0, this, [this] {
        setFocus();
        if (!_initialBarcode.isEmpty()) {
            // `scan` is false because no burst typed this code into a field: there is nothing to
            // clean, and the code goes straight to the lookup.
            handOverCode(_initialBarcode, false);
        }
    });
}

SearchedBarcode::~SearchedBarcode() {
    // The tabs write the screen's invoice a last time, so they go before the state.
    delete _tabsBar;
    // The bar was built on the tabs, so it has to be gone before them.
    delete _tabs;
    counterShortcutsActive() = false;
    homeShortcutsActive() = true;
    _offlinePulseTimer.stop();
    _controller.stop();
}

QWidget* SearchedBarcode::_buildHeader() {
    const ThemeColors& c = AppTheme::current().colors;
    auto* header = new QWidget(this);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    auto* back = new QToolButton(header);
    back->setObjectName(QStringLiteral("backButton"));
    back->setIcon(materialIcon(QStringLiteral("arrow_forward"), IconStyle::Round, 24, c.icon));
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        // The tabs are told before the page is popped, while the state and widgets still exist.
        // The pop itself happens only when this page is the one in front, so a second click during
        // the change can't remove the page below.
        _tabs->leaveScreen();
        if (Navigator* nav = Navigator::of(this)) {
            if (nav->canPop() && nav->isCurrent(this)) {
                nav->pop();
            }
        }
    });
    row->addWidget(back);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("ثبت فاکتور فروش"), header);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 17px;"));
    auto* subtitle = new QLabel(header);
    subtitle->setText(QStringLiteral("ثبت و صدور فاکتور جدید"));
    auto* subtitleRow = new QHBoxLayout;
    auto* green = new QLabel(header);
    green->setPixmap(dot(c.success, 1.0));
    subtitleRow->addWidget(green);
    subtitleRow->addWidget(subtitle);
    subtitleRow->addStretch(1);
    titles->addWidget(title);
    titles->addLayout(subtitleRow);
    row->addLayout(titles);
    row->addStretch(1);

    _shortcutsButton = new QPushButton(QStringLiteral("F1 کلیدها"), header);
    _shortcutsButton->setObjectName(QStringLiteral("shortcutsButton"));
    _shortcutsButton->setProperty("variant", QStringLiteral("outlined"));
    _shortcutsButton->setIcon(materialIcon(QStringLiteral("keyboard"), IconStyle::Round, 18));
    _shortcutsButton->setToolTip(QStringLiteral("راهنمای کلیدهای میانبر فاکتور (F1)"));
    // A click on the button leaves the keyboard focus in the field being typed into.
    _shortcutsButton->setFocusPolicy(Qt::NoFocus);
    connect(_shortcutsButton, &QPushButton::clicked, this,
            &SearchedBarcode::_showInvoiceShortcutsDialog);
    row->addWidget(_shortcutsButton);

    _smsButton = new MessageButton([this] { _state->sendInvoiceSms(); },
                                   [this] { _openSmsTemplates(); }, header);
    _smsButton->setToolTip(QStringLiteral("ارسال پیامک فاکتور"));
    row->addWidget(_smsButton);

    auto* badge = new QFrame(header);
    badge->setObjectName(QStringLiteral("onlineBadge"));
    badge->setStyleSheet(
        QStringLiteral("#onlineBadge { border: 1px solid %1; border-radius: 14px; }")
            .arg(cssColor(c.divider)));
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(10, 2, 10, 2);
    _onlineDot = new QLabel(badge);
    _onlineText = new QLabel(badge);
    _onlineText->setObjectName(QStringLiteral("onlineText"));
    _onlineSwitch = new QCheckBox(badge);
    _onlineSwitch->setObjectName(QStringLiteral("onlineSwitch"));
    // clicked comes only from the person, not from setChecked(). _refresh() sets the box on every
    // state change, and with toggled that would feed back into setOnlineApp().
    connect(_onlineSwitch, &QCheckBox::clicked, this, [this](bool on) {
        _state->setOnlineApp(on);
        if (!on) {
            // Starts the interval anew, so the first pulse comes a full five seconds after going
            // offline rather than at whatever point the running timer had reached.
            _startOfflineAnimationTimer();
        }
    });
    badgeRow->addWidget(_onlineDot);
    badgeRow->addWidget(_onlineText);
    badgeRow->addWidget(_onlineSwitch);
    row->addWidget(badge);
    return header;
}

QWidget* SearchedBarcode::_buildBottomBar() {
    const ThemeColors& c = AppTheme::current().colors;
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    _approve = new QPushButton(QStringLiteral("ثبت فاکتور"), bar);
    _approve->setObjectName(QStringLiteral("approveButton"));
    _approve->setToolTip(
        QStringLiteral("ثبت و تایید نهایی فاکتور فروش (کلید میانبر: F9 یا Ctrl+A)"));
    _approve->setMinimumHeight(44);
    _approve->setIcon(
        materialIcon(QStringLiteral("check_circle"), IconStyle::Round, 22, c.onPrimary));
    connect(_approve, &QPushButton::clicked, this, &SearchedBarcode::_confirmSale);
    _cardReader = new QPushButton(QStringLiteral("کارتخوان"), bar);
    _cardReader->setObjectName(QStringLiteral("cardReaderButton"));
    _cardReader->setToolTip(
        QStringLiteral("ارسال مبلغ به دستگاه کارتخوان پوز (کلید میانبر: F10 یا Ctrl+S)"));
    _cardReader->setProperty("variant", QStringLiteral("outlined"));
    _cardReader->setMinimumHeight(44);
    _cardReader->setIcon(
        materialIcon(QStringLiteral("credit_card"), IconStyle::Outlined, 22, c.primary));
    connect(_cardReader, &QPushButton::clicked, this, &SearchedBarcode::_sendToCardReader);
    row->addWidget(_approve, 3);
    row->addWidget(_cardReader, 2);
    return bar;
}

void SearchedBarcode::_refresh() {
    const ThemeColors& c = AppTheme::current().colors;
    _panel->refresh();
    const bool submitting = _state->isSubmitting();
    // The two tests differ on purpose of display: the button is off for as long as a sale is under
    // way, but its text speaks of sending only while the state is submitting. It can therefore be
    // disabled with its usual text.
    _approve->setEnabled(!_state->saleUnderWay());
    _approve->setText(submitting ? QStringLiteral("در حال ارسال...")
                                 : QStringLiteral("ثبت فاکتور"));
    const bool online = _state->onlineApp();
    _onlineSwitch->setChecked(online);
    _onlineText->setText(online ? QStringLiteral("آنلاین") : QStringLiteral("آفلاین"));
    setStyleSheetIfChanged(_onlineText, QStringLiteral("color: %1; font-weight: bold;")
                                            .arg(cssColor(online ? c.success : c.danger)));
    // While offline, a running pulse owns the dot, and drawing here would make it jump back to
    // full rest size. Online wins at once, even in mid-pulse, because the animation's own handler
    // stops drawing as soon as the state is online.
    if (online || _controller.state() != QAbstractAnimation::Running) {
        // Set again only when it changes: a new pixmap repaints the header on every scan.
        const QColor colour = online ? c.success : c.danger;
        if (_restingDot != colour) {
            _onlineDot->setPixmap(dot(colour, 1.0));
            _restingDot = colour;
        }
    }
}

void SearchedBarcode::_startOfflineAnimationTimer() {
    // Calling start() on a running timer restarts it, so repeated calls never leave two intervals
    // running.
    _offlinePulseTimer.start(5000);
}

void SearchedBarcode::_openPrintSheet(const PrintFactorArgs& args) {
    BottomSheetOptions options;
    options.height = window()->height() / 2.0;
    // The sheet's closing callback may run after the screen is gone, so it holds the state weakly.
    QPointer<SearchedBarcodeState> state = _state;
    PrintFactorData data;
    for (const StoreProducts& line : args.cartItems) {
        data.products.append(line);
    }
    data.userName = args.customerName;
    data.userPhone = args.customerPhone;
    data.off = args.off;
    data.hasDept = args.hasDept;
    data.sendFactor = args.sendFactor;
    data.clubOff = args.clubOff;
    // The names differ here: the sheet's `debt` is filled with the cash part paid, while whether
    // the customer owes anything travels in `hasDept`.
    data.debt = args.cashPaid;
    data.remindPrice = args.remindPrice;
    data.finalPrice = args.finalPrice;
    data.invoiceId = args.invoiceId;
    data.allOrders = args.allOrders;
    data.turn = args.turn;
    data.seqId = args.seqId;
    PrintFactorServices sheetServices;
    sheetServices.bus = _state->services().bus;
    sheetServices.connection = _state->services().connection;
    sheetServices.clock = _state->services().clock;
    _printSheet = customModalBottomSheet(
        this, new PrintFactor(_db, data, sheetServices),
        [state](const QVariant&) {
            // The state learns of the closing here and nowhere else in this class, whatever result
            // the sheet gives, so this call has to stay on every way of closing it.
            if (state) {
                state->printSheetClosed();
            }
        },
        options);
}

void SearchedBarcode::_buildScannerStatusBadge() {
    // The first call creates the label, and each later one, on scannerStatusChanged, only restyles
    // it. The column is just its first place: the constructor moves it to the tab bar, and later
    // calls must not add it again.
    if (!_scannerBadge) {
        _scannerBadge = new QLabel(this);
        _scannerBadge->setObjectName(QStringLiteral("scannerBadge"));
        _scannerBadge->setToolTip(QStringLiteral(
            "بارکدخوان سخت‌افزاری فعال و آماده اسکن است (بدون نیاز به کلیک)"));
        if (auto* column = qobject_cast<QVBoxLayout*>(layout())) {
            column->addWidget(_scannerBadge, 0, Qt::AlignRight);
        }
    }
    const ThemeColors& c = AppTheme::current().colors;
    const QColor colour = _state->scannerStatusSuccess() ? c.success : c.danger;
    // A fresh status stands out with a tinted ground and a strong edge (alpha 40 and 200); an
    // older one falls back to the plain surface and a faint edge (alpha 90). The colour itself
    // tells success from failure in both cases.
    const bool fresh = _state->scannerStatusFresh();
    QColor tint = colour;
    tint.setAlpha(fresh ? 40 : 0);
    QColor edge = colour;
    edge.setAlpha(fresh ? 200 : 90);
    setStyleSheetIfChanged(
        _scannerBadge,
        QStringLiteral("QLabel { background: %1; border: 1px solid %2; border-radius: 12px; "
                       "padding: 3px 10px; font-weight: bold; font-size: 11pt; }")
            .arg(cssColor(fresh ? tint : c.surface), cssColor(edge)));
    // The label shows rich text for the coloured dot, so the status text is escaped: a "<" or "&"
    // in it would otherwise be read as markup.
    _scannerBadge->setText(QStringLiteral("<span style='color:%1'>●</span> %2")
                               .arg(cssColor(colour), _state->scannerStatusText().toHtmlEscaped()));
    // The bar takes the badge's new width before the next paint, not in a second paint after it.
    layOutNow();
}

void SearchedBarcode::_showInvoiceShortcutsDialog() {
    if (_shortcutsDialog) {
        _shortcutsDialog->raise();
        return;
    }
    _shortcutsDialog = new InvoiceShortcutsDialog(this);
    // The dialog deletes itself when closed, so the check above needs a pointer that has cleared
    // by then; with a stale one the next F1 would raise a deleted dialog.
    _shortcutsDialog->setAttribute(Qt::WA_DeleteOnClose);
    _shortcutsDialog->setModal(true);
    _shortcutsDialog->show();
}

void SearchedBarcode::_openSmsTemplates() {
    BottomSheetOptions options;
    options.height = window()->height() * 0.92;
    customModalBottomSheet(this, new SmsTemplateSelectorPage(_db), {}, options);
}

void SearchedBarcode::_listen(const QList<StoreProducts>& products) {
    // One dialog at a time, and none while the invoice is frozen, since what is heard would be
    // added to its lines.
    if ((_voiceDialog && _voiceDialog->isOpen()) || _state->invoiceFrozen()) {
        return;
    }
    _voiceDialog = VoiceListeningDialog::open(this, products, speechRecognition(), _voiceSchedule);
    connect(_voiceDialog, &VoiceListeningDialog::closedWith, this,
            [this, products](const std::optional<QString>& heard) {
                // Runs 300 ms after the dialog closes. The product list is captured by value, so
                // the words are matched against the same list the dialog was opened with, even if
                // more products load meanwhile. The screen is held weakly because it can close
                // within that time.
                auto after = [self = QPointer<SearchedBarcode>(this), products, heard] {
                    if (!self) {
                        return;
                    }
                    // The wave plays however the dialog closed.
                    if (self->isVisible()) {
                        // Panel and catalogue both lie in this widget's layout, so their
                        // geometries share its coordinates and their union is the area between tab
                        // bar and bottom bar.
                        const QRect body =
                            self->_panel->geometry().united(self->_catalogue->geometry());
                        FullScreenWavePainter::play(self, body);
                    }
                    // No value and an empty text both add nothing; the wave above has played all
                    // the same.
                    if (heard && !heard->isEmpty()) {
                        self->_state->_parseAndAddProducts(*heard, products);
                    }
                };
                // A schedule that was set takes the place of the timer, so the delay can be driven
                // from outside. It may run the step at any time, which is why the step checks the
                // screen itself.
                if (_voiceSchedule) {
                    _voiceSchedule(this, 300, std::move(after));
                } else {
                    QTimer::singleShot(300, this, std::move(after));
                }
            });
}

void SearchedBarcode::handOverCode(const QString& code, bool scan) {
    if (scan) {
        // Cleaning comes before the lookup: it writes to cart lines by row number, and adding the
        // product first could change which line a row means.
        _cleanAccidentallyFocusedField(code);
    }
    NotifierStoreProducts* products = nullptr;
    if (const RootHolderLookup& holders = rootHolderLookup(); holders.products) {
        products = holders.products(window());
    }
    _state->_addProductBySerial(code, products ? products->productList() : QList<StoreProducts>());
}

void SearchedBarcode::_burstStarts() {
    // Takes a snapshot of the focused field for _cleanAccidentallyFocusedField(): its text and any
    // message that held it. A field outside the counter is not remembered, so a scan never
    // rewrites it.
    auto* focused = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    _burstField = focused && isAncestorOf(focused) ? focused : nullptr;
    _burstText = focused ? focused->text() : QString();
    _burstHeld = NumberEntry::heldMessage(focused);
}

void SearchedBarcode::_cleanAccidentallyFocusedField(const QString& code) {
    // An empty code is contained in every text, so without this test each field would count as
    // touched and lose the focus.
    if (code.isEmpty()) {
        return;
    }
    bool changed = false;
    // The field the burst was typed into is put back as it was, whatever its bound refused of
    // the code (the text then holds no whole code to remove).
    if (QLineEdit* field = _burstField; field && field->hasFocus()) {
        // The snapshot serves one scan. Left in place, it could put an old text back over what was
        // typed since.
        _burstField = nullptr;
        if (field->text() != _burstText) {
            // setText() doesn't emit textEdited, so the state hears nothing of the restored text.
            // The steps below tell it by hand, or the invoice would go on using the scanned digits
            // as a quantity, discount or cash amount.
            field->setText(_burstText);
            const auto cards = _panel->lineCards();
            for (int row = 0; row < cards.size(); ++row) {
                // The card is found by its field, as the snapshot doesn't know the row. Both calls
                // are needed: the first hands over the text, the second ends the edit as leaving
                // the field would.
                if (cards[row]->quantityField() == field) {
                    _state->quantityTextEdited(row, _burstText);
                    _state->quantityEditFinished(row);
                }
            }
            if (field == _panel->customerPhoneField()) {
                _state->setCustomerPhoneText(_burstText);
            } else if (field == _panel->customerNameField()) {
                _state->setCustomerNameText(_burstText);
            } else if (field == _panel->offField()) {
                _state->setOffText(_burstText);
            } else if (field == _panel->cashPaidField()) {
                _state->setCashPaidText(_burstText);
            } else if (field == _panel->productSearchField()) {
                // The search text has no copy to correct in the state here; only the suggestions
                // opened by the scanned digits must go.
                _panel->_removeOverlay();
            }
            changed = true;
        }
        // The burst may have changed whether the field is held. Its earlier message is put back so
        // the sale still waits for a real edit; a field that wasn't held before is let go, so the
        // scan alone can't block the sale.
        if (_burstHeld) {
            NumberEntry::hold(field, *_burstHeld);
        } else {
            NumberEntry::release(field);
        }
    }
    // The second pass covers fields without a snapshot. It acts only where the whole code stands
    // in the text, and removes it wherever it occurs: with code 6260123 the text "Ali 6260123"
    // becomes "Ali". The trimmed rest goes to both the field and the state, so the two stay equal.
    auto clean = [&](QLineEdit* field, const std::function<void(const QString&)>& apply) {
        if (!field->text().contains(code)) {
            return false;
        }
        QString text = field->text();
        text.remove(code);
        text = text.trimmed();
        field->setText(text);
        apply(text);
        changed = true;
        return true;
    };
    clean(_panel->customerPhoneField(),
          [this](const QString& t) { _state->setCustomerPhoneText(t); });
    if (clean(_panel->productSearchField(), [](const QString&) {})) {
        _panel->_removeOverlay();
    }
    clean(_panel->customerNameField(),
          [this](const QString& t) { _state->setCustomerNameText(t); });
    clean(_panel->offField(), [this](const QString& t) { _state->setOffText(t); });
    clean(_panel->cashPaidField(), [this](const QString& t) { _state->setCashPaidText(t); });
    const auto cards = _panel->lineCards();
    for (int row = 0; row < cards.size(); ++row) {
        QLineEdit* quantity = cards[row]->quantityField();
        // A quantity is not cut like the other texts: the field takes the figure the cart line
        // holds. The row test matters because the cards are widgets and may for a moment outnumber
        // the cart's lines.
        if (quantity && quantity->text().contains(code) && row < _state->cartItems().size()) {
            const StoreProducts& line = _state->cartItems().at(row);
            quantity->setText(Cart::quantityFieldText(line));
            _state->quantityEditFinished(row);
            changed = true;
        }
    }
    // Only a scan that landed in a field takes the focus away, so the next one doesn't land there
    // too. If nothing was touched, the person keeps the field they were in.
    if (changed) {
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
    }
}

CounterTabsPrompts SearchedBarcode::_tabPrompts() {
    CounterTabsPrompts prompts;
    prompts.confirmClose = [this](const QString& title) {
        ChoiceQuestion question;
        question.tone = ChoiceQuestion::Tone::question;
        question.title = QStringLiteral("بستن ") + title;
        question.text = QStringLiteral(
            "این فاکتور دارای اقلام ثبت شده است. مایل به تعلیق (پارک کردن) آن هستید یا حذف بدون ذخیره؟");
        question.buttons = {{QStringLiteral("انصراف"), ChoiceQuestion::Role::cancel},
                            {QStringLiteral("حذف بدون ذخیره"), ChoiceQuestion::Role::destructive},
                            {QStringLiteral("تعلیق و پارک فاکتور"), ChoiceQuestion::Role::accept}};
        // The answers are positions in the button list above: 1 discards and 2 parks. Position 0
        // and any other result cancel, so closing the question loses nothing. Reordering the
        // buttons means changing these cases too.
        switch (askChoice(this, question)) {
            case 1:
                return CounterTabsPrompts::CloseAnswer::Discard;
            case 2:
                return CounterTabsPrompts::CloseAnswer::Park;
            default:
                return CounterTabsPrompts::CloseAnswer::Cancel;
        }
    };
    prompts.askPark = [this](const QString& defaultTitle, int lines,
                             double total) -> std::optional<CounterTabsPrompts::ParkAnswer> {
        QDialog dialog(this);
        dialog.setLayoutDirection(Qt::RightToLeft);
        dialog.setWindowTitle(QStringLiteral("تعلیق و پارک فاکتور"));
        auto* column = new QVBoxLayout(&dialog);
        // The window's title bar may be hidden: the dialog names itself.
        auto* heading = new QLabel(dialog.windowTitle(), &dialog);
        QFont headingFont = AppFonts::scaled(heading->font(), 1.2);
        headingFont.setBold(true);
        heading->setFont(headingFont);
        column->addWidget(heading);
        // The total is cut to a whole number for display, so 1250.9 is shown as 1250; the
        // invoice's own total is not touched.
        column->addWidget(new QLabel(
            QStringLiteral("این فاکتور با ") + QString::number(lines) +
                QStringLiteral(" قلم کالا به ارزش ") + moneytext::groupDigits(qint64(total)) +
                QStringLiteral(" تومان موقتاً پارک می‌شود."),
            &dialog));
        auto* form = new QFormLayout;
        auto* title = new QLineEdit(defaultTitle, &dialog);
        auto* note = new QLineEdit(&dialog);
        form->addRow(QStringLiteral("عنوان فاکتور معلق"), title);
        form->addRow(QStringLiteral("یادداشت (اختیاری، مثلا علت تعلیق)"), note);
        column->addLayout(form);
        auto* buttons = new QDialogButtonBox(&dialog);
        buttons->addButton(QStringLiteral("تایید و تعلیق (Enter)"), QDialogButtonBox::AcceptRole)
            ->setDefault(true);
        buttons->addButton(QStringLiteral("انصراف (Esc)"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        connect(title, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        connect(note, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
        column->addWidget(buttons);
        title->setFocus();
        // The call blocks until the dialog closes. No value means the person backed out, which the
        // tabs can tell from parking with an empty title or note.
        if (ModalLoop::exec(dialog) != QDialog::Accepted) {
            return std::nullopt;
        }
        // The dialog lives on this function's stack, so its fields are read here, before it is
        // destroyed on return.
        return CounterTabsPrompts::ParkAnswer{title->text(), note->text()};
    };
    prompts.confirmDelete = [this](const HeldInvoiceData& record) {
        return HeldInvoicesSheet::askDelete(this, record, QStringLiteral("فاکتور معلق"));
    };
    return prompts;
}

void SearchedBarcode::_showHeldInvoicesSheet() {
    BottomSheetOptions options;
    options.height = window()->height() * 0.85;
    // The sheet keeps its own callback, so the tabs are held weakly and a choice made after they
    // are gone does nothing.
    QPointer<CounterTabs> tabs = _tabs;
    customModalBottomSheet(this, new HeldInvoicesSheet([tabs](const HeldInvoiceData& record) {
                               if (tabs) {
                                   tabs->_restoreHeldInvoice(record);
                               }
                           }),
                           {}, options);
}

// A held field (a quantity, the invoice discount, the cash part) shows a figure the person did
// not type: the sale waits for their next edit of it. The invoice says which field is held, not
// the widgets, which are rebuilt as lines come and go and tabs change.
bool SearchedBarcode::_showHeldEntry() {
    const std::optional<CounterHeldEntry> held = _state->heldEntry();
    if (!held) {
        return false;
    }
    QLineEdit* field = nullptr;
    switch (held->field) {
        case CounterHeldEntry::Field::LineQuantity: {
            const auto cards = _panel->lineCards();
            // The row comes from the state and may have no card at this moment. The field then
            // stays null and the message is shown on the screen instead of at the field.
            if (held->row >= 0 && held->row < cards.size()) {
                field = cards.at(held->row)->quantityField();
            }
            break;
        }
        case CounterHeldEntry::Field::InvoiceOff:
            field = _panel->offField();
            break;
        case CounterHeldEntry::Field::CashPart:
            field = _panel->cashPaidField();
            break;
    }
    if (field) {
        NumberEntry::say(field, held->message);
    } else {
        showError(this, held->message, 3);
    }
    // True in both cases: the caller must stop even when the field itself couldn't be found.
    return true;
}

void SearchedBarcode::_confirmSale() {
    // The order matters: if deleted lines were dropped, the invoice has just changed, so this
    // press ends there and the person has to confirm again. The held-field check runs only when
    // nothing was dropped.
    if (_state->dropDeletedLines() || _showHeldEntry()) {
        return;
    }
    _state->approveFactor();
}

void SearchedBarcode::_sendToCardReader() {
    // Only the held field stops a payment here; unlike _confirmSale(), this path doesn't drop
    // deleted lines first.
    if (_showHeldEntry()) {
        return;
    }
    _state->sendPayment();
}
