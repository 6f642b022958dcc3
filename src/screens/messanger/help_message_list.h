#pragma once

#include "screens/messanger/help_message.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTimer>

#include <vector>

// The conversation as rows: row 0 is the oldest shown, the last row the list's first message,
// so the newest stands at the bottom.
class HelpMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Newest first, as the server sends them.
    const QList<HelpMessage>& messages() const { return _messages; }
    void setMessages(QList<HelpMessage> messages);
    void prepend(const HelpMessage& message);
    // The message whose local key is `key`; nullptr when a reload replaced it.
    HelpMessage* findLocal(int key);
    void changed(const HelpMessage* message);
    const HelpMessage& atRow(int row) const;
    bool anySending() const;

    // Measured row heights, kept until the messages or the view's width change.
    int cachedHeight(int row) const;
    void cacheHeight(int row, int height) const;
    void forgetHeights() const;

private:
    QList<HelpMessage> _messages;
    mutable std::vector<int> _heights;  // by message index, -1 when not measured
};

// Paints one message as a bubble with its date under it.
class HelpBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit HelpBubbleDelegate(QListView* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    void setSpinnerAngle(int degrees) { _angle = degrees; }

private:
    struct Geometry {
        QRectF bubble;
        QRectF text;
        QRectF status;  // the "sending" or "not sent" line inside the bubble
        QRectF date;
        QRectF avatar;
    };
    Geometry layout(const HelpMessage& message, const QRect& row, bool rightToLeft) const;
    int bubbleWidthLimit() const;

    QListView* _view;
    int _angle = 0;
    mutable int _measuredWidth = -1;
    mutable QFont _measuredFont;
    mutable QFont _dateFont;
    mutable int _dateTextWidth = 0;
};

// The scrolling conversation of the support page.
class HelpMessageList : public QListView {
    Q_OBJECT
public:
    explicit HelpMessageList(QWidget* parent = nullptr);

    HelpMessageModel* messageModel() const { return _model; }
    // Shows the newest message (the bottom of the list).
    void scrollToNewest();
    // Starts or stops the turning ring of messages being sent.
    void syncSpinner();

private:
    HelpMessageModel* _model;
    HelpBubbleDelegate* _delegate;
    QTimer _spin;
    int _angle = 0;
};
