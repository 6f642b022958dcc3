#pragma once

#include "screens/setting/pin_code_sheet.h"
#include "services/http_client.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class DB;
class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;

// The ten access rights of this device, stored only after the server has confirmed the code
// it sent by SMS to the account's mobile number.
class Access : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRights = 10;

    struct Right {
        QString section;
        QString title;
        QString line;
    };
    static const std::array<Right, kRights>& rights();

    // How the page reaches the server and opens its code sheet; tests replace them.
    struct Ports {
        std::function<void(const QString& path, const FormFields& fields, QObject* context,
                           HttpClient::Completion done)>
            post;
        // Opens the view as a bottom sheet of that share of the window height; `closed` gets
        // the value it closed with.
        std::function<void(QWidget* context, QWidget* view, qreal share,
                           std::function<void(const QVariant&)> closed)>
            openSheet;
    };
    static Ports defaultPorts();

    explicit Access(DB& db, QWidget* parent = nullptr);
    Access(DB& db, Ports ports, QWidget* parent = nullptr);

    bool isLoading() const { return _loading; }
    bool isBusy() const { return _busy; }
    bool value(int right) const { return _values[right]; }
    void setValue(int right, bool on);
    int enabledCount() const;
    QString headerLine() const;
    PinCodeSheet* codeSheet() const { return _sheet; }

    // "اعمال ویرایش": asks for a code, then checks it in the sheet.
    void apply();

private:
    void setData();
    void _build();
    void _refresh();
    void _setBusy(bool busy);
    void _checkCode(const QString& code);
    void _sheetClosed(const QVariant& result);
    bool _saveAccess();

    DB& _db;
    Ports _ports;
    std::array<bool, kRights> _values{};
    std::array<QCheckBox*, kRights> _boxes{};
    bool _loading = true;
    bool _busy = false;
    bool _updating = false;
    QPointer<PinCodeSheet> _sheet;
    QLabel* _header = nullptr;
    QStackedWidget* _applyStack = nullptr;
};
