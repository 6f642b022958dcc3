#pragma once

#include <QColor>
#include <QHash>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// One quick-action card: its key, texts, gradient and what it runs.
struct QuickAction {
    QString key;  // "F2", "Shift+F9"
    QString title;
    QString subtitle;
    QString icon;
    QColor from;
    QColor to;
    std::function<void()> run;
};

// The home page's "دسترسی سریع" row: eight cards that start the most used actions, each with
// its function key and, for two of them, a count badge.
class QuickActions : public QWidget {
    Q_OBJECT
public:
    QuickActions(QList<QuickAction> actions, std::function<void()> showShortcuts,
                 QWidget* parent = nullptr);

    // The badge of the card with this key; 0 hides it.
    void setBadge(const QString& key, int count);
    QWidget* card(const QString& key) const;
    QLabel* badge(const QString& key) const;

private:
    QWidget* _card(const QuickAction& action);

    QList<QuickAction> _actions;
    std::function<void()> _showShortcuts;
    QHash<QString, QWidget*> _cards;
    QHash<QString, QLabel*> _badges;
};
