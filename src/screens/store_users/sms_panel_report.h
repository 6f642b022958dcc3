#pragma once

#include "models/sms_report_model.h"
#include "screens/store_users/send_message_approve.h"

#include <QList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

// The group SMS batches the store has sent, as the server reports them: one card per batch with
// its situation, Jalali date, text and count of numbers; a card opens the recipients and their
// cost. Nothing is stored: every opening and refresh asks the server again.
class SMSPanelReport : public QWidget {
    Q_OBJECT
public:
    explicit SMSPanelReport(SendMessageApprove::Post post = SendMessageApprove::defaultPost(),
                            QWidget* parent = nullptr);

    void getData();
    bool isLoading() const { return _loading; }
    const QList<SMSReportModel>& reports() const { return _reports; }
    // The details sheet of one batch.
    void showReportDetails(int index);

signals:
    void loaded();

private:
    void _rebuild();
    QWidget* _card(int index);

    SendMessageApprove::Post _post;
    QList<SMSReportModel> _reports;
    bool _loading = true;
    QLabel* _status = nullptr;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _cards = nullptr;
};
