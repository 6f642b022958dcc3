#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "models/store_user.h"

class SearchedBarcodeState;
class HeldInvoiceData;

// The counter invoice's customer: the two typed fields, the customer chosen from the store's list
// with the club credit offered to them, and the invoice SMS sent to their phone.
class CounterCustomer {
public:
    explicit CounterCustomer(SearchedBarcodeState& counter) : _counter(counter) {}
    CounterCustomer(const CounterCustomer&) = delete;
    CounterCustomer& operator=(const CounterCustomer&) = delete;

    const QString& phoneText() const { return _phoneText; }
    const QString& nameText() const { return _nameText; }
    const QString& name() const { return _name; }
    const QString& phone() const { return _phone; }
    const QString& address() const { return _address; }
    qint64 id() const { return _id; }
    bool chosen() const { return _chosen; }

    // A typed phone in its 11-digit national form ("09..."), where it can be brought to it.
    static QString normalizePhone(const QString& text);
    // At most 10 customers matching the typed text; every typed character is matched as itself.
    static QList<StoreUser> search(const QString& text);

    void setPhoneText(const QString& text);
    void setNameText(const QString& text);
    bool takeByExactPhone(const QString& text);
    qint64 choose(const StoreUser& user);
    void applyClubAnswer(std::optional<bool> approved);
    void clear();
    // Empties the fields without a word (the invoice is being reset).
    void reset();
    // Takes the customer of a kept invoice, and writes it to one.
    void show(const HeldInvoiceData& record);
    void fill(HeldInvoiceData& record) const;

    // The name the sale goes out under: the typed one, else the chosen customer's.
    QString nameForSale() const;
    // Keeps the sale's customer in the store's list (a new one under `newId`, or a changed name).
    void saveLocally(const QString& phone, const QString& name, qint64 newId);

    QStringList invoiceSmsValues(const QString& phone) const;
    void sendInvoiceSms();

private:
    void _dropChoiceIfPhoneDiffers();

    SearchedBarcodeState& _counter;
    QString _phoneText;
    QString _nameText;
    QString _name;
    QString _phone;
    QString _address;
    qint64 _id = 0;
    bool _chosen = false;
    qint64 _pendingClubCredit = 0;
};
