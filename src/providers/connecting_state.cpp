/*
 * Holds the link's status text, derives the online flag from it and notifies through changed();
 * when the store is forgotten, the logo and the unsent-sale flag are reset, while the text, the
 * online flag and the last activity time stay.
 */
#include "providers/connecting_state.h"

#include "bus/store_reset.h"

#include <QDateTime>

QString ConnectingState::connectingText() {
    return linkstatus::connectingText();
}

QString ConnectingState::onlineText() {
    return linkstatus::onlineText();
}

QString ConnectingState::updatingText() {
    return linkstatus::updatingText();
}

ConnectingState::ConnectingState(QObject* parent)
    : QObject(parent),
      _textMain(connectingText()),
      _nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {
    // The link's text is the device's; the logo and the unsent sales were the store's.
    connect(&StoreReset::instance(), &StoreReset::forgotten, this, [this] {
        _logoPath.clear();
        _notSaveInvoice = false;
        emit changed();
    });
}

void ConnectingState::triggerActivity() {
    _lastActivity = _nowMs();
    emit changed();
}

void ConnectingState::setTextMain(const QString& text) {
    _textMain = text;
    // The whole text must match: even one extra space turns the flag off.
    _online = text == onlineText();
    emit changed();
}

void ConnectingState::setStoreLogo(const QString& path) {
    _logoPath = path;
    emit changed();
}

void ConnectingState::setNotSaveInvoice(bool value) {
    _notSaveInvoice = value;
    emit changed();
}

void ConnectingState::setClock(std::function<qint64()> nowMs) {
    _nowMs = std::move(nowMs);
}
