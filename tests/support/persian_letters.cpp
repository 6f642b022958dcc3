/*
 * Supplies letters and joined words to draw, and reduces drawn and read text to one comparable
 * form.
 */
#include "support/persian_letters.h"

#include <QRegularExpression>

namespace persianletters {

QString all() {
    return QStringLiteral("اآبپتثجچحخدذرزژسشصضطظعغفقکگلمنوهیئءأؤۀ");
}

QStringList wordsAround(const QString& letter) {
    QStringList words{letter};
    for (const QChar neighbour : all()) {
        // For letter ب and neighbour ا this adds با, اب and ابا.
        words << letter + neighbour << neighbour + letter << neighbour + letter + neighbour;
    }
    return words;
}

QString searchable(const QString& text) {
    // Presentation forms become base letters here, before the marks go.
    QString letters = text.normalized(QString::NormalizationForm_KC);
    letters.remove(
        QRegularExpression(QStringLiteral("[\\s\u200C\u200E\u200F\u202A-\u202E\u2066-\u2069]")));
    return letters;
}

}  // namespace persianletters
