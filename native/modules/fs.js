// The built-in module "qv:fs": whole-file text and JSON helpers over QV.
export function readText(path) {
  return QV.readText(path);
}

export function writeText(path, text) {
  return QV.writeText(path, text);
}

export function readJSON(path) {
  return JSON.parse(readText(path));
}

export function writeJSON(path, value) {
  return writeText(path, JSON.stringify(value, null, 2) + "\n");
}
