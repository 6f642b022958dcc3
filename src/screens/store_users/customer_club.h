#pragma once

#include "bus/safe_background_service.h"
#include "screens/invoice/detail/invoice_cards.h"
#include "services/customer_lottery.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QWidget>

#include <memory>

class CustomerActionButton;
class DB;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class RandomSource;
class ServerAnswerWait;

// The customer club: a lottery among the customers whose invoices in a date range reach a
// minimum, one chance per such invoice, drawn on a worker; the prizes typed for the winners go
// to the server as club credit ("updateWinnersLottery"), and the screen ends the finalizing on
// the approval of its own winners.
class CustomerClub : public QWidget {
    Q_OBJECT
public:
    explicit CustomerClub(DB& db, const InvoiceScreenServices& services = {},
                          QWidget* parent = nullptr);

    struct Winner {
        customerclub::LotteryWinner drawn;
        qint64 discount = 0;
        QLineEdit* controller = nullptr;
    };

    // The draw's numbers; the system source unless a test hands a seeded one.
    void setRandomSource(std::shared_ptr<RandomSource> random) { _random = std::move(random); }

    bool isDrawing() const { return _drawing; }
    bool isFinalizing() const { return _finalizing; }
    const QList<Winner>& winners() const { return _winners; }
    QLineEdit* winnerCountField() const { return _winnerCount; }
    QLineEdit* minAmountField() const { return _minAmount; }
    QString startDate() const { return _startDate; }
    QString endDate() const { return _endDate; }
    QPushButton* startButton() const;
    QPushButton* finalButton() const;

    void startLottery();
    void finalizePrizes();
    void pickDateRange();
    // The picked range (Gregorian days), as the picker hands it over.
    void setRange(const QDate& start, const QDate& end);
    void _showLotteryInfoDialog();

    static QString fixPersianNumber(const QString& text);
    static QString cleanNumber(const QString& text);

private:
    void _finishDraw(const customerclub::LotteryOutcome& outcome);
    void _onApproval(const QVariantMap& data);
    void _showWinners();
    void _setDrawing(bool drawing);
    void _setFinalizing(bool finalizing);

    DB& _db;
    InvoiceScreenServices _services;
    std::shared_ptr<RandomSource> _random;
    bool _drawing = false;
    bool _finalizing = false;
    QString _startDate;
    QString _endDate;
    QList<Winner> _winners;
    // The (userId, discount) pairs of the prizes sent, in order: the approval must name them.
    // Kept past a time-out: a late approval of them is still this screen's.
    QList<QPair<qint64, qint64>> _sentDetails;
    ServerAnswerWait* _wait = nullptr;  // the prizes' wait for their echo
    BusSubscription _approval;

    QPushButton* _startBox = nullptr;
    QPushButton* _endBox = nullptr;
    QLineEdit* _minAmount = nullptr;
    QLineEdit* _winnerCount = nullptr;
    CustomerActionButton* _start = nullptr;
    QWidget* _results = nullptr;
    QLabel* _resultsTitle = nullptr;
    QVBoxLayout* _cards = nullptr;
    CustomerActionButton* _final = nullptr;
};
