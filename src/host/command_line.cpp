/*
 * Turns the program's arguments into UTF-8, keeping one entry per argument so that positions hold
 * even when one cannot be converted.
 */
#include "command_line.h"

#include "text_conversion.h"

#include <QStringDecoder>

std::string argumentToUtf8(QByteArrayView raw) {
    // Stateless makes a sequence cut off at the end an error instead of keeping it for a next
    // call.
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(raw);
    if (decoder.hasError()) {
        return {};
    }
    const QByteArray utf8 = text.toUtf8();
    std::string converted(utf8.constData(), static_cast<std::size_t>(utf8.size()));
    // The system decoder takes a few malformed sequences silently; check the result too.
    return isValidUtf8(converted) ? converted : std::string();
}

std::vector<std::string> argumentsAfterProgramName(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    if (!argv) {
        return arguments;
    }
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(argv[i] ? argumentToUtf8(QByteArrayView(argv[i])) : std::string());
    }
    return arguments;
}
