#pragma once

#include <QString>
#include <QStringList>

class TwoDevices;

// The café the number-field tests press actions on: an espresso sold by the piece (stock 40),
// sugar sold by weight (11.75 kg), a cake the scanner bursts add, coffee beans (and milk) as raw
// materials and a customer for the credit sales.
namespace actionstore {

constexpr qint64 kEspresso = 11;
constexpr qint64 kSugar = 12;
constexpr qint64 kCake = 13;
constexpr qint64 kBeans = 7;
constexpr qint64 kMilk = 8;
constexpr qint64 kCustomer = 31;
inline const QString kEspressoCode = QStringLiteral("6260001000012");
inline const QString kSugarCode = QStringLiteral("6260001000029");
inline const QString kCakeCode = QStringLiteral("6260001000036");
inline const QString kTwentyNines = QStringLiteral("99999999999999999999");

struct Seed {
    double beans = 10;
    bool milk = false;             // milk, 20 litres, as a second raw material
    bool espressoFormula = false;  // 0.018 kg of beans in each espresso
};
bool seed(const Seed& how);

// What an action may have written or sent: the frames the double took (its link's pings aside),
// what it broadcast, and this device's sales, table orders, formulas, stock and raw-material
// stock.
struct Mark {
    QStringList frames;
    qsizetype broadcasts = 0;
    QString here;
    bool operator==(const Mark&) const = default;
};
Mark markOf(TwoDevices& devices);

}  // namespace actionstore
