#pragma once

#include "screens/employees/staff_records.h"

#include <QWidget>

#include <functional>

class QLabel;
class QStackedLayout;

// The home page's "وضعیت پرسنل فروشگاه" card: active staff, present today and the salaries paid
// for the previous Jalali month, read on a worker; its link opens the staff page.
class StaffSummaryCard : public QWidget {
    Q_OBJECT
public:
    // `load` starts a read and calls back with the figures, or with nothing when it failed;
    // `openStaff` runs the staff page's opener (with its access check).
    using Loader = std::function<void(QObject* guard,
                                      std::function<void(std::optional<staff::Summary>)> done)>;
    StaffSummaryCard(Loader load, std::function<void()> openStaff, QWidget* parent = nullptr);

    // Reads the figures again (the card shows its spinner meanwhile).
    void reload();
    bool isLoading() const { return _loading; }
    // "2,345 K" for 2,345,678 rial; "0 ریال" for nothing paid.
    static QString paidText(qint64 rial);

    QLabel* activeValue() const { return _active; }
    QLabel* presentValue() const { return _present; }
    QLabel* paidCaption() const { return _paidCaption; }
    QLabel* paidValue() const { return _paid; }

private:
    QLabel* _column(QWidget* row, const QString& icon, const QColor& colour, QLabel** caption);

    Loader _load;
    std::function<void()> _openStaff;
    QStackedLayout* _stack = nullptr;
    QLabel* _active = nullptr;
    QLabel* _activeOf = nullptr;
    QLabel* _present = nullptr;
    QLabel* _paidCaption = nullptr;
    QLabel* _paid = nullptr;
    bool _loading = false;
};
