#pragma once

#include "platform/print_service.h"

#include <QPointer>
#include <QTime>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class DB;
class QComboBox;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class SafeBackgroundService;

// The device's control panel: SMS balance, printers and paper size, the daily queue number and
// its reset time, four behaviour switches, logout and the version. Everything but the queue
// reset and the reset time stays in this device's Settings row.
class Settings : public QWidget {
    Q_OBJECT
public:
    // What the page asks of the world; tests replace the dialogs and the restart.
    struct Ports {
        // The queue-number reset confirmation; true to reset.
        std::function<bool(QWidget* context)> confirmResetTurn;
        // The time picker opened at a time; no value when cancelled.
        std::function<std::optional<QTime>(QWidget* context, QTime start)> pickTime;
        // Opens the start route removing every other page.
        std::function<void(QWidget* context)> restart;
        SafeBackgroundService* bus = nullptr;  // constants::newService() when null
    };
    static Ports defaultPorts();

    explicit Settings(DB& db, QWidget* parent = nullptr);
    Settings(DB& db, Ports ports, QWidget* parent = nullptr);

    enum Switch { ReceiveNotifications, SendSms, PrintInvoices, ApplyOldPrices };

    bool switchValue(Switch which) const { return _switches[which]; }
    QString paperSize() const { return _paperSize; }
    QString resetTime() const { return _resetTime; }
    int currentTurn() const { return _currentTurn; }
    const QList<PrinterInfo>& printers() const { return _printers; }
    int mainPrinter() const { return _mainPrinter; }  // index in printers(), -1 for none
    int secondPrinter() const { return _secondPrinter; }
    bool printersLoaded() const { return _printersLoaded; }
    QComboBox* printerCombo(bool second) const { return second ? _secondCombo : _mainCombo; }
    QComboBox* paperCombo() const { return _paperCombo; }
    QString turnLineText() const;
    QString smsText() const;
    QString deviceRow() const;

    // The user's actions, as the widgets call them.
    void setSwitch(Switch which, bool on);
    void choosePrinter(bool second, int index);  // -1: "انتخاب نشده"
    void choosePaperSize(const QString& size);
    void resetTurn();
    void changeResetTime();
    // Clears the device's data and starts again, unless sales made offline are still unsent.
    void logout();

signals:
    void printersReady();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _build();
    void setData();
    void fetchPrinters();
    void _applyPrinters(const QList<PrinterInfo>& printers);
    void _refresh();
    void _fillPrinterCombo(QComboBox* combo, int chosen);
    QWidget* _sectionCard(const QString& title, QVBoxLayout** body);
    QWidget* _actionTile(const QString& title, const QString& subtitle,
                         const std::function<void()>& onTap, bool danger = false);
    QWidget* _switchTile(Switch which, const QString& title, const QString& description);
    QWidget* _versionRow(const QString& label, const QString& value);
    void _showInfo(const QString& description);
    void _showLogoutSheet();
    void _openPage(const QString& name, QWidget* page);
    SafeBackgroundService& _bus() const;

    DB& _db;
    Ports _ports;
    std::array<bool, 4> _switches{true, true, true, true};
    std::array<QCheckBox*, 4> _switchBoxes{};
    QString _paperSize = QStringLiteral("80mm");
    QString _resetTime = QStringLiteral("00:00");
    int _currentTurn = 0;
    QList<PrinterInfo> _printers;
    QString _storedMain;
    QString _storedSecond;
    int _mainPrinter = -1;
    int _secondPrinter = -1;
    bool _printersLoaded = false;
    bool _printersRequested = false;
    bool _updating = false;

    QComboBox* _mainCombo = nullptr;
    QComboBox* _secondCombo = nullptr;
    QComboBox* _paperCombo = nullptr;
    QLabel* _turnLabel = nullptr;
    QLabel* _resetTimeChip = nullptr;
    QLabel* _smsLabel = nullptr;
};
