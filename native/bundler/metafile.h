// The bundler's metadata of a build (its metafile), as far as qv reads it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::bundler {

// One import of an input: the input it resolved to (or the import path,
// when external), how it imports, and the specifier as written.
struct MetafileImport {
  std::string path;
  std::string kind;
  bool external = false;
  std::optional<std::string> original;  // none: no specifier of its own
};

// An input by its name (relative to the build's working directory, absolute,
// or a built-in module's), with its imports.
struct MetafileInput {
  std::string name;
  std::vector<MetafileImport> imports;
};

// An output by its name (relative to the build's working directory), and the
// input it is the entry point of, if any.
struct MetafileOutput {
  std::string name;
  std::optional<std::string> entryPoint;
};

struct Metafile {
  std::vector<MetafileInput> inputs;
  std::vector<MetafileOutput> outputs;
};

// The inputs of a metafile, in its order. nullopt when the text is no
// metafile, or when a member that qv reads ("path", "external" or an import
// record itself) has another type than the bundler writes. The metafile is
// read as it streams past, without a document of it: it names every input
// and every output, and qv reads only the imports.
std::optional<std::vector<MetafileInput>> readMetafileInputs(std::string_view metafile);

// The inputs and the outputs of a metafile, in its order; nullopt as for
// readMetafileInputs, and when it names no outputs or an output's
// "entryPoint" is no string.
std::optional<Metafile> readMetafile(std::string_view metafile);

}  // namespace qv::bundler
