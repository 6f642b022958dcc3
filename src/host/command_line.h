#pragma once

#include <QByteArrayView>

#include <string>
#include <vector>

// One argument as the system gave it (in the locale's encoding) turned into UTF-8; "" when its
// bytes are not valid in that encoding.
std::string argumentToUtf8(QByteArrayView raw);

// argv without the program name, each converted by argumentToUtf8.
std::vector<std::string> argumentsAfterProgramName(int argc, const char* const* argv);
