#pragma once

#include <string>
#include <string_view>

// UTF-16 to UTF-8. Empty for an empty text and for a text holding an unpaired surrogate:
// a half-converted argument would be worse than none.
std::string utf16ToUtf8(std::u16string_view text);

// Whether bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isValidUtf8(std::string_view bytes);
