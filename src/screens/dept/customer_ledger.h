#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QListView>
#include <QStyledItemDelegate>
#include <QVariantMap>

// The ledger rows (newest first, each with its running balance) for a list view: one model
// row per transaction, painted by LedgerDelegate, so thousands of rows cost no widgets.
class LedgerModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        LabelRole = Qt::UserRole + 1,  // "بدهی (+)" or "واریزی (-)"
        RaisesRole,                    // a debt row
        AmountRole,                    // the amount as shown, with " تومان"
        DateRole,                      // the date as shown
        DescriptionRole,
        BalanceRole,     // "مانده: ..." text
        BalanceDueRole,  // the balance is above 0
        InvoiceIdRole,   // the invoice a debt row links to, 0 for none
    };
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<QVariantMap> rows);
    const QList<QVariantMap>& rows() const { return _rows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<QVariantMap> _rows;
};

class LedgerDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where a row's "مشاهده فاکتور" link sits.
    static QRect linkRect(const QRect& row);
};

// The ledger list: a click on a debt row's link asks for its invoice.
class CustomerLedger : public QListView {
    Q_OBJECT
public:
    explicit CustomerLedger(QWidget* parent = nullptr);
    LedgerModel* ledger() const { return _model; }

signals:
    void invoiceRequested(qint64 invoiceId);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    LedgerModel* _model;
};
