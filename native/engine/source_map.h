// Source maps of the programs the bundler produces. A map stays the text the
// bundler wrote (base64 inline form) until the first lookup decodes it, so a
// program that never prints a stack pays nothing for its map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A position in an original source: its path and 1-based line and column.
struct SourcePosition {
  std::string file;
  int line = 0;
  int column = 0;
};

class SourceMap {
 public:
  // payload: the base64 text of an inline map. Relative sources are taken
  // against the working directory, where the bundler resolved them.
  explicit SourceMap(std::string payload) : payload_(std::move(payload)) {}

  // Where the generated position (1-based line and column, as the engine
  // counts them) came from; none when the map has no source there or cannot
  // be decoded.
  std::optional<SourcePosition> lookup(int line, int column);

 private:
  // One mapping: a generated column and, when it has one, its original place.
  struct Segment {
    int32_t column;
    int32_t source;  // index into sources_, -1 for a segment with no source
    int32_t line;
    int32_t originalColumn;
  };

  void decode();
  bool decodeMappings(std::string_view mappings);

  std::string payload_;
  bool decoded_ = false;
  std::vector<std::string> sources_;
  std::vector<Segment> segments_;
  // Generated line i holds segments_[lineStarts_[i] .. lineStarts_[i + 1]).
  std::vector<uint32_t> lineStarts_;
};

// The inline map that the bundler put at the end of code, taken off so that
// code is exactly the output without a map; the map's base64 payload, or empty
// when code ends with none.
std::string takeInlineSourceMap(std::string& code);

}  // namespace qv
