#pragma once

#include "screens/messanger/help_message.h"

#include <QDate>
#include <QWidget>

#include <functional>

class BusyIndicator;
class HelpMessageList;
class HttpClient;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class UrlLauncher;

// What the support page needs from the rest of the program; defaultHelpScreenPorts() wires the
// shared HTTP client, the system clock and the registered URL launcher.
struct HelpScreenPorts {
    std::function<HttpClient&()> http;
    std::function<QDate()> today;
    std::function<UrlLauncher&()> urlLauncher;
};

HelpScreenPorts defaultHelpScreenPorts();

// The store's written conversation with the support desk, and its call list. The messages live
// on the server: they load when the page is made and on refresh, and each message is sent on
// its own; nothing is kept in the database.
class HelpScreen : public QWidget {
    Q_OBJECT
public:
    explicit HelpScreen(QWidget* parent = nullptr);
    explicit HelpScreen(HelpScreenPorts ports, QWidget* parent = nullptr);

    // Newest first.
    const QList<HelpMessage>& messages() const;
    bool isLoading() const { return _loading; }
    bool isSending() const { return _sending; }
    QPlainTextEdit* messageField() const { return _field; }
    HelpMessageList* messageList() const { return _list; }

    // Loads the conversation; a failure keeps what is shown.
    void loadingData();
    // Shows the loading mark and loads.
    void refresh();
    // Opens the call list.
    void showCallList();
    // Asks the system to dial the number.
    void makePhoneCall(const QString& number);

    static QString supportTitle() { return QStringLiteral("واحد پشتیبانی (خط ۱)"); }
    static QString salesTitle() { return QStringLiteral("واحد فروش و خدمات (خط ۲)"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* _buildHeader();
    QWidget* _buildEmptyState();
    QWidget* _buildComposer();
    void _sendMessage();
    void _showState();
    void _setSending(bool sending);
    void _fitField();
    void _error(const QString& text);
    void _applyLook();
    QIcon _sendIcon() const;

    HelpScreenPorts _ports;
    bool _loading = true;
    bool _sending = false;
    int _nextLocalKey = 0;
    QStackedWidget* _body = nullptr;
    HelpMessageList* _list = nullptr;
    QPlainTextEdit* _field = nullptr;
    QToolButton* _send = nullptr;
    BusyIndicator* _sendRing = nullptr;
    QToolButton* _back = nullptr;
    QWidget* _header = nullptr;
    QWidget* _composer = nullptr;
    QLabel* _subtitle = nullptr;
    QLabel* _emptyText = nullptr;
    QLabel* _emptyIcon = nullptr;
    QToolButton* _refreshButton = nullptr;
    QToolButton* _callButton = nullptr;
    QPushButton* _callNow = nullptr;
};
