// Unicode character classes, read from the engine's Unicode tables.
#pragma once

namespace qv {

// Whether a code point prints as itself: a letter, mark, number, punctuation
// character or symbol, or the ASCII space. Control, format, private-use,
// surrogate, unassigned and separator characters other than the space do not.
bool isPrintable(char32_t cp);

}  // namespace qv
