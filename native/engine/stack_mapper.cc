#include "engine/stack_mapper.h"

#include <algorithm>
#include <charconv>

namespace qv {

namespace {

// The engine writes each frame of a stack on a line of its own, as
// "    at name (file:line:column)" or, for the place of a syntax error,
// "    at file:line:column".
constexpr std::string_view kFramePrefix = "    at ";

// Reads a decimal number at the front of in.
bool readNumber(std::string_view& in, int& value) {
  auto [end, ec] = std::from_chars(in.data(), in.data() + in.size(), value);
  if (ec != std::errc() || end == in.data()) return false;
  in.remove_prefix(end - in.data());
  return true;
}

}  // namespace

StackMapper::StackMapper(std::string sourceMap) {
  if (!sourceMap.empty()) map_.emplace(std::move(sourceMap));
}

void StackMapper::addModule(std::string file, std::string sourceMap) {
  if (!sourceMap.empty()) modules_.push_back({std::move(file), SourceMap(std::move(sourceMap))});
}

bool StackMapper::namesMappedModule(std::string_view text) const {
  if (map_ && !programFile_.empty() && text.find(programFile_) != std::string_view::npos)
    return true;
  return std::any_of(modules_.begin(), modules_.end(), [text](const Module& module) {
    return text.find(module.file) != std::string_view::npos;
  });
}

void StackMapper::rewrite(std::string& text) {
  if (!namesMappedModule(text)) return;
  std::string out;
  bool changed = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string_view line = std::string_view(text).substr(start, end - start);
    std::optional<std::string> mapped = mapFrame(line);
    changed |= mapped.has_value();
    out.append(mapped ? std::string_view(*mapped) : line);
    if (end < text.size()) out.push_back('\n');
    start = end + 1;
  }
  if (changed) text = std::move(out);
}

Error StackMapper::rewrite(Error error) {
  std::string text = error.text();
  rewrite(text);
  if (text == error.text()) return error;
  if (error.cause()) return Error::withCause(std::move(text), *error.cause());
  return Error(std::move(text));
}

std::optional<std::string> StackMapper::mapFrame(std::string_view line) {
  std::optional<std::string> mapped;
  if (map_ && !programFile_.empty()) mapped = mapFile(line, programFile_, *map_);
  for (Module& module : modules_) {
    if (auto more = mapFile(mapped ? *mapped : line, module.file, module.map)) mapped = more;
  }
  return mapped;
}

std::optional<std::string> StackMapper::mapFile(std::string_view line, const std::string& file,
                                                SourceMap& map) {
  // A stack printed after other text on a line (as a test failure prints
  // it) starts its first frame in the middle of that line.
  size_t frame = line.find(kFramePrefix);
  if (frame == std::string_view::npos) return std::nullopt;
  std::string out;
  size_t copied = 0;
  for (size_t at = line.find(file, frame); at != std::string_view::npos;
       at = line.find(file, at + 1)) {
    // The file must stand where the engine puts it: right after a frame's
    // prefix or an opening parenthesis, followed by ":line:column" and then
    // the closing parenthesis or the end of the line.
    bool afterPrefix = line.substr(0, at).ends_with(kFramePrefix);
    if (!afterPrefix && (at == 0 || line[at - 1] != '(')) continue;
    std::string_view rest = line.substr(at + file.size());
    int lineNumber = 0, column = 0;
    if (!rest.starts_with(':')) continue;
    rest.remove_prefix(1);
    if (!readNumber(rest, lineNumber) || !rest.starts_with(':')) continue;
    rest.remove_prefix(1);
    if (!readNumber(rest, column) || !(rest.empty() || rest.front() == ')')) continue;
    std::optional<SourcePosition> original = map.lookup(lineNumber, column);
    if (!original) continue;
    out.append(line.substr(copied, at - copied));
    out.append(original->file + ":" + std::to_string(original->line) + ":" +
               std::to_string(original->column));
    copied = line.size() - rest.size();
    at = copied - 1;
  }
  if (copied == 0) return std::nullopt;
  out.append(line.substr(copied));
  return out;
}

void StackMapper::attach(JSRuntime* rt) {
  if (map_ || !modules_.empty()) JS_SetRuntimeOpaque(rt, this);
}

StackMapper* StackMapper::of(JSContext* ctx) {
  return static_cast<StackMapper*>(JS_GetRuntimeOpaque(JS_GetRuntime(ctx)));
}

}  // namespace qv
