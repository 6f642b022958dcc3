#include "ui/qt_text_fallback.h"

#include <cstring>

QtTextFallback::QtTextFallback(const QTranslator* qtTranslation, QObject* parent)
    : QTranslator(parent), _qtTranslation(qtTranslation) {}

QString QtTextFallback::translate(const char* context, const char* sourceText,
                                  const char* disambiguation, int n) const {
    if (!_qtTranslation || !context || std::strcmp(context, "QAbstractFileIconProvider") != 0) {
        return {};
    }
    return _qtTranslation->translate("QFileDialog", sourceText, disambiguation, n);
}
