// The names of Node's built-in modules, which of them qv provides, and the
// module text through which a bundle reaches a provided one.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::node {

// The bundler filter that matches every import a built-in could answer:
// any "node:" name and the bare names of Node's built-ins.
const std::string& importFilter();

// The built-in that specifier names ("fs" for "node:fs" and "fs"), or nothing
// when it names none.
std::optional<std::string> builtinName(std::string_view specifier);

// Whether qv provides the built-in name.
bool isProvided(std::string_view name);

// Every provided built-in by name ("fs", "fs/promises", ...).
const std::vector<std::string>& providedModules();

// The source of the module that stands for the provided built-in name in a
// bundle: it hands over the exports made by the built-in's embedded script.
std::string moduleSource(std::string_view name);

}  // namespace qv::node
