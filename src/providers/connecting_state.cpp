#include "providers/connecting_state.h"

#include <QDateTime>

QString ConnectingState::connectingText() {
    return QStringLiteral("...در حال اتصال");
}

QString ConnectingState::onlineText() {
    return QStringLiteral("سولوانتا");
}

QString ConnectingState::updatingText() {
    return QStringLiteral("به روزرسانی");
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
