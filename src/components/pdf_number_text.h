#pragma once

#include <QByteArray>

// Numbers in a PDF's operators as the report writer gives them.
namespace pdfnumbertext {

// `value` as Qt's PDF writer gives it, followed by a space: nine significant digits, cut rather
// than rounded.
void appendAsQt(QByteArray& out, double value);
// `value`'s low 16 bits as four upper-case hex digits.
void appendHex4(QByteArray& out, quint32 value);
// The same four digits written over the four characters at `at`.
void writeHex4(char* at, quint32 value);

}  // namespace pdfnumbertext
