/*
 * Puts an opening isolate for the wanted direction before a text and the shared closing one after
 * it; even an empty text gains both.
 */
#include "util/bidi_text.h"

namespace biditext {

namespace {

constexpr char16_t kLeftToRightIsolate = 0x2066;
constexpr char16_t kRightToLeftIsolate = 0x2067;
constexpr char16_t kPopIsolate = 0x2069;

}  // namespace

QString leftToRight(const QString& text) {
    return QChar(kLeftToRightIsolate) + text + QChar(kPopIsolate);
}

QString rightToLeft(const QString& text) {
    return QChar(kRightToLeftIsolate) + text + QChar(kPopIsolate);
}

}  // namespace biditext
