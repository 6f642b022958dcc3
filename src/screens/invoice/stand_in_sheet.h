#pragma once

#include <QStringList>
#include <QWidget>

// Stands in for a sheet whose screen is not built yet: it names the screen, shows what it was
// opened with, and closes on its button.
class StandInSheet : public QWidget {
    Q_OBJECT
public:
    StandInSheet(const QString& screenName, const QString& title, const QStringList& values = {},
                 QWidget* parent = nullptr);

    const QString& screenName() const { return _screenName; }
    const QStringList& values() const { return _values; }

private:
    QString _screenName;
    QStringList _values;
};
