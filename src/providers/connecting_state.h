#pragma once

#include "link/link_status.h"

#include <QObject>
#include <QString>

#include <functional>

// The state of the server link and two store flags many screens show. Every setter changes its
// field and then emits changed(). `online` is never set on its own: it is true exactly while the
// status text is the product name "سولوانتا".
class ConnectingState : public QObject, public LinkStatusHolder {
    Q_OBJECT
public:
    static QString connectingText();  // "...در حال اتصال"
    static QString onlineText();      // "سولوانتا"
    static QString updatingText();    // "به روزرسانی"

    explicit ConnectingState(QObject* parent = nullptr);

    const QString& textMain() const { return _textMain; }
    const QString& logoPath() const { return _logoPath; }
    bool online() const override { return _online; }
    bool notSaveInvoice() const { return _notSaveInvoice; }
    qint64 lastActivity() const { return _lastActivity; }

    void triggerActivity();
    void setTextMain(const QString& text) override;
    void setStoreLogo(const QString& path);
    void setNotSaveInvoice(bool value);

    // Time source of triggerActivity, in milliseconds since the epoch (tests fix it).
    void setClock(std::function<qint64()> nowMs);

signals:
    void changed();

private:
    QString _textMain;
    QString _logoPath;
    bool _online = false;
    bool _notSaveInvoice = false;
    qint64 _lastActivity = 0;
    std::function<qint64()> _nowMs;
};
