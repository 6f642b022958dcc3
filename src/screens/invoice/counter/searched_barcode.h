#pragma once

#include <QColor>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

#include "screens/invoice/counter/counter_tabs.h"
#include "services/searched_barcode_state.h"

#include "components/custom_modal_bottom_sheet.h"
class CataloguePane;
class CounterKeyHandler;
class CounterTabs;
class DB;
class InvoiceTabsBar;
class InvoicePanel;
#include "screens/invoice/counter/invoice_shortcuts_dialog.h"
class MessageButton;
#include "screens/invoice/counter/voice_listening_dialog.h"
class QCheckBox;
class QLabel;
class QPushButton;

// The quick-sale counter: header with the online switch, the invoice panel, the catalogue pane
// and the bottom bar that confirms the sale or sends the amount to the card reader.
class SearchedBarcode : public QWidget {
    Q_OBJECT
public:
    // Services left empty are taken from the window's shared holders and the shared bus.
    explicit SearchedBarcode(DB& db, const QString& initialBarcode = QString(),
                             CounterServices services = {}, QWidget* parent = nullptr);
    ~SearchedBarcode() override;

    SearchedBarcodeState& state() { return *_state; }
    InvoicePanel* panel() const { return _panel; }
    QPushButton* approveButton() const { return _approve; }
    QPushButton* cardReaderButton() const { return _cardReader; }
    QCheckBox* onlineSwitch() const { return _onlineSwitch; }
    CataloguePane* catalogue() const { return _catalogue; }
    CounterKeyHandler* keyHandler() const { return _keys; }
    QLabel* scannerBadge() const { return _scannerBadge; }
    QPushButton* shortcutsButton() const { return _shortcutsButton; }
    MessageButton* smsButton() const { return _smsButton; }
    InvoiceShortcutsDialog* shortcutsDialog() const { return _shortcutsDialog; }
    CounterTabs* tabs() const { return _tabs; }
    InvoiceTabsBar* tabsBar() const { return _tabsBar; }

    // Removes a scanned code from the inputs it was typed into by accident: the field that had
    // the focus when the burst began gets back the text it had then.
    void _cleanAccidentallyFocusedField(const QString& code);
    // A burst of keys begins: the focused field's text (and hold) is kept to be put back.
    void _burstStarts();
    void _showInvoiceShortcutsDialog();
    // Ctrl+H: the parked invoices, restored into the counter's tabs.
    void _showHeldInvoicesSheet();
    // Voice entry: the listening dialog over the products; 300 ms after it closes the wave
    // sweeps the body and the heard text becomes lines. Nothing opens while the invoice is
    // frozen (a sale being sent or its print sheet open).
    void _listen(const QList<StoreProducts>& products);
    VoiceListeningDialog* voiceDialog() const { return _voiceDialog; }
    // The dialog's and the wave's delays (tests move the time on themselves).
    void setVoiceScheduler(std::function<void(QWidget*, int, std::function<void()>)> schedule) {
        _voiceSchedule = std::move(schedule);
    }
    // The bar code handed over by the keyboard (or a scanner) reaches the invoice.
    void handOverCode(const QString& code, bool scan);

    // The open print sheet, if any.
    CustomModalBottomSheet* printSheet() const { return _printSheet; }

private:
    void _refresh();
    void _confirmSale();
    // Says the first held field's message beside it; false when no field is held.
    bool _showHeldEntry();
    void _sendToCardReader();
    void _openPrintSheet(const PrintFactorArgs& args);
    void _startOfflineAnimationTimer();
    QWidget* _buildHeader();
    QWidget* _buildBottomBar();
    void _buildScannerStatusBadge();
    void _openSmsTemplates();
    CounterTabsPrompts _tabPrompts();

    DB& _db;
    QString _initialBarcode;
    SearchedBarcodeState* _state = nullptr;
    InvoicePanel* _panel = nullptr;
    QPushButton* _approve = nullptr;
    QPushButton* _cardReader = nullptr;
    QCheckBox* _onlineSwitch = nullptr;
    QLabel* _onlineText = nullptr;
    QLabel* _onlineDot = nullptr;
    // The colour of the still dot shown; invalid while the pulse draws it.
    QColor _restingDot;
    CataloguePane* _catalogue = nullptr;
    CounterKeyHandler* _keys = nullptr;
    CounterTabs* _tabs = nullptr;
    InvoiceTabsBar* _tabsBar = nullptr;
    QPointer<VoiceListeningDialog> _voiceDialog;
    std::function<void(QWidget*, int, std::function<void()>)> _voiceSchedule;
    QLabel* _scannerBadge = nullptr;
    QPushButton* _shortcutsButton = nullptr;
    MessageButton* _smsButton = nullptr;
    QPointer<InvoiceShortcutsDialog> _shortcutsDialog;
    QPointer<CustomModalBottomSheet> _printSheet;
    // The field focused when the last burst of keys began, its text and hold then.
    QPointer<QLineEdit> _burstField;
    QString _burstText;
    std::optional<QString> _burstHeld;
    QTimer _offlinePulseTimer;
    QVariantAnimation _controller;
};
