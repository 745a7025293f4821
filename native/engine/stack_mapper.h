// Stack positions of a bundled program, mapped back to the files it was made
// from just before a stack is printed: in console output and in the error
// that ends the program.
#pragma once

#include <quickjs.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "engine/source_map.h"

namespace qv {

class StackMapper {
 public:
  // sourceMap: the base64 payload of the program's inline map; empty for a
  // program that is the user's own file, which leaves every text unchanged.
  explicit StackMapper(std::string sourceMap);

  // The name the engine gives the program's positions: its absolute path.
  void setProgramFile(std::string file) { programFile_ = std::move(file); }

  // Maps the positions of another module by its own inline map's payload;
  // file is the module's name as the engine prints it.
  void addModule(std::string file, std::string sourceMap);

  // Rewrites every "file:line:column" in the stack-frame lines of text that
  // names the program and has a mapping; everything else stays as it is.
  void rewrite(std::string& text);
  Error rewrite(Error error);

  // Makes the mapper reachable from host functions of ctx's runtime; a mapper
  // with no map stays unregistered, and `of` then gives null.
  void attach(JSRuntime* rt);
  static StackMapper* of(JSContext* ctx);

 private:
  struct Module {
    std::string file;
    SourceMap map;
  };

  // Whether text names a module that has a map.
  bool namesMappedModule(std::string_view text) const;
  // The mapped text of the frame line, or none when nothing in it maps.
  std::optional<std::string> mapFrame(std::string_view line);
  // The frame line with the positions of file that map rewritten; none when
  // none does.
  static std::optional<std::string> mapFile(std::string_view line, const std::string& file,
                                            SourceMap& map);

  std::optional<SourceMap> map_;
  std::string programFile_;
  std::vector<Module> modules_;
};

}  // namespace qv
