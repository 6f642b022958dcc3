#pragma once

#include "components/divider_list_tile.h"

#include <QString>

#include <functional>

// One row of the profile page's menu: its icon (with a small red dot over its corner when
// something waits there), its title and the arrow, with a thin divider below when asked.
class ProfileMenuListTile : public DividerListTile {
    Q_OBJECT
public:
    ProfileMenuListTile(const QString& title, const QString& icon, bool redMarker,
                        std::function<void()> onTap, bool showDivider, QWidget* parent = nullptr);

    QString title() const { return _title; }
    bool hasRedMarker() const { return _redMarker; }

private:
    QString _title;
    bool _redMarker;
};
