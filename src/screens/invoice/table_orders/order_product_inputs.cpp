/*
 * Offers five ways to put a product on a table order: typed keys collected into a code, the
 * camera, the catalogue, speech and a search by name. Each route ends in an orderentry function
 * that works on the cart, after which the _linesChanged callback tells the sheet. Codes, camera,
 * speech and search read the same product list from the notifier, while the catalogue brings back
 * its own result. The sheet kind is passed along wherever the new order and the checkout may
 * differ. Callbacks from the camera, the catalogue and the voice dialog go through a guarded
 * pointer, since this widget may be gone by then.
 */
#include "screens/invoice/table_orders/order_product_inputs.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "components/show_message.h"
#include "constants.h"
#include "platform/camera_scanner.h"
#include "platform/speech_recognition.h"
#include "providers/notifier_store_products.h"
#include "screens/invoice/counter/all_product_for_order.h"
#include "screens/invoice/counter/voice_listening_dialog.h"
#include "services/table_cart.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"
#include "util/money_text.h"

namespace {

constexpr int kSearchDelayMs = 250;
constexpr int kOverlayMaxHeight = 250;

// A spin box is tested itself because its inner line edit passes the focus to it. With no focused
// widget the casts give null and the answer is false.
bool isTextInput(const QWidget* widget) {
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
           qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget);
}

QToolButton* squareButton(const QString& icon, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(48, 48);
    button->setIcon(materialIcon(icon));
    button->setIconSize(QSize(24, 24));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// _shared() returns a reference, so the empty list must outlive the call; a static one does.
const QList<StoreProducts>& noProducts() {
    static const QList<StoreProducts> none;
    return none;
}

}  // namespace

OrderProductInputs::OrderProductInputs(DB& db, OrderSheet sheetKind, TableCart& cart,
                                       const TableOrderServices& services, QWidget* sheet,
                                       std::function<void()> linesChanged, CodeLookup lookup,
                                       QWidget* parent)
    : QWidget(parent),
      _db(db),
      _sheetKind(sheetKind),
      _cart(cart),
      _services(services),
      _sheet(sheet),
      _linesChanged(std::move(linesChanged)),
      _lookup(std::move(lookup)) {
    setObjectName(QStringLiteral("productInputRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    _cameraButton =
        squareButton(QStringLiteral("qr_code_scanner"), QStringLiteral("cameraScan"), this);
    _cameraButton->setToolTip(QStringLiteral("اسکن بارکد با دوربین"));
    _catalogueButton =
        squareButton(QStringLiteral("inventory_2"), QStringLiteral("openCatalogue"), this);
    _catalogueButton->setToolTip(QStringLiteral("انتخاب از کاتالوگ"));
    _micButton = squareButton(QStringLiteral("mic"), QStringLiteral("voiceEntry"), this);
    _searchField = new QLineEdit(this);
    _searchField->setObjectName(QStringLiteral("productSearch"));
    _searchField->setFixedHeight(48);
    _searchField->setLayoutDirection(Qt::RightToLeft);
    _searchField->setPlaceholderText(QStringLiteral("جستجوی کالا بر اساس نام..."));
    _searchField->addAction(materialIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    _searchField->installEventFilter(this);
    row->addWidget(_cameraButton);
    row->addWidget(_catalogueButton);
    row->addWidget(_micButton);
    row->addWidget(_searchField, 1);

    connect(_cameraButton, &QToolButton::clicked, this, &OrderProductInputs::scanWithCamera);
    connect(_catalogueButton, &QToolButton::clicked, this, &OrderProductInputs::openCatalogue);
    connect(_micButton, &QToolButton::clicked, this, [this] { _listen(_shared()); });
    // textChanged also fires for text set by code, so chooseSuggestion() blocks the field's
    // signals while it writes.
    connect(_searchField, &QLineEdit::textChanged, this, &OrderProductInputs::_onSearchTextChanged);
    _productSearchTimer.setSingleShot(true);
    _productSearchTimer.setInterval(kSearchDelayMs);
    connect(&_productSearchTimer, &QTimer::timeout, this, [this] { runSearch(_pendingSearch); });

    // lookUpCode() uses the index it gets from _codes as a position in the product list, so a
    // changed list must invalidate it.
    if (_services.products) {
        connect(_services.products, &NotifierStoreProducts::changed, this,
                [this] { _codes.invalidate(); });
    }
    if (_sheet) {
        // The sheet listens to its own keys; it asks for the focus once it is shown.
        _sheet->setFocusPolicy(Qt::StrongFocus);
        _sheet->installEventFilter(this);
        QTimer::singleShot(0, _sheet, [sheet = _sheet] {
            if (sheet) {
                sheet->setFocus();
            }
        });
    }
}

OrderProductInputs::~OrderProductInputs() {
    _removeOverlay();
}

const QList<StoreProducts>& OrderProductInputs::_shared() const {
    return _services.products ? _services.products->productList() : noProducts();
}

void OrderProductInputs::_notify(MessageType type, const QString& text, int seconds) {
    showGlassMessage(this, seconds, text, type);
}

bool OrderProductInputs::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _searchField && event->type() == QEvent::MouseButtonPress &&
        !_productSuggestions.isEmpty()) {
        // Waits until the field has handled the press; the hits of the last search are shown
        // without searching again.
        QTimer::singleShot(0, this, &OrderProductInputs::_showOverlay);
    }
    if (watched == _sheet && event->type() == QEvent::KeyPress) {
        // A key typed into one of the sheet's text fields (and its Enter, which a line field
        // passes on) is that field's alone: only keys the sheet itself hears are a code.
        if (!isTextInput(QApplication::focusWidget())) {
            // There are three outcomes: no value lets the key go on as usual; an empty code
            // swallows the key without a lookup; a code such as "123" is looked up and the key is
            // swallowed too.
            if (const std::optional<QString> code = _keys.handle(*static_cast<QKeyEvent*>(event))) {
                if (!code->isEmpty()) {
                    lookUpCode(*code);
                }
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void OrderProductInputs::lookUpCode(const QString& code) {
    if (code.isEmpty()) {
        return;
    }
    const QList<StoreProducts>& shared = _shared();
    std::optional<StoreProducts> found;
    // The loaded list comes first; only the new order falls back to the lookup passed to the
    // constructor, and only if one was given.
    if (const int index = _codes.find(shared, code); index >= 0) {
        found = shared.at(index);
    } else if (_sheetKind == OrderSheet::NewOrder && _lookup) {
        found = _lookup(code);
    }
    if (!found) {
        _notify(MessageType::error,
                QStringLiteral("محصولی با بارکد ") + code + QStringLiteral(" یافت نشد"), 2);
        return;
    }
    orderentry::addScanned(_cart, *found, _sheetKind);
    if (_linesChanged) {
        _linesChanged();
    }
}

void OrderProductInputs::_onSearchTextChanged(const QString& text) {
    if (text.size() >= orderentry::searchMinimum(_sheetKind)) {
        // The text is stored because the timer fires without arguments. Each change restarts the
        // delay, so typing at 0, 100 and 200 ms gives one search at 450 ms, for the last text.
        _pendingSearch = text;
        _productSearchTimer.start();
    } else {
        // Below the minimum length the hits go too, so a tap on the field cannot reopen a list for
        // a text no longer there.
        _productSearchTimer.stop();
        _productSuggestions.clear();
        _removeOverlay();
    }
}

void OrderProductInputs::runSearch(const QString& text) {
    _productSuggestions = orderentry::searchProducts(_shared(), text, 20);
    // The checkout shows its (empty) list for a search without hits too.
    if (!_productSuggestions.isEmpty() || _sheetKind == OrderSheet::Checkout) {
        _showOverlay();
    }
}

bool OrderProductInputs::overlayShown() const {
    return _productOverlay && !_productOverlay->isHidden();
}

void OrderProductInputs::_showOverlay() {
    // Built anew each time, so there is at most one current list. It is a child of the window so
    // that the input row's own bounds do not clip it.
    _removeOverlay();
    QWidget* host = window();
    if (!host) {
        return;
    }
    auto* frame = new QFrame(host);
    frame->setObjectName(QStringLiteral("productSuggestions"));
    frame->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(4, 4, 4, 4);
    _list = new QListWidget(frame);
    _list->setObjectName(QStringLiteral("suggestionRows"));
    _list->setFrameShape(QFrame::NoFrame);
    _list->setTextElideMode(Qt::ElideRight);
    for (const StoreProducts& hit : std::as_const(_productSuggestions)) {
        const QString badge = moneytext::quantity(hit.count) + u' ' + hit.unit;
        auto* item = new QListWidgetItem(hit.name + QStringLiteral("   ·  ") + badge, _list);
        item->setSizeHint(QSize(0, 40));
    }
    layout->addWidget(_list);
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { chooseSuggestion(_list->row(item)); });
    AppTheme::whenApplied(frame, [frame](const ThemeColors& c) {
        frame->setStyleSheet(
            QStringLiteral("#productSuggestions { background: %1; border: 1px solid %2;"
                           " border-radius: 10px; }"
                           "#suggestionRows::item { border-bottom: 1px solid %2; color: %3; }")
                .arg(cssColor(c.surface), cssColor(c.divider), cssColor(c.title)));
    });
    // Stored before placing, since _placeOverlay() works on this pointer and returns at once when
    // it is null.
    _productOverlay = frame;
    _placeOverlay();
    frame->show();
    frame->raise();
}

void OrderProductInputs::_placeOverlay() {
    if (!_productOverlay) {
        return;
    }
    QWidget* host = _productOverlay->parentWidget();
    const int width = _searchField->width() > 0 ? _searchField->width() : int(host->width() / 1.4);
    const int rows = _productSuggestions.size();
    // A row counts 41 pixels: 3 hits need 8 + 123 + 2 = 133, while 6 would need 256 and are cut to
    // 250. An empty checkout list is 10 pixels high.
    const int height = std::min(kOverlayMaxHeight, 8 + rows * 41 + 2);
    const QPoint bottomLeft = _searchField->mapTo(host, QPoint(0, _searchField->height() + 4));
    _productOverlay->setGeometry(bottomLeft.x(), bottomLeft.y(), width, height);
}

void OrderProductInputs::_removeOverlay() {
    if (_productOverlay) {
        _productOverlay->hide();
        // Hidden at once but deleted later: a tap on a row gets here through the list's own
        // signal, and the list must survive until that signal has returned. _list is a child of
        // the overlay, so its pointer is reset with it.
        _productOverlay->deleteLater();
    }
    _productOverlay = nullptr;
    _list = nullptr;
}

void OrderProductInputs::chooseSuggestion(int row) {
    if (row < 0 || row >= _productSuggestions.size()) {
        return;
    }
    const StoreProducts hit = _productSuggestions.at(row);
    // With no text field focused, eventFilter() again treats keys that reach the sheet as code
    // input.
    if (QWidget* focused = QApplication::focusWidget()) {
        focused->clearFocus();
    }
    // The checkout shows the chosen name until the line is there. Text set here is no search:
    // the hits stay, so a tap on the field shows them again.
    _searchField->blockSignals(true);
    _searchField->setText(_sheetKind == OrderSheet::Checkout ? hit.name : QString());
    _searchField->blockSignals(false);
    _removeOverlay();
    // The result decides whether the field is emptied: on false the checkout keeps the name
    // showing, while in the new order the field is already empty.
    if (orderentry::addChosen(_cart, orderentry::chosenCopy(hit, constants::siteAPI()),
                              _sheetKind)) {
        _searchField->blockSignals(true);
        _searchField->clear();
        _searchField->blockSignals(false);
    }
    // The invoice is calculated before the sheet hears of the change, so that the callback can
    // read current figures.
    _cart.calculateInvoice();
    if (_linesChanged) {
        _linesChanged();
    }
}

void OrderProductInputs::openCatalogue() {
    if (!_services.openSheet) {
        return;
    }
    // Made without a parent and handed to openSheet; the result can arrive after this widget is
    // closed, hence the guarded pointer.
    auto* picker = new AllProductForOrder(_db);
    QPointer<OrderProductInputs> self(this);
    _services.openSheet(this, picker, 0.88, [self](const QVariant& result) {
        if (self) {
            self->addCatalogueResult(result);
        }
    });
}

void OrderProductInputs::addCatalogueResult(const QVariant& result) {
    // A usable result is a map whose "data" holds a list of StoreProducts. Without that key the
    // cart is left alone; an empty list adds nothing but still recalculates and notifies.
    if (!result.isValid() || !result.toMap().contains(QStringLiteral("data"))) {
        return;  // closed without choosing
    }
    for (const QVariant& item : result.toMap().value(QStringLiteral("data")).toList()) {
        // By product: several products without a barcode are several lines.
        orderentry::addChosen(_cart, item.value<StoreProducts>(), _sheetKind);
    }
    _cart.calculateInvoice();
    if (_linesChanged) {
        _linesChanged();
    }
}

void OrderProductInputs::scanWithCamera() {
    QPointer<OrderProductInputs> self(this);
    cameraScanner().scan(
        CameraScanner::knownFormats(), -1, [self](const CameraScanner::Outcome& outcome) {
            if (!self || outcome.kind != CameraScanner::Outcome::Kind::Barcode) {
                return;  // no scanner here, or its own failure: nothing to add
            }
            const QString text = outcome.text;
            if (text.isEmpty()) {
                const QString kind = constants::user().status.value_or(QString());
                self->_notify(
                    MessageType::error,
                    self->_sheetKind == OrderSheet::Checkout
                        ? QStringLiteral("محصولی در ") + kind +
                              QStringLiteral(" شما یافت نشد. ابتدا محصولات خود را در بخش ") + kind +
                              QStringLiteral(" من وارد کنید")
                        : QStringLiteral("محصولی در فروشگاه شما یافت نشد."),
                    5);
                return;
            }
            const QList<StoreProducts>& lines = self->_cart.lines();
            // A barcode equal to that of an existing line ends the scan with a message, so
            // scanning it again leaves the cart as it is.
            if (std::any_of(lines.cbegin(), lines.cend(),
                            [&](const StoreProducts& l) { return l.kID == text; })) {
                self->_notify(MessageType::error,
                              QStringLiteral("محصول در این سبد خرید موجود می باشد"), 3);
                return;
            }
            for (const StoreProducts& product : self->_shared()) {
                // Matches by containment, so one scan may add several products: the text "123"
                // fits both "123" and "91234". With no match nothing is added and no message
                // appears.
                if (product.kID.contains(text)) {
                    orderentry::addChosen(self->_cart, product, self->_sheetKind);
                }
            }
            self->_cart.calculateInvoice();
            if (self->_linesChanged) {
                self->_linesChanged();
            }
        });
}

void OrderProductInputs::_listen(const QList<StoreProducts>& products) {
    // A second tap while the dialog is open does nothing, so two dialogs never listen at once.
    if ((_voiceDialog && _voiceDialog->isOpen())) {
        return;
    }
    QPointer<OrderProductInputs> self(this);
    // The lambda keeps its own copy of the list, so the words are matched against the products the
    // dialog was opened with, even if the shared list changes while it listens.
    _voiceDialog = VoiceListeningDialog::open(this, products, speechRecognition(), _voiceSchedule,
                                              [self, products](const QString& words) {
                                                  if (self) {
                                                      self->_parseAndAddProducts(words, products);
                                                  }
                                              });
}

void OrderProductInputs::_parseAndAddProducts(const QString& heard,
                                              const QList<StoreProducts>& products) {
    // addSpoken() works on the cart and returns what to tell the user; each message brings its own
    // kind and duration. The sheet is notified even when there are no messages.
    const QList<spokenorder::Message> messages =
        orderentry::addSpoken(_cart, products, heard, _sheetKind, constants::siteAPI());
    for (const spokenorder::Message& message : messages) {
        _notify(message.error ? MessageType::error : MessageType::success, message.text,
                message.seconds);
    }
    if (_linesChanged) {
        _linesChanged();
    }
}
