/*
 * Answers the purchase screens' ports from plain fields and records what the screens do through
 * them. A test sets the answers, passes ports() to a screen, then reads the lists and counters.
 * The bus handler and the message catcher fill their lists from construction on, the port
 * callbacks once a screen calls them.
 */
#pragma once

#include "bus/safe_background_service.h"
#include "models/store_products.h"
#include "providers/notifier_store_products.h"
#include "screens/store_products/purchase_ports.h"
#include "support/recording_messages.h"
#include "support/shown_message.h"

#include <QStringList>

// Stands in for everything the purchase screens reach outside themselves: the bus (its sent
// messages kept), the link state, pop-ups, the held product list, pickers and confirmations.
struct PurchaseRecorder {
    SafeBackgroundService bus;
    // Built on bus, so it must stay declared after it: members are initialised in declaration
    // order and destroyed in reverse.
    NotifierStoreProducts held{bus};
    QStringList sent;
    QList<ShownMessage> shown;
    RecordingMessages messages;
    QList<QVariant> closedWith;
    int closes = 0;
    int addProductOpened = 0;
    bool online = true;
    bool confirmAnswer = true;
    QString storeType = QStringLiteral("سوپرمارکت");
    std::optional<QDate> pickedDate;

    // Both callbacks capture this, so the recorder must stay where it was built: a copy's
    // callbacks would still write to the first one.
    PurchaseRecorder() {
        messages.onShown = [this](const ShownMessage& message) { shown.append(message); };
        bus.setHandler([this](const QString& name, const QVariantMap& data) {
            if (name == QLatin1String("sendMessage"))
                sent << data.value(QStringLiteral("message")).toString();
        });
    }

    // The ports point into this recorder, so it must outlive the screens that use them. Answers
    // are read at each call, so a test can set online to false halfway through.
    PurchasePorts ports() {
        PurchasePorts p;
        p.bus = &bus;
        p.isOnline = [this](QWidget*) { return online; };
        p.products = [this](QWidget*) { return &held; };
        p.storeType = [this] { return storeType; };
        p.openAddProduct = [this](QWidget*, std::function<void(const QVariant&)> done) {
            ++addProductOpened;
            // Answers at once, inside the call, with an empty value: no product comes back from
            // the add page.
            done(QVariant());
        };
        p.pickDate = [this](QWidget*, std::function<void(std::optional<QDate>)> done) {
            done(pickedDate);
        };
        p.confirm = [this](QWidget*, const QString&, const QString&, const QString&, const QString&,
                           std::function<void(bool)> done) { done(confirmAnswer); };
        p.close = [this](QWidget*, const QVariant& value) {
            // Only noted: the widget itself is not closed here.
            ++closes;
            closedWith.append(value);
        };
        return p;
    }

    QStringList errors() const {
        QStringList out;
        for (const ShownMessage& m : shown)
            if (m.kind == QLatin1String("error"))
                out << m.text;
        return out;
    }
};

// Inline, so that several test sources can include this header without a duplicate definition.
inline StoreProducts purchaseProduct(qint64 id, const QString& name, const QString& kID,
                                     double count = 2, const QString& unit = QStringLiteral("عدد"),
                                     qint64 price = 1000, qint64 productionPrice = 800) {
    return StoreProducts(id, name, count, unit, QString(), price, 900, 0, productionPrice, 700, 0.0,
                         0.0, kID, QString(), 0, QString());
}
