#include "server/broadcast_answers.h"

namespace testserver {

QList<Outgoing> echoAnswer(const QVariantMap& received, AnswerContext&) {
    return {Outgoing{received}};
}

const QHash<QString, Answer>& broadcastAnswers() {
    // Types whose broadcast differs from a plain echo go here.
    static const QHash<QString, Answer> answers = {};
    return answers;
}

QList<Outgoing> answerFor(const QVariantMap& received, AnswerContext& context) {
    const QString type = received.value(QStringLiteral("type")).toString();
    const auto found = broadcastAnswers().constFind(type);
    if (found != broadcastAnswers().constEnd()) {
        return (*found)(received, context);
    }
    return echoAnswer(received, context);
}

}  // namespace testserver
