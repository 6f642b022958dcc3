#pragma once

#include <QDateTime>
#include <QList>
#include <QWidget>

#include <functional>

#include "models/held_invoice_model.h"

class QLabel;
class QVBoxLayout;

// The parked invoices as cards: restore one onto the counter (the sheet closes first) or delete
// it. The list shown is a copy taken on opening and after a delete.
class HeldInvoicesSheet : public QWidget {
    Q_OBJECT
public:
    explicit HeldInvoicesSheet(std::function<void(const HeldInvoiceData&)> onRestore,
                               QWidget* parent = nullptr);

    // The delete dialog's answer (tests answer it directly).
    std::function<bool(const HeldInvoiceData& record)> confirmDelete;

    // "HH:mm" and how long ago, counted down to whole minutes, hours or days.
    static QString _formatTimeAgo(const QDateTime& createdAt, const QDateTime& now);
    // The customer line of a card: name, else phone, else the walk-in text.
    static QString customerText(const HeldInvoiceData& record);
    // The line chips of a card: the first four, then "+ n قلم دیگر".
    static QStringList lineChips(const HeldInvoiceData& record);
    // The count under the amount ("3 قلم کالا (5.5 عدد/کیلو)").
    static QString countText(const HeldInvoiceData& record);
    // The delete question of a parked invoice ("آیا از حذف " + what + " \"title\" به مبلغ …"),
    // true when "حذف فاکتور" was chosen. The sheet and the counter's chips word `what` apart.
    static bool askDelete(QWidget* parent, const HeldInvoiceData& record, const QString& what);

    const QList<HeldInvoiceData>& shown() const { return _invoices; }
    bool isLoading() const { return _loading; }
    void _confirmDelete(const HeldInvoiceData& record);
    void restore(const HeldInvoiceData& record);

private:
    void _loadInvoices();
    void _rebuild();
    QWidget* _buildEmptyState();
    QWidget* _buildInvoiceCard(const HeldInvoiceData& record);

    std::function<void(const HeldInvoiceData&)> _onRestore;
    QList<HeldInvoiceData> _invoices;
    bool _loading = false;
    QLabel* _countBadge = nullptr;
    QVBoxLayout* _body = nullptr;
};
