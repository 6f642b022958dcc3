#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// The group SMS panel's arithmetic and checks: message parts, the ready-made audiences and what
// may be sent. Plain functions, checked without a window.
namespace groupsms {

constexpr int kCharactersPerPart = 62;
constexpr int kMaxParts = 5;
constexpr int kCutLength = 309;
constexpr int kUnlimited = -100;  // the balance of an account without a credit limit

struct Length {
    int characters = 0;  // UTF-16 units
    int parts = 1;       // at least 1
};
Length lengthOf(const QString& text);

// The text as it may stay: beyond 5 parts it is cut to its first 309 units.
struct Limited {
    QString text;
    bool cut = false;
};
Limited limitText(const QString& text);

struct Preset {
    enum class Kind { LastDays, Newest, Today, Yesterday, Debtors };
    QString label;
    Kind kind;
    int value = 0;  // days back, or how many newest buyers
};
const QList<Preset>& presets();

// A date-range preset's Gregorian bounds ("2025-03-07"), both included.
struct Bounds {
    QString from;
    QString to;
};
Bounds boundsOf(const Preset& preset, const QDate& today);

// The refusal of a send, in the order the panel checks: credit (skipped for an unlimited
// balance), at least two recipients, a text.
struct Refusal {
    QString text;
    int seconds = 2;
};
std::optional<Refusal> sendRefusal(std::optional<int> balance, int parts, int recipients,
                                   const QString& text);

// The balance after a queued send; an unlimited one stays as it is.
int balanceAfterSend(int balance, int parts, int recipients);

// The customer count asked in the product picker: an ASCII whole number above 0, else 100.
int productLimit(const QString& count);

}  // namespace groupsms
