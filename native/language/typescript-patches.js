// Replacements made in TypeScript's compiler before it is compiled to
// bytecode, each of one whole function or of a passage found once, with the
// same results. They remove costs that a compiler to machine code hides and
// this engine does not: a call costs here what a dozen simple operations do,
// and a switch tests its cases one after another.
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

//// replace
function getLineAndCharacterOfPosition(sourceFile, position) {
  return computeLineAndCharacterOfPosition(getLineStarts(sourceFile), position);
}
//// with
// The formatter asks this of nearly every token: getLineStarts and
// computeLineAndCharacterOfPosition, inline.
function getLineAndCharacterOfPosition(sourceFile, position) {
  const lineStarts = sourceFile.lineMap || (sourceFile.lineMap = computeLineStarts(sourceFile.text));
  const line = computeLineOfPosition(lineStarts, position);
  return { line, character: position - lineStarts[line] };
}
//// end

//// replace
            return token = 6 /* ShebangTrivia */;
          }
        }
      }
      switch (ch) {
//// with
            return token = 6 /* ShebangTrivia */;
          }
        }
      }
      // An ASCII letter, "_" or "$" is no case of the switch below, which
      // would test each case before its default scans the identifier. An
      // identifier of ASCII letters, digits, "_" and "$" up to a character
      // that is ASCII and no backslash is read here without a call per
      // character; any other goes to scanIdentifier from its start.
      if (ch >= 97 /* a */ && ch <= 122 /* z */ || ch >= 65 /* A */ && ch <= 90 /* Z */ || ch === 95 /* _ */ || ch === 36 /* $ */) {
        let next = pos + 1;
        let part = 0;
        while (next < end && ((part = text.charCodeAt(next)) >= 97 /* a */ && part <= 122 /* z */ || part >= 65 /* A */ && part <= 90 /* Z */ || part >= 48 /* _0 */ && part <= 57 /* _9 */ || part === 95 /* _ */ || part === 36 /* $ */)) {
          next++;
        }
        if (next >= end || part <= 127 /* maxAsciiCharacter */ && part !== 92 /* backslash */) {
          pos = next;
          tokenValue = text.substring(tokenStart, pos);
          return token = getIdentifierToken();
        }
        return token = scanIdentifier(ch, languageVersion);
      }
      // So is a punctuator of one character that starts no longer token.
      if (ch < 128) {
        const single = singleCharacterTokens[ch];
        if (single !== 0) {
          pos++;
          return token = single;
        }
      }
      switch (ch) {
//// end

//// replace
function hasJSDocNodes(node) {
  if (!canHaveJSDoc(node)) return false;
  const { jsDoc } = node;
  return !!jsDoc && jsDoc.length > 0;
}
//// with
// Most nodes carry no JSDoc: that is asked before the kind's long switch.
function hasJSDocNodes(node) {
  const jsDoc = node.jsDoc;
  return !!jsDoc && jsDoc.length > 0 && canHaveJSDoc(node);
}
//// end

//// replace
function isGrammarError(parent2, child) {
  if (isTypeParameterDeclaration(parent2)) return child === parent2.expression;
  if (isClassStaticBlockDeclaration(parent2)) return child === parent2.modifiers;
  if (isPropertySignature(parent2)) return child === parent2.initializer;
  if (isPropertyDeclaration(parent2)) return child === parent2.questionToken && isAutoAccessorPropertyDeclaration(parent2);
  if (isPropertyAssignment(parent2)) return child === parent2.modifiers || child === parent2.questionToken || child === parent2.exclamationToken || isGrammarErrorElement(parent2.modifiers, child, isModifierLike);
  if (isShorthandPropertyAssignment(parent2)) return child === parent2.equalsToken || child === parent2.modifiers || child === parent2.questionToken || child === parent2.exclamationToken || isGrammarErrorElement(parent2.modifiers, child, isModifierLike);
  if (isMethodDeclaration(parent2)) return child === parent2.exclamationToken;
  if (isConstructorDeclaration(parent2)) return child === parent2.typeParameters || child === parent2.type || isGrammarErrorElement(parent2.typeParameters, child, isTypeParameterDeclaration);
  if (isGetAccessorDeclaration(parent2)) return child === parent2.typeParameters || isGrammarErrorElement(parent2.typeParameters, child, isTypeParameterDeclaration);
  if (isSetAccessorDeclaration(parent2)) return child === parent2.typeParameters || child === parent2.type || isGrammarErrorElement(parent2.typeParameters, child, isTypeParameterDeclaration);
  if (isNamespaceExportDeclaration(parent2)) return child === parent2.modifiers || isGrammarErrorElement(parent2.modifiers, child, isModifierLike);
  return false;
}
//// with
// Asked of every child the formatter visits; the parent's kind is compared
// here instead of in one call per kind.
function isGrammarError(parent2, child) {
  const kind = parent2.kind;
  if (kind < 169 /* TypeParameter */ || kind > 179 /* SetAccessor */ && kind !== 271 /* NamespaceExportDeclaration */ && kind !== 304 /* PropertyAssignment */ && kind !== 305 /* ShorthandPropertyAssignment */) return false;
  if (kind === 169 /* TypeParameter */) return child === parent2.expression;
  if (kind === 176 /* ClassStaticBlockDeclaration */) return child === parent2.modifiers;
  if (kind === 172 /* PropertySignature */) return child === parent2.initializer;
  if (kind === 173 /* PropertyDeclaration */) return child === parent2.questionToken && isAutoAccessorPropertyDeclaration(parent2);
  if (kind === 304 /* PropertyAssignment */) return child === parent2.modifiers || child === parent2.questionToken || child === parent2.exclamationToken || isGrammarErrorElement(parent2.modifiers, child, isModifierLike);
  if (kind === 305 /* ShorthandPropertyAssignment */) return child === parent2.equalsToken || child === parent2.modifiers || child === parent2.questionToken || child === parent2.exclamationToken || isGrammarErrorElement(parent2.modifiers, child, isModifierLike);
  if (kind === 175 /* MethodDeclaration */) return child === parent2.exclamationToken;
  if (kind === 177 /* Constructor */) return child === parent2.typeParameters || child === parent2.type || isGrammarErrorElement(parent2.typeParameters, child, isTypeParameterDeclaration);
  if (kind === 178 /* GetAccessor */) return child === parent2.typeParameters || isGrammarErrorElement(parent2.typeParameters, child, isTypeParameterDeclaration);
  if (kind === 179 /* SetAccessor */) return child === parent2.typeParameters || child === parent2.type || isGrammarErrorElement(parent2.typeParameters, child, isTypeParameterDeclaration);
  if (kind === 271 /* NamespaceExportDeclaration */) return child === parent2.modifiers || isGrammarErrorElement(parent2.modifiers, child, isModifierLike);
  return false;
}
//// end

//// replace
function createRulesMap(rules) {
  const map2 = buildMap(rules);
  return (context) => {
    const bucket = map2[getRuleBucketIndex(context.currentTokenSpan.kind, context.nextTokenSpan.kind)];
    if (bucket) {
      const rules2 = [];
      let ruleActionMask = 0;
      for (const rule2 of bucket) {
        const acceptRuleActions = ~getRuleActionExclusion(ruleActionMask);
        if (rule2.action & acceptRuleActions && every(rule2.context, (c) => c(context))) {
          rules2.push(rule2);
          ruleActionMask |= rule2.action;
        }
      }
      if (rules2.length) {
        return rules2;
      }
    }
  };
}
//// with
// Runs for every pair of tokens: the actions a chosen rule excludes and the
// test of each rule's contexts are written out in the loop, which makes no
// closure and no call besides the context predicates. An action of
// StopProcessingSpaceActions (1) or of a space modification (28) excludes the
// space modifications, one of StopProcessingTokenActions (2) or of a token
// modification (96) the token modifications.
// The bucket of a pair of token kinds is made when the pair first occurs: of
// the 27,889 pairs a file meets a few hundred, and making every bucket at the
// start costs more than formatting a small file. A bucket holds the rules
// whose ranges hold both kinds in the order that buildMap gives them: by
// their position class (stop rules, rules with a context, rules without one;
// each of specific tokens before any token), in the order of the list within
// a class, once for each time a range names the kind.
function createRulesMap(rules) {
  const classes = [[], [], [], [], [], []];
  for (const spec of rules) {
    const rule2 = spec.rule;
    const specific = spec.leftTokenRange.isSpecific && spec.rightTokenRange.isSpecific;
    const position = rule2.action & 3 /* StopAction */ ? 0 : rule2.context !== anyContext ? 2 : 4;
    const left = new Array(mapRowLength).fill(0);
    const right = new Array(mapRowLength).fill(0);
    for (const kind of spec.leftTokenRange.tokens) left[kind]++;
    for (const kind of spec.rightTokenRange.tokens) right[kind]++;
    classes[specific ? position : position + 1].push({ rule: rule2, left, right });
  }
  const ordered = [].concat(...classes);
  const bucketOf = (row, column) => {
    const bucket = [];
    for (const { rule: rule2, left, right } of ordered) {
      for (let times = left[row] * right[column]; times > 0; times--) bucket.push(rule2);
    }
    return bucket;
  };
  const map2 = new Array(mapRowLength * mapRowLength);
  return (context) => {
    const row = context.currentTokenSpan.kind;
    const column = context.nextTokenSpan.kind;
    if (!(row <= 166 /* LastKeyword */ && column <= 166 /* LastKeyword */)) {
      Debug.assert(false, "Must compute formatting context from tokens");
    }
    const index = row * mapRowLength + column;
    let bucket = map2[index];
    if (bucket === void 0) bucket = map2[index] = bucketOf(row, column);
    if (bucket.length) {
      const rules2 = [];
      let ruleActionMask = 0;
      for (let r = 0; r < bucket.length; r++) {
        const rule2 = bucket[r];
        const excluded = (ruleActionMask & 29 ? 28 /* ModifySpaceAction */ : 0) | (ruleActionMask & 98 ? 96 /* ModifyTokenAction */ : 0);
        if (!(rule2.action & ~excluded)) continue;
        const contexts = rule2.context;
        let applies = true;
        if (contexts !== void 0) {
          for (let c = 0; c < contexts.length; c++) {
            if (!contexts[c](context)) {
              applies = false;
              break;
            }
          }
        }
        if (applies) {
          rules2.push(rule2);
          ruleActionMask |= rule2.action;
        }
      }
      if (rules2.length) {
        return rules2;
      }
    }
  };
}
//// end

//// replace
  function readTokenInfo(n) {
    Debug.assert(isOnToken());
    const expectedScanAction = shouldRescanGreaterThanToken(n) ? 1 /* RescanGreaterThanToken */ : shouldRescanSlashToken(n) ? 2 /* RescanSlashToken */ : shouldRescanTemplateToken(n) ? 3 /* RescanTemplateToken */ : shouldRescanJsxIdentifier(n) ? 4 /* RescanJsxIdentifier */ : shouldRescanJsxText(n) ? 5 /* RescanJsxText */ : shouldRescanJsxAttributeValue(n) ? 6 /* RescanJsxAttributeValue */ : 0 /* Scan */;
//// with
  // Asked several times for each token: the test that the scanner is on a
  // token calls only when it is not, and the six shouldRescan tests are
  // written out, in their order, over the node's kind and its parent's.
  function readTokenInfo(n) {
    const current = lastTokenInfo ? lastTokenInfo.token.kind : scanner2.getToken();
    if (current === 1 /* EndOfFileToken */ || current >= 2 /* FirstTriviaToken */ && current <= 7 /* LastTriviaToken */) {
      Debug.assert(isOnToken());
    }
    const kind = n.kind;
    const parent = n.parent;
    const parentKind = parent ? parent.kind : 0 /* Unknown */;
    const expectedScanAction = kind === 34 /* GreaterThanEqualsToken */ || kind === 72 /* GreaterThanGreaterThanEqualsToken */ || kind === 73 /* GreaterThanGreaterThanGreaterThanEqualsToken */ || kind === 50 /* GreaterThanGreaterThanGreaterThanToken */ || kind === 49 /* GreaterThanGreaterThanToken */ ? 1 /* RescanGreaterThanToken */
      : kind === 14 /* RegularExpressionLiteral */ ? 2 /* RescanSlashToken */
      : kind === 17 /* TemplateMiddle */ || kind === 18 /* TemplateTail */ ? 3 /* RescanTemplateToken */
      : (parentKind === 292 /* JsxAttribute */ || parentKind === 287 /* JsxOpeningElement */ || parentKind === 288 /* JsxClosingElement */ || parentKind === 286 /* JsxSelfClosingElement */) && (isKeyword(kind) || kind === 80 /* Identifier */) ? 4 /* RescanJsxIdentifier */
      : kind === 12 /* JsxText */ || kind === 285 /* JsxElement */ && (lastTokenInfo == null ? void 0 : lastTokenInfo.token.kind) === 12 /* JsxText */ ? 5 /* RescanJsxText */
      : parentKind === 292 /* JsxAttribute */ && parent.initializer === n ? 6 /* RescanJsxAttributeValue */ : 0 /* Scan */;
//// end

//// replace
var mergeConflictMarkerLength = "<<<<<<<".length;
//// with
var mergeConflictMarkerLength = "<<<<<<<".length;
// The scanner's token for each ASCII character that is a token by itself
// whatever follows it, else 0.
var singleCharacterTokens = (() => {
  const tokens = new Array(128).fill(0);
  tokens[40 /* openParen */] = 21 /* OpenParenToken */;
  tokens[41 /* closeParen */] = 22 /* CloseParenToken */;
  tokens[44 /* comma */] = 28 /* CommaToken */;
  tokens[58 /* colon */] = 59 /* ColonToken */;
  tokens[59 /* semicolon */] = 27 /* SemicolonToken */;
  tokens[91 /* openBracket */] = 23 /* OpenBracketToken */;
  tokens[93 /* closeBracket */] = 24 /* CloseBracketToken */;
  tokens[123 /* openBrace */] = 19 /* OpenBraceToken */;
  tokens[125 /* closeBrace */] = 20 /* CloseBraceToken */;
  tokens[126 /* tilde */] = 55 /* TildeToken */;
  tokens[64 /* at */] = 60 /* AtToken */;
  return tokens;
})();
//// end

//// replace
  let canConsumeStar = false;
  while (true) {
    const ch = text.charCodeAt(pos);
    switch (ch) {
      case 13 /* carriageReturn */:
//// with
  let canConsumeStar = false;
  while (true) {
    const ch = text.charCodeAt(pos);
    // A space, and a printable ASCII character that no case below names,
    // are answered before the switch tests its cases one after another.
    if (ch === 32 /* space */) {
      pos++;
      continue;
    }
    if (ch > 32 /* space */ && ch < 127 && ch !== 47 /* slash */ && ch !== 60 /* lessThan */ && ch !== 124 /* bar */ && ch !== 61 /* equals */ && ch !== 62 /* greaterThan */ && ch !== 35 /* hash */ && ch !== 42 /* asterisk */) {
      return pos;
    }
    switch (ch) {
      case 13 /* carriageReturn */:
//// end

//// replace
  assertHasRealPosition(message) {
    Debug.assert(!positionIsSynthesized(this.pos) && !positionIsSynthesized(this.end), message || "Node must have a real position for this operation");
  }
//// with
  // Asked before each node's start: a real position answers without a call.
  assertHasRealPosition(message) {
    if (this.pos >= 0 && this.end >= 0) return;
    Debug.assert(!positionIsSynthesized(this.pos) && !positionIsSynthesized(this.end), message || "Node must have a real position for this operation");
  }
//// end

//// replace
  updateContext(currentRange, currentTokenParent, nextRange, nextTokenParent, commonParent) {
    this.currentTokenSpan = Debug.checkDefined(currentRange);
    this.currentTokenParent = Debug.checkDefined(currentTokenParent);
    this.nextTokenSpan = Debug.checkDefined(nextRange);
    this.nextTokenParent = Debug.checkDefined(nextTokenParent);
    this.contextNode = Debug.checkDefined(commonParent);
//// with
  // Runs for every pair of tokens; the checks that each argument is defined
  // are made by calls only when one is not.
  updateContext(currentRange, currentTokenParent, nextRange, nextTokenParent, commonParent) {
    if (currentRange == null || currentTokenParent == null || nextRange == null || nextTokenParent == null || commonParent == null) {
      this.currentTokenSpan = Debug.checkDefined(currentRange);
      this.currentTokenParent = Debug.checkDefined(currentTokenParent);
      this.nextTokenSpan = Debug.checkDefined(nextRange);
      this.nextTokenParent = Debug.checkDefined(nextTokenParent);
      this.contextNode = Debug.checkDefined(commonParent);
    }
    this.currentTokenSpan = currentRange;
    this.currentTokenParent = currentTokenParent;
    this.nextTokenSpan = nextRange;
    this.nextTokenParent = nextTokenParent;
    this.contextNode = commonParent;
//// end

//// replace
function getTransformFlagsSubtreeExclusions(kind) {
  if (kind >= 183 /* FirstTypeNode */ && kind <= 206 /* LastTypeNode */) {
//// with
// Asked for each child of each node the parser makes: answered from a table
// that the switch of computeTransformFlagsSubtreeExclusions fills once per
// kind. No answer is 0.
var transformFlagsSubtreeExclusionsOfKind = new Array(512).fill(0);
function getTransformFlagsSubtreeExclusions(kind) {
  if (kind >= 0 && kind < 512) {
    return transformFlagsSubtreeExclusionsOfKind[kind] || (transformFlagsSubtreeExclusionsOfKind[kind] = computeTransformFlagsSubtreeExclusions(kind));
  }
  return computeTransformFlagsSubtreeExclusions(kind);
}
function computeTransformFlagsSubtreeExclusions(kind) {
  if (kind >= 183 /* FirstTypeNode */ && kind <= 206 /* LastTypeNode */) {
//// end

//// replace
  function isOnToken() {
    const current = lastTokenInfo ? lastTokenInfo.token.kind : scanner2.getToken();
    return current !== 1 /* EndOfFileToken */ && !isTrivia(current);
  }
//// with
  // isTrivia, inline.
  function isOnToken() {
    const current = lastTokenInfo ? lastTokenInfo.token.kind : scanner2.getToken();
    return current !== 1 /* EndOfFileToken */ && !(current >= 2 /* FirstTriviaToken */ && current <= 7 /* LastTriviaToken */);
  }
//// end

//// replace
  function nodeWillIndentChild(settings, parent2, child, sourceFile, indentByDefault) {
    const childKind = child ? child.kind : 0 /* Unknown */;
    switch (parent2.kind) {
//// with
  // The kinds of the first case of the switch below, whose children always
  // indent: looked up before the switch tests its cases one after another.
  var parentKindsThatIndent = (() => {
    const kinds = new Array(512).fill(false);
    for (const kind of [245, 264, 232, 265, 267, 266, 210, 242, 269, 211, 188, 201, 190, 218, 212, 214, 215, 244, 278, 254, 228, 208, 207, 287, 290, 286, 295, 174, 180, 181, 170, 185, 186, 197, 216, 224, 280, 276, 282, 277, 173, 297, 298]) {
      kinds[kind] = true;
    }
    return kinds;
  })();
  function nodeWillIndentChild(settings, parent2, child, sourceFile, indentByDefault) {
    const childKind = child ? child.kind : 0 /* Unknown */;
    if (parentKindsThatIndent[parent2.kind] === true) return true;
    switch (parent2.kind) {
//// end

//// replace
    if (rules) {
      forEachRight(rules, (rule2) => {
        lineAction = applyRuleEdits(rule2, previousItem, previousStartLine, currentItem, currentStartLine);
//// with
    // Runs for every pair of tokens: the rules are walked from the last to
    // the first in a loop, without a closure per pair and a call per rule.
    if (rules) {
      for (let r = rules.length - 1; r >= 0; r--) {
        const rule2 = rules[r];
        lineAction = applyRuleEdits(rule2, previousItem, previousStartLine, currentItem, currentStartLine);
//// end

//// replace
        trimTrailingWhitespaces = trimTrailingWhitespaces && !(rule2.action & 16 /* DeleteSpace */) && rule2.flags !== 1 /* CanDeleteNewLines */;
      });
    } else {
//// with
        trimTrailingWhitespaces = trimTrailingWhitespaces && !(rule2.action & 16 /* DeleteSpace */) && rule2.flags !== 1 /* CanDeleteNewLines */;
      }
    } else {
//// end

//// replace
  getLineAndCharacterOfPosition(position) {
    return getLineAndCharacterOfPosition(this, position);
  }
//// with
  // The formatter asks this of nearly every token and node: the answer of
  // getLineAndCharacterOfPosition, without its calls.
  getLineAndCharacterOfPosition(position) {
    const lineStarts = this.lineMap || (this.lineMap = computeLineStarts(this.text));
    const line = computeLineOfPosition(lineStarts, position);
    return { line, character: position - lineStarts[line] };
  }
//// end

//// replace
    function processChildNode(child, inheritedIndentation, parent2, parentDynamicIndentation, parentStartLine, undecoratedParentStartLine, isListItem, isFirstListItem) {
      Debug.assert(!nodeIsSynthesized(child));
      if (nodeIsMissing(child) || isGrammarError(parent2, child)) {
//// with
    // Runs for every node: its checks call only when they fail, and a node
    // is missing when it is empty at a real position and no end of file.
    function processChildNode(child, inheritedIndentation, parent2, parentDynamicIndentation, parentStartLine, undecoratedParentStartLine, isListItem, isFirstListItem) {
      if (!(child.pos >= 0 && child.end >= 0)) {
        Debug.assert(!nodeIsSynthesized(child));
      }
      if (child.pos === child.end && child.kind !== 1 /* EndOfFileToken */ || isGrammarError(parent2, child)) {
//// end

//// replace
    function processChildNodes(nodes, parent2, parentStartLine, parentDynamicIndentation) {
      Debug.assert(isNodeArray(nodes));
      Debug.assert(!nodeIsSynthesized(nodes));
//// with
    function processChildNodes(nodes, parent2, parentStartLine, parentDynamicIndentation) {
      if (!(nodes.pos >= 0 && nodes.end >= 0)) {
        Debug.assert(isNodeArray(nodes));
        Debug.assert(!nodeIsSynthesized(nodes));
      }
//// end

//// replace
    function consumeTokenAndAdvanceScanner(currentTokenInfo, parent2, dynamicIndentation, container, isListEndToken) {
      Debug.assert(rangeContainsRange(parent2, currentTokenInfo.token));
//// with
    function consumeTokenAndAdvanceScanner(currentTokenInfo, parent2, dynamicIndentation, container, isListEndToken) {
      if (!(parent2.pos <= currentTokenInfo.token.pos && parent2.end >= currentTokenInfo.token.end)) {
        Debug.assert(rangeContainsRange(parent2, currentTokenInfo.token));
      }
//// end

//// replace
    while (pos < endPos) {
      const t = scanner2.getToken();
      if (!isTrivia(t)) {
        break;
      }
//// with
    while (pos < endPos) {
      const t = scanner2.getToken();
      if (!(t >= 2 /* FirstTriviaToken */ && t <= 7 /* LastTriviaToken */)) {
        break;
      }
//// end

//// replace
    while (scanner2.getTokenFullStart() < endPos) {
      currentToken = scanner2.scan();
      if (!isTrivia(currentToken)) {
        break;
      }
//// with
    while (scanner2.getTokenFullStart() < endPos) {
      currentToken = scanner2.scan();
      if (!(currentToken >= 2 /* FirstTriviaToken */ && currentToken <= 7 /* LastTriviaToken */)) {
        break;
      }
//// end

//// replace
function hasDecorators(node) {
  return hasSyntacticModifier(node, 32768 /* Decorator */);
}
//// with
// Asked of every node the formatter visits: a decorator is one of the
// node's modifiers, so a node without modifiers has none.
function hasDecorators(node) {
  return node.modifiers !== void 0 && hasSyntacticModifier(node, 32768 /* Decorator */);
}
//// end

//// replace
function getTokenPosOfNode(node, sourceFile, includeJsDoc) {
  if (nodeIsMissing(node)) {
    return node.pos;
  }
  if (isJSDocNode(node) || node.kind === 12 /* JsxText */) {
//// with
// Asked for the start of nearly every node: nodeIsMissing and isJSDocNode,
// inline.
function getTokenPosOfNode(node, sourceFile, includeJsDoc) {
  if (node === void 0 || node.pos === node.end && node.pos >= 0 && node.kind !== 1 /* EndOfFileToken */) {
    return node.pos;
  }
  if (node.kind >= 310 /* FirstJSDocNode */ && node.kind <= 352 /* LastJSDocNode */ || node.kind === 12 /* JsxText */) {
//// end

//// replace
  TokensAreOnSameLine() {
    if (this.tokensAreOnSameLine === void 0) {
      const startLine = this.sourceFile.getLineAndCharacterOfPosition(this.currentTokenSpan.pos).line;
      const endLine = this.sourceFile.getLineAndCharacterOfPosition(this.nextTokenSpan.pos).line;
//// with
  // The lines alone, without an answer object for each.
  TokensAreOnSameLine() {
    if (this.tokensAreOnSameLine === void 0) {
      const lineStarts = getLineStarts(this.sourceFile);
      const startLine = computeLineOfPosition(lineStarts, this.currentTokenSpan.pos);
      const endLine = computeLineOfPosition(lineStarts, this.nextTokenSpan.pos);
//// end

//// replace
  NodeIsOnOneLine(node) {
    const startLine = this.sourceFile.getLineAndCharacterOfPosition(node.getStart(this.sourceFile)).line;
    const endLine = this.sourceFile.getLineAndCharacterOfPosition(node.getEnd()).line;
//// with
  NodeIsOnOneLine(node) {
    const lineStarts = getLineStarts(this.sourceFile);
    const startLine = computeLineOfPosition(lineStarts, node.getStart(this.sourceFile));
    const endLine = computeLineOfPosition(lineStarts, node.getEnd());
//// end

//// replace
function isOptionEnabled(optionName) {
  return (context) => context.options && hasProperty(context.options, optionName) && !!context.options[optionName];
}
function isOptionDisabled(optionName) {
  return (context) => context.options && hasProperty(context.options, optionName) && !context.options[optionName];
}
function isOptionDisabledOrUndefined(optionName) {
  return (context) => !context.options || !hasProperty(context.options, optionName) || !context.options[optionName];
}
function isOptionDisabledOrUndefinedOrTokensOnSameLine(optionName) {
  return (context) => !context.options || !hasProperty(context.options, optionName) || !context.options[optionName] || context.TokensAreOnSameLine();
}
function isOptionEnabledOrUndefined(optionName) {
  return (context) => !context.options || !hasProperty(context.options, optionName) || !!context.options[optionName];
}
//// with
// The rules ask these for most pairs of tokens: hasProperty, inline.
function isOptionEnabled(optionName) {
  return (context) => context.options && hasOwnProperty.call(context.options, optionName) && !!context.options[optionName];
}
function isOptionDisabled(optionName) {
  return (context) => context.options && hasOwnProperty.call(context.options, optionName) && !context.options[optionName];
}
function isOptionDisabledOrUndefined(optionName) {
  return (context) => !context.options || !hasOwnProperty.call(context.options, optionName) || !context.options[optionName];
}
function isOptionDisabledOrUndefinedOrTokensOnSameLine(optionName) {
  return (context) => !context.options || !hasOwnProperty.call(context.options, optionName) || !context.options[optionName] || context.TokensAreOnSameLine();
}
function isOptionEnabledOrUndefined(optionName) {
  return (context) => !context.options || !hasOwnProperty.call(context.options, optionName) || !!context.options[optionName];
}
//// end

//// replace
  function fixTokenKind(tokenInfo, container) {
    if (isToken(container) && tokenInfo.token.kind !== container.kind) {
//// with
  // isToken, inline.
  function fixTokenKind(tokenInfo, container) {
    if (container.kind >= 0 /* FirstToken */ && container.kind <= 166 /* LastToken */ && tokenInfo.token.kind !== container.kind) {
//// end

//// replace
      const childStartLine = sourceFile.getLineAndCharacterOfPosition(childStartPos).line;
//// with
      // The line alone, without an answer object for each node.
      const childStartLine = computeLineOfPosition(getLineStarts(sourceFile), childStartPos);
//// end

//// replace
            const prevEndLine = savePreviousRange && sourceFile.getLineAndCharacterOfPosition(savePreviousRange.end).line;
//// with
            const prevEndLine = savePreviousRange && computeLineOfPosition(getLineStarts(sourceFile), savePreviousRange.end);
//// end

//// replace
      const startLine = sourceFile.getLineAndCharacterOfPosition(startPos).line;
      const startLinePosition = getLineStartPositionForPosition(startPos, sourceFile);
//// with
      const startLine = computeLineOfPosition(getLineStarts(sourceFile), startPos);
      const startLinePosition = getLineStartPositionForPosition(startPos, sourceFile);
//// end
