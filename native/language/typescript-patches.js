// Replacements made in TypeScript's compiler before it is compiled to
// bytecode, each of one whole function, with the same results. They remove
// costs that a compiler to machine code hides and this engine does not.
// cmake/patch_typescript.cmake applies them and fails when an original text
// is not found exactly once.

//// replace
function computeLineOfPosition(lineStarts, position, lowerBound) {
  let lineNumber = binarySearch(lineStarts, position, identity, compareValues, lowerBound);
  if (lineNumber < 0) {
    lineNumber = ~lineNumber - 1;
    Debug.assert(lineNumber !== -1, "position cannot precede the beginning of the file");
  }
  return lineNumber;
}
//// with
// The formatter asks for the line of nearly every token, mostly of the same
// line as the last question or of the next one: those answers are checked
// first, and the search through the line starts makes no key selector and
// comparer call per step. Line starts rise strictly, so the line whose range
// holds the position is the one answer, as before.
let lastLineOfPosition = 0;
function computeLineOfPosition(lineStarts, position, lowerBound) {
  let low = lowerBound ?? 0;
  for (let guess = lastLineOfPosition; guess <= lastLineOfPosition + 1; guess++) {
    if (guess >= low && guess < lineStarts.length && lineStarts[guess] <= position
      && (guess + 1 === lineStarts.length || position < lineStarts[guess + 1])) {
      return lastLineOfPosition = guess;
    }
  }
  let high = lineStarts.length - 1;
  while (low <= high) {
    const middle = low + (high - low >> 1);
    const start = lineStarts[middle];
    if (start === position) return lastLineOfPosition = middle;
    if (start < position) low = middle + 1;
    else high = middle - 1;
  }
  const lineNumber = low - 1;
  Debug.assert(lineNumber !== -1, "position cannot precede the beginning of the file");
  return lastLineOfPosition = lineNumber;
}
//// end
