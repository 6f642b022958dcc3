/*
 * Lays out the sale invoice screen: a header with the online switch, the invoice panel beside a
 * catalogue pane, and a bar with the approve and card reader buttons. The sale itself is held by a
 * SearchedBarcodeState: clicks and shortcut keys call its slots, and its signals come back to
 * repaint the widgets, show notices or open the print sheet. A timer and an animation, both
 * members, pulse the status dot while the state says offline. The state has to exist before the
 * panel and the two bars, which bind to it as they are built.
 */
#include "screens/invoice/searched_barcode.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "db/db.h"
#include "route/navigator.h"
#include "screens/invoice/invoice_panel.h"
#include "screens/invoice/print_factor_stand_in.h"
#include "services/sync_service.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "screens/auth/auth_ports.h"

namespace {

// Draws a filled circle centred on a fixed 20 by 20 transparent pixmap, so the label keeps its
// size while the dot pulses. Scale 1.0 gives a diameter of 8 with a margin of 6; scale 1.3 gives
// 10.4 with a margin of 4.8. A scale above 2.5 would be cut off at the edges.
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

SearchedBarcode::SearchedBarcode(const QString& initialBarcode, CounterServices services,
                                 QWidget* parent)
    : QWidget(parent), _initialBarcode(initialBarcode) {
    setObjectName(QStringLiteral("SearchedBarcode"));
    setLayoutDirection(Qt::RightToLeft);
    const RootHolderLookup& holders = rootHolderLookup();
    // Services the caller left empty are filled from the root holders, and stay null when no
    // holder is registered. This must come before the state is constructed, because the state is
    // handed this completed copy.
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

    auto* body = new QHBoxLayout;
    _panel = new InvoicePanel(*_state, this);
    body->addWidget(_panel, 3);
    // The catalogue grid takes the other two fifths.
    auto* catalogue = new QWidget(this);
    catalogue->setObjectName(QStringLiteral("cataloguePane"));
    body->addWidget(catalogue, 2);
    layout->addLayout(body, 1);
    layout->addWidget(_buildBottomBar());

    // The signals are connected before getData() and the first addProduct() below, so whatever
    // those calls emit already reaches the screen. The widgets _refresh() touches have all been
    // built by this point.
    connect(_state, &SearchedBarcodeState::changed, this, &SearchedBarcode::_refresh);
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

    // The keys call the same state slots as the two bottom buttons, so a change to either action
    // belongs in the state and not in a click handler.
    auto* approveKey = new QShortcut(QKeySequence(Qt::Key_F9), this);
    connect(approveKey, &QShortcut::activated, _state, &SearchedBarcodeState::approveFactor);
    auto* posKey = new QShortcut(QKeySequence(Qt::Key_F10), this);
    connect(posKey, &QShortcut::activated, _state, &SearchedBarcodeState::sendPayment);

    // One half of a pulse: the dot grows from 8 to 10.4 pixels in half a second. The finished
    // handler below plays the other half.
    _controller.setDuration(500);
    _controller.setStartValue(1.0);
    _controller.setEndValue(1.3);
    _controller.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_controller, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The link may come back in the middle of a pulse; the remaining steps then must not paint
        // the danger colour over the online dot.
        if (!_state->onlineApp()) {
            _onlineDot->setPixmap(dot(AppTheme::current().colors.danger, value.toDouble()));
        }
    });
    connect(&_controller, &QVariantAnimation::finished, this, [this] {
        // Only the growing half starts another run, in reverse. The shrinking half ends with the
        // direction at Backward and stops there, so a pulse lasts one second in total.
        if (_controller.direction() == QAbstractAnimation::Forward) {
            _controller.setDirection(QAbstractAnimation::Backward);
            _controller.start();
        }
    });
    connect(&_offlinePulseTimer, &QTimer::timeout, this, [this] {
        if (!_state->onlineApp()) {
            // The previous pulse left the direction at Backward, so it has to be reset or the dot
            // would begin at its large size.
            _controller.setDirection(QAbstractAnimation::Forward);
            _controller.start();
        }
    });

    _state->getData();
    if (!_initialBarcode.isEmpty()) {
        // A barcode passed in on opening becomes the first line of the invoice; a code with no
        // matching product adds nothing.
        if (const auto product = DB::instance().getProductByKid(_initialBarcode)) {
            _state->addProduct(*product);
        }
    }
    // The timer is started whatever the link state, since each tick checks it. The refresh after
    // it paints the initial state even when nothing above emitted a change.
    _startOfflineAnimationTimer();
    _refresh();
}

SearchedBarcode::~SearchedBarcode() {
    // Both handlers read the state and the dot label, so timer and animation are stopped before
    // the members and child widgets are torn down. Stopping the animation early does not emit
    // finished, so no reverse run starts here.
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
        if (Navigator* nav = Navigator::of(this)) {
            // Pops only when this screen is the current one and there is something to return to;
            // otherwise the click is ignored, so it cannot remove another page.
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
    // Uses clicked and not toggled: _refresh() sets the box from the state with setChecked(),
    // which emits toggled but not clicked, so a repaint never writes back into the state.
    connect(_onlineSwitch, &QCheckBox::clicked, this, [this](bool on) {
        _state->setOnlineApp(on);
        if (!on) {
            // Restarts the wait, so the first pulse comes a full five seconds after going offline
            // and not at some leftover moment.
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
    connect(_approve, &QPushButton::clicked, _state, &SearchedBarcodeState::approveFactor);
    _cardReader = new QPushButton(QStringLiteral("کارتخوان"), bar);
    _cardReader->setObjectName(QStringLiteral("cardReaderButton"));
    _cardReader->setToolTip(
        QStringLiteral("ارسال مبلغ به دستگاه کارتخوان پوز (کلید میانبر: F10 یا Ctrl+S)"));
    _cardReader->setProperty("variant", QStringLiteral("outlined"));
    _cardReader->setMinimumHeight(44);
    _cardReader->setIcon(
        materialIcon(QStringLiteral("credit_card"), IconStyle::Outlined, 22, c.primary));
    connect(_cardReader, &QPushButton::clicked, _state, &SearchedBarcodeState::sendPayment);
    row->addWidget(_approve, 3);
    row->addWidget(_cardReader, 2);
    return bar;
}

void SearchedBarcode::_refresh() {
    const ThemeColors& c = AppTheme::current().colors;
    _panel->refresh();
    const bool submitting = _state->isSubmitting();
    // Two separate conditions: a frozen invoice disables the button, while the label follows
    // submitting alone. The button can therefore be disabled and still show its normal text.
    _approve->setEnabled(!_state->invoiceFrozen());
    _approve->setText(submitting ? QStringLiteral("در حال ارسال...")
                                 : QStringLiteral("ثبت فاکتور"));
    const bool online = _state->onlineApp();
    _onlineSwitch->setChecked(online);
    _onlineText->setText(online ? QStringLiteral("آنلاین") : QStringLiteral("آفلاین"));
    _onlineText->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;")
                                   .arg(cssColor(online ? c.success : c.danger)));
    // During an offline pulse the animation owns the dot; repainting it here would make it jump
    // back to normal size. Going online repaints at once, even in mid-pulse.
    if (online || _controller.state() != QAbstractAnimation::Running) {
        _onlineDot->setPixmap(dot(online ? c.success : c.danger, 1.0));
    }
}

void SearchedBarcode::_startOfflineAnimationTimer() {
    // Starting a running timer resets its five seconds, so repeated calls do not stack up ticks.
    _offlinePulseTimer.start(5000);
}

void SearchedBarcode::_openPrintSheet(const PrintFactorArgs& args) {
    BottomSheetOptions options;
    options.height = window()->height() / 2.0;
    // The close callback holds a guarded pointer to the state and does not capture the screen, so
    // a sheet that closes after the state is gone does nothing.
    QPointer<SearchedBarcodeState> state = _state;
    _printSheet = customModalBottomSheet(
        this, new PrintFactorStandIn(args),
        [state](const QVariant&) {
            if (state) {
                state->printSheetClosed();
            }
        },
        options);
}
