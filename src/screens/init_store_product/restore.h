#pragma once

#include "services/formula_backup.h"

#include <QJsonValue>
#include <QWidget>

#include <optional>

class QPushButton;
class QFrame;

// Asks how a backup file's formulas join the stored ones and writes them on this device only:
// "replace" gives every product of the file the file's material list, "new_instance" adds only
// the formulas of products that have none. Nothing is sent to the other devices.
class Restore : public QWidget {
    Q_OBJECT
public:
    explicit Restore(const QJsonValue& formulas, QWidget* parent = nullptr);

    void chooseMode(formulabackup::RestoreMode mode);
    std::optional<formulabackup::RestoreMode> mode() const { return _mode; }
    // The button "تأیید و بازگردانی".
    void confirm();
    QPushButton* confirmButton() const { return _confirm; }

private:
    void _restyle();

    QJsonValue _formulas;
    std::optional<formulabackup::RestoreMode> _mode;
    QFrame* _replaceCard = nullptr;
    QFrame* _newInstanceCard = nullptr;
    QPushButton* _confirm = nullptr;
    bool _closing = false;
};
