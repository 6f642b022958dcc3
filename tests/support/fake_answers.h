#pragma once

#include "services/http_client.h"

#include <QByteArray>
#include <QString>

class QWidget;

// The answer the HTTP client gives for a body: ok only when it is a JSON object.
HttpAnswer answerOf(const QByteArray& body);
// The text of the last message card shown in the window, or empty.
QString lastShownMessage(QWidget* window);
