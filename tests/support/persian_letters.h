#pragma once

#include <QString>
#include <QStringList>

// Texts for checking that every Persian letter drawn into a PDF comes back as text.
namespace persianletters {

// Every letter of the Persian alphabet, with the hamza forms.
QString all();

// The letter alone, and before, after and between every letter: each joining position.
QStringList wordsAround(const QString& letter);

// What a search of the PDF compares: letters in their Unicode base forms, without the direction
// marks and joiners the text carries and without the spaces pdftotext guesses from the gaps
// between glyphs (a joined word's letters sit apart where the font stretches or kerns them).
QString searchable(const QString& text);

}  // namespace persianletters
