// The loader of the Node built-ins, made by the first require of one (or the
// first use of a Node global): each built-in is made from its embedded script
// on first require; a few are members of another.
((bindings, webNatives) => {
  "use strict";
  const { loadNode, nodeNatives } = bindings;
  const modules = new Map();
  // Built-ins that are a member of another: name → [module, member].
  const members = {
    sys: ["util"],
    "assert/strict": ["assert", "strict"],
    "fs/promises": ["fs", "promises"],
    "path/posix": ["path", "posix"],
    "path/win32": ["path", "win32"],
    "readline/promises": ["readline", "promises"],
    "stream/promises": ["stream", "promises"],
    "timers/promises": ["timers", "promises"],
    "util/types": ["util", "types"],
    _stream_duplex: ["stream", "Duplex"],
    _stream_passthrough: ["stream", "PassThrough"],
    _stream_readable: ["stream", "Readable"],
    _stream_transform: ["stream", "Transform"],
    _stream_writable: ["stream", "Writable"],
  };
  let natives;
  const requireNode = (name) => {
    if (name.startsWith("node:")) name = name.slice(5);
    const member = members[name];
    if (member !== undefined) {
      const exports = requireNode(member[0]);
      return member.length === 1 ? exports : exports[member[1]];
    }
    let exports = modules.get(name);
    if (exports === undefined) {
      natives ??= nodeNatives();
      exports = loadNode(name.replace("/", "_"))(natives, requireNode, webNatives);
      modules.set(name, exports);
    }
    return exports;
  };
  return requireNode;
});
