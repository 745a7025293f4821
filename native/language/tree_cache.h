// The compiler's parsed files, kept in the user cache between checks, so that
// a check after an edit parses again only the files whose text changed. An
// entry is named by its key (qv's build and what the service says the parse
// depended on: the file's name and the parse settings) and holds the digest
// of the text it was parsed from, a checksum, and the parsed file in
// tree_codec's form.
// One entry per key: a new text replaces the entry. A cache that cannot be
// read or written changes no result, as the file is simply parsed.
#pragma once

#include <quickjs.h>

namespace qv {

// Sets on object the service's functions:
//   loadTree(key, text, specials): the parsed file of key when its entry was
//     made from text; undefined otherwise;
//   saveTree(key, text, tree, specials): stores the parsed file of key;
//   hash(text): the hexadecimal SHA-256 digest of text (lone surrogates kept
//     apart), which the compiler uses for its file versions.
void bindTreeCache(JSContext* ctx, JSValueConst object);

}  // namespace qv
