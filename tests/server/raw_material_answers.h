#pragma once

#include "server/broadcast_answers.h"

// The double's answers about raw materials: their stock, kept per store, follows its own answers
// (a material added or updated, a raw-material purchase made or deleted, production using them).
// How each is answered is told in broadcast_answers.cpp, whose table names them.
namespace testserver {

QList<Outgoing> answerNewMaterial(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerMaterialUpdate(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerMaterialPurchase(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerDeleteMaterialPurchase(const QVariantMap& received, AnswerContext& context);
QList<Outgoing> answerProduction(const QVariantMap& received, AnswerContext& context);

}  // namespace testserver
