#pragma once

#include <QUrl>
#include <QWidget>

#include "services/reminders_service.h"

class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabWidget;
class QVBoxLayout;

// Due cheques and supplier debts, customers' credit debts with their risk, and a simple cash-flow
// forecast; a cheque can be marked passed, a customer called or sent a reminder text through the
// system's handlers (the clipboard when there is none). Lists page by 20 as they scroll; only the
// latest load of each list is taken.
class RemindersDashboardScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 20;

    explicit RemindersDashboardScreen(DB& db, QWidget* parent = nullptr);

    bool isLoading() const { return _isLoading; }
    // A read of the page failed; it says so instead of showing no cheques and zero debt.
    bool readFailed() const { return _readFailed; }
    const RemindersOverviewSummary& summary() const { return _summary; }
    const QList<ChequeReminderItem>& cheques() const { return _cheques; }
    const QList<CustomerDebtReminderItem>& debtors() const { return _debtors; }
    bool hasMoreCheques() const { return _hasMoreCheques; }
    QTabWidget* tabs() const { return _tabs; }

    void loadAllReminders();
    void changeChequeFilter(const QString& filter);
    void changeDebtFilter(const QString& filter);
    void setDebtSearch(const QString& text);
    void loadMoreCheques();
    void loadMoreDebtors();
    QList<CustomerDebtReminderItem> filteredDebtors() const;
    void toggleChequePassedStatus(const ChequeReminderItem& item);
    // The reminder dialog's "ارسال با پیامک" and the call button.
    void launchSms(const CustomerDebtReminderItem& item);
    void makePhoneCall(const QString& phone);
    void sendSmsReminder(const CustomerDebtReminderItem& item);

    // "sms:0912...?body=<the text, percent-encoded>".
    static QUrl smsLink(const QString& phone, const QString& text);

private:
    void _render();
    QWidget* _chequesTab();
    QWidget* _debtsTab();
    QWidget* _forecastTab();
    QWidget* _chequeCard(const ChequeReminderItem& item, QWidget* parent);
    QWidget* _debtorCard(const CustomerDebtReminderItem& item, QWidget* parent);

    DB& _db;
    bool _isLoading = true;
    bool _readFailed = false;
    int _generation = 0;
    int _chequeGeneration = 0;
    int _debtGeneration = 0;
    RemindersOverviewSummary _summary;
    QList<ChequeReminderItem> _cheques;
    QString _chequeFilter = QStringLiteral("all");
    bool _isLoadingMoreCheques = false;
    bool _hasMoreCheques = true;
    QList<CustomerDebtReminderItem> _debtors;
    QString _debtFilter = QStringLiteral("all");
    QString _debtSearchQuery;
    bool _isLoadingMoreDebtors = false;
    bool _hasMoreDebtors = true;

    QLabel* _urgent = nullptr;
    QWidget* _scorecards = nullptr;
    QStackedWidget* _body = nullptr;
    QTabWidget* _tabs = nullptr;
    QLineEdit* _search = nullptr;
};
