#include "ui/qt_text_fallback.h"

#include <algorithm>
#include <cstring>
#include <iterator>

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

// Texts of Qt's print dialog that its Persian translation leaves in English.
struct MissingText {
    const char* context;
    const char* source;
    const char16_t* persian;
};
constexpr MissingText kMissing[] = {
    {"QPrintSettingsOutput", "Pages", u"صفحات"},
    {"QPrintSettingsOutput", "Double Sided Printing", u"چاپ دورو"},
    {"QPrintSettingsOutput", "Off", u"یک‌رو"},
    {"QPrintSettingsOutput", "Long side binding", u"دورو، صحافی از لبهٔ بلند"},
    {"QPrintSettingsOutput", "Short side binding", u"دورو، صحافی از لبهٔ کوتاه"},
};

// The print dialog's options button: Qt writes "Options >>" while the options are hidden and
// "Options <<" while they show. Mirrored in right-to-left text the arrows pointed sideways the
// wrong way; the options open below the printer, so the mark points down to open, up to close.
constexpr MissingText kOptionsButton[] = {
    {"QPrintDialog", "&Options >>", u"تنظیمات ▼"},
    {"QPrintDialog", "&Options <<", u"تنظیمات ▲"},
};

const char16_t* fromTable(const MissingText* begin, const MissingText* end, const char* context,
                          const char* source) {
    const MissingText* found = std::find_if(begin, end, [&](const MissingText& text) {
        return std::strcmp(text.context, context) == 0 && std::strcmp(text.source, source) == 0;
    });
    return found == end ? nullptr : found->persian;
}

}  // namespace

QtTextFallback::QtTextFallback(const QTranslator* qtTranslation, QObject* parent)
    : QTranslator(parent), _qtTranslation(qtTranslation) {}

QString QtTextFallback::translate(const char* context, const char* sourceText,
                                  const char* disambiguation, int n) const {
    if (!_qtTranslation || !context) {
        return {};
    }
    if (!sourceText) {
        return {};
    }
    if (const char16_t* options =
            fromTable(std::begin(kOptionsButton), std::end(kOptionsButton), context, sourceText)) {
        return QString::fromUtf16(options);
    }
    if (std::strcmp(context, "QAbstractFileIconProvider") == 0) {
        return _qtTranslation->translate("QFileDialog", sourceText, disambiguation, n);
    }
    // Qt underlines the letter after an "&" as its Alt key. Under a Persian letter the underline
    // cut the word in two, the letter drawn apart from the next ("پ|روندهٔ خروجی"): Qt's Persian
    // texts are shown whole, with no letter marked.
    const QString persian = _qtTranslation->translate(context, sourceText, disambiguation, n);
    if (persian.isEmpty()) {
        const char16_t* missing =
            fromTable(std::begin(kMissing), std::end(kMissing), context, sourceText);
        return missing ? QString::fromUtf16(missing) : QString();
    }
    if (!persian.contains(u'&') || !hasPersianLetter(persian)) {
        return {};
    }
    return withoutMarkedLetter(persian);
}
