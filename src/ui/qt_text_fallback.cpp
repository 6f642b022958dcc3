#include "ui/qt_text_fallback.h"

#include <algorithm>
#include <cstring>

namespace {

bool hasPersianLetter(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.script() == QChar::Script_Arabic; });
}

// The text without the "&" that marks a letter for Alt; a doubled "&&", a written "&", stays.
QString withoutMarkedLetter(const QString& text) {
    QString whole;
    whole.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (c == u'&' && next == u'&') {
            whole += QStringLiteral("&&");
            ++i;
        } else if (c != u'&' || !next.isLetterOrNumber()) {
            whole += c;
        }
    }
    return whole;
}

}  // namespace

QtTextFallback::QtTextFallback(const QTranslator* qtTranslation, QObject* parent)
    : QTranslator(parent), _qtTranslation(qtTranslation) {}

QString QtTextFallback::translate(const char* context, const char* sourceText,
                                  const char* disambiguation, int n) const {
    if (!_qtTranslation || !context) {
        return {};
    }
    if (std::strcmp(context, "QAbstractFileIconProvider") == 0) {
        return _qtTranslation->translate("QFileDialog", sourceText, disambiguation, n);
    }
    // Qt underlines the letter after an "&" as its Alt key. Under a Persian letter the underline
    // cut the word in two, the letter drawn apart from the next ("پ|روندهٔ خروجی"): Qt's Persian
    // texts are shown whole, with no letter marked.
    const QString persian = _qtTranslation->translate(context, sourceText, disambiguation, n);
    if (!persian.contains(u'&') || !hasPersianLetter(persian)) {
        return {};
    }
    return withoutMarkedLetter(persian);
}
