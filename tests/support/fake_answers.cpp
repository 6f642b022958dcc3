/*
 * Builds an HTTP answer from a raw body and reads back the message a window shows.
 */
#include "support/fake_answers.h"

#include "components/animated_glass_message.h"

#include <QJsonDocument>

HttpAnswer answerOf(const QByteArray& body) {
    HttpAnswer answer;
    // Set for a malformed body too: `answered` without `ok` is a reply that held no JSON object.
    answer.answered = true;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    answer.ok = document.isObject();
    answer.json = document.object();
    return answer;
}

QString lastShownMessage(QWidget* window) {
    const auto cards = AnimatedGlassMessage::shownIn(window);
    return cards.isEmpty() ? QString() : cards.last()->text();
}
