#pragma once

#include <QIcon>
#include <QPoint>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

// One entry of a context menu: a choice with its value, or a thin divider.
struct ContextMenuItemOption {
    QVariant value;  // handed to the caller when chosen; none for a divider
    QString label;
    QIcon icon;
    QString shortcut;  // shown in a chip only; the menu binds no key
    bool isDanger = false;
    bool isDivider = false;

    static ContextMenuItemOption divider() { return {{}, {}, {}, {}, false, true}; }
};

// Gives its child a context menu on a right click or a long press. The item builder runs at
// every opening, so entries may follow the state of that moment.
class AppContextMenuRegion : public QWidget {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QList<ContextMenuItemOption>()>;
    using SelectionCallback = std::function<void(const QVariant& value)>;
    using TapCallback = std::function<void()>;

    AppContextMenuRegion(QWidget* child, ItemBuilder itemBuilder, SelectionCallback onSelected,
                         TapCallback onTap = {}, QWidget* parent = nullptr);

    QWidget* child() const { return _child; }

    // Opens the menu at `globalPos`; `done` gets the chosen value, or an invalid QVariant when the
    // menu closed without a choice. Returns the menu (it deletes itself when closed).
    static QWidget* showCustomMenu(QWidget* context, const QPoint& globalPos,
                                   const QList<ContextMenuItemOption>& items,
                                   std::function<void(const QVariant&)> done);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _showMenu(const QPoint& globalPos);

    QWidget* _child;
    ItemBuilder _itemBuilder;
    SelectionCallback _onSelected;
    TapCallback _onTap;
    class QTimer* _longPress;
    QPoint _pressGlobal;
    bool _longPressFired = false;
};
