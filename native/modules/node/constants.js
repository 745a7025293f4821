// node:constants — the fs, os and crypto constants in one object.
((natives, require) => {
  "use strict";
  const os = require("os").constants;
  return { ...os.errno, ...os.signals, ...os.priority, ...require("fs").constants };
});
