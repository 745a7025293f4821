#include "node/module_meta.h"

#include <nlohmann/json.hpp>
#include <regex>

#include "base/path.h"

namespace qv::node {

namespace {

std::string literal(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The file: URL of an absolute path, with the characters that a URL path
// cannot hold escaped.
std::string fileUrl(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path) {
    bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        std::string_view("/-._~!$&'()*+,;=:@").find(static_cast<char>(c)) != std::string_view::npos;
    if (plain) {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 15];
    }
  }
  return url;
}

bool isIdentifierChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$';
}

// Replaces each "import.meta.<name>" that is not part of a longer name.
void replaceMember(std::string& text, std::string_view name, const std::string& value) {
  std::string pattern = "import.meta." + std::string(name);
  for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at)) {
    size_t end = at + pattern.size();
    if ((end < text.size() && isIdentifierChar(text[end])) ||
        (at > 0 && (isIdentifierChar(text[at - 1]) || text[at - 1] == '.'))) {
      at = end;
      continue;
    }
    text.replace(at, pattern.size(), value);
    at += value.size();
  }
}

// Whether text uses name and does not declare it itself (as a module that
// computes its own __dirname from import.meta.url does).
bool needsDefinition(const std::string& text, const std::string& name) {
  if (text.find(name) == std::string::npos) return false;
  std::regex declaration("\\b(var|let|const|function|class)\\s+" + name + "\\b");
  return !std::regex_search(text, declaration);
}

}  // namespace

bool mentionsModuleMeta(std::string_view source) {
  return source.find("import.meta") != std::string_view::npos ||
         source.find("__dirname") != std::string_view::npos ||
         source.find("__filename") != std::string_view::npos;
}

std::optional<std::string> withModuleMeta(std::string_view source, const std::string& file,
                                          bool main) {
  if (!mentionsModuleMeta(source)) return std::nullopt;
  std::string text(source);
  std::string dir = parentDir(file);
  replaceMember(text, "url", literal(fileUrl(file)));
  replaceMember(text, "filename", literal(file));
  replaceMember(text, "dirname", literal(dir));
  replaceMember(text, "main", main ? "true" : "false");
  std::string prelude;
  if (needsDefinition(text, "__filename")) prelude += "var __filename = " + literal(file) + ";";
  if (needsDefinition(text, "__dirname")) prelude += "var __dirname = " + literal(dir) + ";";
  // The prelude shares the first line, so that line numbers stay as they were.
  if (text.starts_with("#!")) {
    size_t end = text.find('\n');
    text.insert(end == std::string::npos ? text.size() : end + 1, prelude);
  } else {
    text.insert(0, prelude);
  }
  return text;
}

}  // namespace qv::node
