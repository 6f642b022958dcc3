#pragma once

#include <QListView>

#include "services/profit_loss_service.h"

// The profit-and-loss page's days, one painted row each: a whole period holds thousands of days,
// and a card of widgets per day cost seconds and hundreds of megabytes at every load. Only the
// rows on screen are painted.
class DailyProfitList : public QListView {
    Q_OBJECT
public:
    // What a row says: the day, "فروش: …", "سود خالص: …" and the costs' line.
    enum Role { FiguresRole = Qt::UserRole + 1, CostsRole, ShareRole, ProfitableRole };

    explicit DailyProfitList(const QList<DailyProfitPoint>& days, QWidget* parent = nullptr);
};
