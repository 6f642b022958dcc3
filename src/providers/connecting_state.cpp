#include "providers/connecting_state.h"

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
      _nowMs([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

void ConnectingState::triggerActivity() {
    _lastActivity = _nowMs();
    emit changed();
}

void ConnectingState::setTextMain(const QString& text) {
    _textMain = text;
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
