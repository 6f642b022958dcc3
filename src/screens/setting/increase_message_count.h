/*
 * Declares the SMS credit widget, which keeps its purchase state in plain fields and reaches the
 * server, the browser and the base address through Ports. Callers drive it with selectPack, pay,
 * verifyPayment and backToSelection, and read the result through the getters; balanceRead tells
 * them when a balance request has been answered.
 */
#pragma once

#include "services/http_client.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class UrlLauncher;

// Buying SMS credit: the balance the server holds, a pack or a count of one's own, the payment
// page in the browser, then a check that the balance has grown.
class IncreaseMessageCount : public QWidget {
    Q_OBJECT
public:
    // price is the total for the pack, not a rate per message.
    struct Pack {
        QString id;
        QString title;
        int count = 0;  // 0 for the custom entry
        qint64 price = 0;
        QString description;
    };
    static const QList<Pack>& packs();
    static constexpr qint64 kPricePerMessage = 150;
    static constexpr int kMinimumCount = 100;
    // The payment address for an account's mobile number and a number of messages.
    static QString paymentAddress(const QString& base, const QString& userName, int count);

    // All three functions have to be set, because they are called without a check and an empty
    // std::function throws.
    struct Ports {
        std::function<void(const QString& path, const FormFields& fields, QObject* context,
                           HttpClient::Completion done)>
            post;
        std::function<UrlLauncher&()> urlLauncher;
        std::function<QString()> baseAddress;
    };
    static Ports defaultPorts();

    explicit IncreaseMessageCount(QWidget* parent = nullptr);
    explicit IncreaseMessageCount(Ports ports, QWidget* parent = nullptr);

    qint64 balance() const { return _balance; }
    bool isLoading() const { return _loading; }
    bool isChecking() const { return _checking; }
    int step() const { return _step; }
    qint64 price() const { return _price; }
    qint64 added() const { return _added; }
    QString selectedPack() const { return _selected; }
    QLineEdit* customField() const { return _customField; }
    QString priceText() const;

    void selectPack(const QString& id);
    void pay();
    void backToSelection();
    void verifyPayment();

signals:
    // Emitted after failed answers too. During verifyPayment it comes before the outcome is
    // settled, so isChecking() is still true and step() still 2.
    void balanceRead();

private:
    void _fetchCurrentBalance(std::function<void()> then = {});
    void _calculatePrice();
    void _openPayment(const QString& address);
    void _build();
    void _refresh();

    Ports _ports;
    qint64 _balance = 0;
    bool _loading = true;
    bool _checking = false;
    // This default, _customCount and _price have to agree with the first entry of packs(): the
    // constructor shows them without running _calculatePrice.
    QString _selected = QStringLiteral("pack_200");
    int _customCount = 200;
    qint64 _price = 30000;
    // 1 for the selection, 2 for waiting on the payment, 3 for success.
    int _step = 1;
    qint64 _added = 0;

    QStackedWidget* _steps = nullptr;
    QLabel* _balanceLabel = nullptr;
    QList<QPushButton*> _packCards;
    QWidget* _customBox = nullptr;
    QLineEdit* _customField = nullptr;
    QWidget* _bottomBar = nullptr;
    QLabel* _priceLabel = nullptr;
    QLabel* _waitingText = nullptr;
    QPushButton* _verifyButton = nullptr;
    QLabel* _addedLabel = nullptr;
    QLabel* _newBalanceLabel = nullptr;
};
