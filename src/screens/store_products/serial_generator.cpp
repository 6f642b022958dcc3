/*
 * Shows a serial as a printable barcode card and drives two independent actions on it: assigning
 * the serial through the server and writing the card to an image. The assignment is asynchronous.
 * saveSerial() marks the sheet as saving, starts _wait and sends the message on the bus, and the
 * answer comes back as an event to _onApplied(), which closes the sheet with a value. _saving and
 * _wait together decide whether an incoming event belongs to this sheet, so they have to change in
 * step. The image export runs to its end within one call and touches neither of them.
 */
#include "screens/store_products/serial_generator.h"

#include "bus/bus_events.h"
#include "components/custom_modal_bottom_sheet.h"
#include "components/show_message.h"
#include "screens/store_products/product_form_kit.h"
#include "services/barcode_card.h"
#include "services/product_edit.h"
#include "services/server_answer_wait.h"
#include "theme/app_theme.h"
#include "theme/material_icon.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

BarcodeCard::BarcodeCard(const QString& name, const QString& serial, QWidget* parent)
    : QWidget(parent), _name(name), _serial(serial) {
    setObjectName(QStringLiteral("barcodeCard"));
    // The size is pinned to the one sizeHint() reports, so a layout can't stretch the card and
    // change the proportions of the bars.
    setFixedSize(barcodecard::kSize.toSize());
}

QSize BarcodeCard::sizeHint() const {
    return barcodecard::kSize.toSize();
}

void BarcodeCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Painting goes through the same barcodecard helpers that export the image, with the same name
    // and serial.
    barcodecard::paint(painter, QRectF(rect()), _name, _serial);
}

// `ports` may arrive with unset members. _ports keeps the result of filled(db), and the rest of
// the class reads only that copy.
SerialGenerator::SerialGenerator(DB& db, const QString& serial, bool hasSerial, qint64 productId,
                                 const QString& name, ProductSheetPorts ports, QWidget* parent)
    : QWidget(parent),
      _serial(serial),
      _hasSerial(hasSerial),
      _productId(productId),
      _name(name),
      _ports(ports.filled(db)),
      _wait(new ServerAnswerWait(this)) {
    setObjectName(QStringLiteral("SerialGenerator"));
    setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);
    column->addWidget(productform::sheetHeader(
        QStringLiteral("تولید بارکد محصول"), QString(), [this] { closeWithoutValue(); }, this));
    column->addWidget(productform::cardTitle(QStringLiteral("شماره سریال اختصاصی کالا"), this));
    _card = new BarcodeCard(name, serial, this);
    column->addWidget(_card, 0, Qt::AlignHCenter);
    auto* info = productform::card(this);
    auto* infoLine = new QHBoxLayout(info);
    infoLine->setContentsMargins(12, 10, 12, 10);
    infoLine->addWidget(productform::iconLabel(QStringLiteral("info"), 22, info, true), 0,
                        Qt::AlignTop);
    auto* infoText = new QLabel(
        QStringLiteral(
            "می‌توانید این شماره سریال را چاپ کنید و بر روی محصول خود بچسبانید. سپس با اسکن بارکد در محیط نرم‌افزار، کالا را سریع پیدا کنید."),
        info);
    infoText->setWordWrap(true);
    infoLine->addWidget(infoText, 1);
    column->addWidget(info);
    column->addStretch(1);
    auto* bar = new QHBoxLayout;
    _save = new BusyButton(QStringLiteral("ذخیره سریال"), this);
    _save->button()->setObjectName(QStringLiteral("saveSerialButton"));
    connect(_save->button(), &QPushButton::clicked, this, &SerialGenerator::saveSerial);
    _export = new BusyButton(QStringLiteral("ذخیره به تصویر"), this);
    _export->button()->setObjectName(QStringLiteral("exportButton"));
    connect(_export->button(), &QPushButton::clicked, this, &SerialGenerator::exportBarcodeAsImage);
    bar->addWidget(_save, 1);
    bar->addWidget(_export, 1);
    column->addLayout(bar);
    // The callback reaches into _export, so it is registered after both buttons have been created.
    AppTheme::whenApplied(this, [this](const ThemeColors& colours) {
        setStyleSheet(productform::styleSheet(colours));
        _export->button()->setIcon(
            materialIcon(QStringLiteral("download"), IconStyle::Outlined, 20, colours.icon));
    });
    // The subscription is kept in a member because _onApplied() cancels it once the serial has
    // been applied.
    _subscription = busOf(_ports).on(
        busevent::approvedUpdateProductSerial,
        [this](const QVariantMap& payload) { _onApplied(payload); }, this);
}

QPushButton* SerialGenerator::saveButton() const {
    return _save->button();
}

QPushButton* SerialGenerator::exportButton() const {
    return _export->button();
}

// The checks run from a save already under way, to a product that has a serial, to a missing
// connection. Each returns before any state changes, so a refused tap leaves nothing to undo.
void SerialGenerator::saveSerial() {
    if (_saving) {
        return;
    }
    if (_hasSerial) {
        showError(this, QStringLiteral("این محصول دارای سریال است ابتدا سریال را پاک کنید"), 2);
        return;
    }
    if (!_ports.isOnline(this)) {
        showError(this, QStringLiteral("ارتباط با سرور برقرار نیست"), 2);
        return;
    }
    // The flag, the busy button and the wait are all set before the message goes out, so an answer
    // delivered during invoke() already finds _saving true.
    _saving = true;
    _save->setBusy(true);
    _wait->start([this] {
        // Clearing _saving lets the user try again. A late answer is still accepted, because
        // _onApplied() also looks at timedOut().
        _saving = false;
        _save->setBusy(false);
        showError(this, ServerAnswerWait::timedOutText(), ServerAnswerWait::kTimedOutSeconds);
    });
    busOf(_ports).invoke(
        busevent::sendMessage,
        {{QStringLiteral("message"), productedit::serialMessageText(_productId, _serial)}});
}

void SerialGenerator::exportBarcodeAsImage() {
    _export->setBusy(true);
    const QString path = barcodecard::exportPng(_ports.downloadFolder(), _name, _serial);
    _export->setBusy(false);
    // An empty path is how exportPng() reports failure; the path itself is not shown to the user.
    if (path.isEmpty()) {
        showError(this, QStringLiteral("خطا در ذخیره تصویر"), 2);
    } else {
        showSuccess(this, QStringLiteral("تصویر در پوشه Download ذخیره شد"), 2);
    }
}

// Closes without a result, which lets the opener tell this from the {"editSerial": true} of an
// applied serial.
void SerialGenerator::closeWithoutValue() {
    CustomModalBottomSheet::closeEnclosing(this);
}

// All three conditions must hold: a save pending or timed out, the same product, and the same
// serial. For product 7 waiting on serial "123", an event for product 8, or for product 7 with
// "456", is ignored and the wait goes on.
void SerialGenerator::_onApplied(const QVariantMap& payload) {
    // Only the serial this sheet sent, for its own product, ends the wait: another product's
    // serial would otherwise be reported as this one's. After the time-out it is still this
    // sheet's: it was applied.
    if ((!_saving && !_wait->timedOut()) ||
        !productedit::isAboutProduct(payload, QStringLiteral("productId"), _productId) ||
        payload.value(QStringLiteral("serial")).toString() != _serial) {
        return;
    }
    // The wait ends first so that its time-out can't report an error for a serial that was
    // applied, and the subscription is cancelled before closing so that a repeated event can't
    // close the sheet twice.
    _wait->end();
    _saving = false;
    _subscription.cancel();
    CustomModalBottomSheet::closeEnclosing(this, QVariantMap{{QStringLiteral("editSerial"), true}});
}
