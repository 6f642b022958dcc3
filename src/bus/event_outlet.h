#pragma once

#include <QString>
#include <QVariantMap>

// Anything through which events can be raised: the broadcast handler raises every event of a
// broadcast through one of these, so tests can record them and the frame can hold them back until
// the broadcast's database writes have committed.
class EventOutlet {
public:
    virtual ~EventOutlet() = default;
    virtual void invoke(const QString& name, const QVariantMap& data = {}) = 0;
};
