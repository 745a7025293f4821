#include "engine/source_map.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/crypto_api.h"
#include "platform/system.h"

namespace qv {

namespace {

// What the bundler writes in front of an inline map's payload.
constexpr std::string_view kInlineMapPrefix = "//# sourceMappingURL=data:application/json;base64,";

// The value of one base64 digit of the VLQ alphabet, or -1.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Reads one base64 VLQ number from the front of in: five value bits per digit,
// least significant group first, bit 5 set on every digit but the last, the
// sign in the lowest bit of the whole.
bool readVlq(std::string_view& in, int32_t& value) {
  uint32_t accumulated = 0;
  for (int shift = 0; !in.empty() && shift < 32; shift += 5) {
    int digit = base64Digit(in.front());
    if (digit < 0) return false;
    in.remove_prefix(1);
    accumulated |= static_cast<uint32_t>(digit & 31) << shift;
    if (!(digit & 32)) {
      int32_t magnitude = static_cast<int32_t>(accumulated >> 1);
      value = (accumulated & 1) ? -magnitude : magnitude;
      return true;
    }
  }
  return false;
}

// The JSON text of a base64 payload; empty when it does not decode.
std::string decodeBase64(std::string_view payload) {
  Result<const CryptoApi*> api = cryptoApi();
  if (!api || payload.size() % 4 != 0) return {};
  std::string out(payload.size() / 4 * 3, '\0');
  int length = (*api)->decodeBase64(reinterpret_cast<unsigned char*>(out.data()),
                                    reinterpret_cast<const unsigned char*>(payload.data()),
                                    static_cast<int>(payload.size()));
  if (length < 0) return {};
  out.resize(length);
  // The decoder turns the padding of the last group into NUL bytes.
  while (payload.ends_with('=')) {
    payload.remove_suffix(1);
    out.pop_back();
  }
  return out;
}

// A source as it is shown: paths the bundler made relative to the working
// directory become absolute, as the engine names the program itself. A module
// of another namespace is named "namespace:path" by the bundler; it shows as
// its path alone when that already starts with the namespace ("qv:test").
std::string sourceName(const std::string& source) {
  size_t colon = source.find(':');
  if (colon != std::string::npos && source.find('/') > colon) {
    std::string_view path = std::string_view(source).substr(colon + 1);
    if (path.starts_with(std::string_view(source).substr(0, colon + 1))) return std::string(path);
    return source;
  }
  Result<std::string> absolute = platform::absolutePath(source);
  return absolute ? *absolute : source;
}

}  // namespace

std::string takeInlineSourceMap(std::string& code) {
  size_t start = code.rfind(kInlineMapPrefix);
  if (start == std::string::npos || (start > 0 && code[start - 1] != '\n')) return {};
  std::string_view rest = std::string_view(code).substr(start + kInlineMapPrefix.size());
  if (rest.ends_with('\n')) rest.remove_suffix(1);
  if (rest.find_first_of("\n\r") != std::string_view::npos) return {};
  std::string payload(rest);
  code.resize(start);
  return payload;
}

std::optional<SourcePosition> SourceMap::lookup(int line, int column) {
  if (!decoded_) decode();
  if (line < 1 || column < 1 || static_cast<size_t>(line) >= lineStarts_.size())
    return std::nullopt;
  auto first = segments_.begin() + lineStarts_[line - 1];
  auto last = segments_.begin() + lineStarts_[line];
  // The last mapping that starts at or before the column covers it.
  auto after = std::upper_bound(first, last, column - 1,
                                [](int32_t col, const Segment& s) { return col < s.column; });
  if (after == first) return std::nullopt;
  const Segment& segment = *std::prev(after);
  if (segment.source < 0) return std::nullopt;
  return SourcePosition{sourceName(sources_[segment.source]), segment.line + 1,
                        segment.originalColumn + 1};
}

void SourceMap::decode() {
  decoded_ = true;
  nlohmann::json map =
      nlohmann::json::parse(decodeBase64(payload_), nullptr, /*allow_exceptions=*/false);
  payload_.clear();
  payload_.shrink_to_fit();
  if (!map.is_object() || !map["sources"].is_array() || !map["mappings"].is_string()) return;
  for (const auto& source : map["sources"]) {
    sources_.push_back(source.is_string() ? source.get<std::string>() : std::string());
  }
  if (!decodeMappings(map["mappings"].get_ref<const std::string&>())) {
    segments_.clear();
    lineStarts_.clear();
  }
}

bool SourceMap::decodeMappings(std::string_view mappings) {
  // Every field but the generated column continues from the previous segment,
  // across lines too; the generated column starts again on each line.
  int32_t source = 0, line = 0, originalColumn = 0;
  lineStarts_.push_back(0);
  int32_t column = 0;
  while (!mappings.empty()) {
    char c = mappings.front();
    if (c == ';' || c == ',') {
      mappings.remove_prefix(1);
      if (c == ';') {
        lineStarts_.push_back(segments_.size());
        column = 0;
      }
      continue;
    }
    int32_t delta = 0;
    if (!readVlq(mappings, delta)) return false;
    column += delta;
    Segment segment{column, -1, 0, 0};
    if (!mappings.empty() && mappings.front() != ',' && mappings.front() != ';') {
      int32_t sourceDelta = 0, lineDelta = 0, columnDelta = 0;
      if (!readVlq(mappings, sourceDelta) || !readVlq(mappings, lineDelta) ||
          !readVlq(mappings, columnDelta))
        return false;
      source += sourceDelta;
      line += lineDelta;
      originalColumn += columnDelta;
      // A fifth field names the original symbol; stacks do not need it.
      int32_t nameDelta = 0;
      if (!mappings.empty() && mappings.front() != ',' && mappings.front() != ';' &&
          !readVlq(mappings, nameDelta))
        return false;
      if (source < 0 || static_cast<size_t>(source) >= sources_.size()) return false;
      segment = Segment{column, source, line, originalColumn};
    }
    segments_.push_back(segment);
  }
  lineStarts_.push_back(segments_.size());
  // Lookups search each line by column; maps are written in that order, but
  // the format does not promise it.
  for (size_t i = 0; i + 1 < lineStarts_.size(); ++i) {
    std::stable_sort(segments_.begin() + lineStarts_[i], segments_.begin() + lineStarts_[i + 1],
                     [](const Segment& a, const Segment& b) { return a.column < b.column; });
  }
  return true;
}

}  // namespace qv
