#pragma once

#include <QColor>
#include <QList>

#include <utility>

// Two-colour gradients that mark a thing rather than follow the look: the same in light and dark.
using AccentGradient = std::pair<QColor, QColor>;

// The home page's quick-action cards, in the cards' order: quick sale, orders, new product,
// purchase invoice, analytics, stock alerts, profit and loss, reminders.
const QList<AccentGradient>& quickActionGradients();

// A customer's avatar: one of six, chosen by the name; a customer without a name gets the grey.
const QList<AccentGradient>& avatarGradients();
AccentGradient namelessAvatarGradient();
