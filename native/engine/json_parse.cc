#include "engine/json_parse.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/value.h"

namespace qv {

namespace {

// Deeper texts go to the engine's parser, which throws its RangeError where
// its stack ends; this parser keeps its nesting on the heap.
constexpr size_t kMaxDepth = 1000;

// Raw keys seen in one text, interned once: a text's objects mostly repeat
// the same few keys. A power of two.
constexpr size_t kKeySlots = 64;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Bytes that a string's run of plain characters stops at: its end, an escape
// and the control characters that a JSON string may not hold.
constexpr std::array<bool, 256> kStopsString = [] {
  std::array<bool, 256> stops{};
  for (int c = 0; c < 0x20; ++c) stops[c] = true;
  stops['"'] = stops['\\'] = true;
  return stops;
}();

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends code unit (a lone surrogate too) as the engine's string maker reads it.
void appendUtf8(std::string& out, uint32_t unit) {
  if (unit < 0x80) {
    out += static_cast<char>(unit);
  } else if (unit < 0x800) {
    out += static_cast<char>(0xC0 | (unit >> 6));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (unit >> 12));
    out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

class JsonParser {
 public:
  JsonParser(JSContext* ctx, std::string_view text)
      : ctx_(ctx), at_(text.data()), end_(text.data() + text.size()) {
    values_.reserve(32);
    keys_.reserve(32);
  }
  JsonParser(const JsonParser&) = delete;
  JsonParser& operator=(const JsonParser&) = delete;
  ~JsonParser() {
    for (JSValue value : values_) JS_FreeValue(ctx_, value);
    for (JSAtom key : keys_) JS_FreeAtom(ctx_, key);
    for (const CachedKey& slot : keyCache_)
      if (slot.atom != JS_ATOM_NULL) JS_FreeAtom(ctx_, slot.atom);
  }

  std::optional<JSValue> parse() {
    skipSpace();
    for (;;) {
      Step step = readValue();
      if (step == Step::kFailed) return failure();
      if (step == Step::kOpened) continue;
      // A value is complete: close the containers it completes.
      for (;;) {
        skipSpace();
        if (containers_.empty()) {
          if (at_ != end_) return std::nullopt;
          JSValue value = values_.back();
          values_.clear();
          return value;
        }
        const bool inObject = containers_.back().isObject;
        if (at_ == end_) return std::nullopt;
        const char c = *at_++;
        if (c == ',') {
          skipSpace();
          if (inObject && !readKey()) return failure();
          break;
        }
        if (c != (inObject ? '}' : ']')) return std::nullopt;
        if (!close()) return failure();
      }
    }
  }

 private:
  enum class Step { kValue, kOpened, kFailed };

  struct Container {
    bool isObject;
    size_t firstValue;  // in values_
    size_t firstKey;    // in keys_
  };

  struct CachedKey {
    const char* bytes = nullptr;
    size_t size = 0;
    JSAtom atom = JS_ATOM_NULL;
  };

  // A value or the opening of a container (with its first key read).
  Step readValue() {
    if (at_ == end_) return fail();
    switch (*at_) {
      case '{':
        ++at_;
        skipSpace();
        if (at_ != end_ && *at_ == '}') {
          ++at_;
          return push(JS_NewObject(ctx_));
        }
        if (!open(true) || !readKey()) return Step::kFailed;
        return Step::kOpened;
      case '[':
        ++at_;
        skipSpace();
        if (at_ != end_ && *at_ == ']') {
          ++at_;
          return push(JS_NewArray(ctx_));
        }
        return open(false) ? Step::kOpened : Step::kFailed;
      case '"': {
        ++at_;
        std::optional<std::string_view> text = readString();
        if (!text) return fail();
        return push(JS_NewStringLen(ctx_, text->data(), text->size()));
      }
      case 't':
        return readWord("true", JS_TRUE);
      case 'f':
        return readWord("false", JS_FALSE);
      case 'n':
        return readWord("null", JS_NULL);
      default:
        return readNumber();
    }
  }

  Step readWord(std::string_view word, JSValue value) {
    if (static_cast<size_t>(end_ - at_) < word.size() ||
        std::memcmp(at_, word.data(), word.size()) != 0)
      return fail();
    at_ += word.size();
    return push(value);
  }

  Step readNumber() {
    const char* start = at_;
    if (*at_ == '-') ++at_;
    if (at_ == end_ || !isDigit(*at_)) return fail();
    if (*at_ == '0') {
      ++at_;
      if (at_ != end_ && isDigit(*at_)) return fail();
    } else {
      while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    const char* integerEnd = at_;
    if (at_ != end_ && *at_ == '.') {
      ++at_;
      if (at_ == end_ || !isDigit(*at_)) return fail();
      while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      ++at_;
      if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
      if (at_ == end_ || !isDigit(*at_)) return fail();
      while (at_ != end_ && isDigit(*at_)) ++at_;
    }
    const bool negative = *start == '-';
    const char* digits = start + negative;
    if (at_ == integerEnd && integerEnd - digits <= 9) {
      int32_t magnitude = 0;
      for (const char* p = digits; p != integerEnd; ++p) magnitude = magnitude * 10 + (*p - '0');
      if (negative && magnitude == 0) return push(JS_NewFloat64(ctx_, -0.0));
      return push(JS_NewInt32(ctx_, negative ? -magnitude : magnitude));
    }
    // strtod rounds exactly, overflows to infinity and underflows to zero, as
    // the engine's parser has it; it needs the number alone and terminated.
    std::string number(start, at_);
    return push(JS_NewNumber(ctx_, std::strtod(number.c_str(), nullptr)));
  }

  // The text of a string whose opening quote has been read, unescaped:
  // either a piece of the input or (escaped_) of scratch_.
  std::optional<std::string_view> readString() {
    const char* start = at_;
    escaped_ = false;
    unsigned char bits = 0;
    while (at_ != end_ && !kStopsString[static_cast<unsigned char>(*at_)]) bits |= *at_++;
    ascii_ = bits < 0x80;
    if (at_ == end_) return std::nullopt;
    if (*at_ == '"') return std::string_view(start, at_++ - start);
    if (*at_ != '\\') return std::nullopt;
    escaped_ = true;
    scratch_.assign(start, at_);
    while (at_ != end_) {
      const auto c = static_cast<unsigned char>(*at_++);
      if (c == '"') return std::string_view(scratch_);
      if (c < 0x20) return std::nullopt;
      if (c != '\\') {
        scratch_ += static_cast<char>(c);
        continue;
      }
      if (at_ == end_) return std::nullopt;
      switch (*at_++) {
        case '"':
          scratch_ += '"';
          break;
        case '\\':
          scratch_ += '\\';
          break;
        case '/':
          scratch_ += '/';
          break;
        case 'b':
          scratch_ += '\b';
          break;
        case 'f':
          scratch_ += '\f';
          break;
        case 'n':
          scratch_ += '\n';
          break;
        case 'r':
          scratch_ += '\r';
          break;
        case 't':
          scratch_ += '\t';
          break;
        case 'u': {
          if (end_ - at_ < 4) return std::nullopt;
          uint32_t unit = 0;
          for (int i = 0; i < 4; ++i) {
            int digit = hexValue(*at_++);
            if (digit < 0) return std::nullopt;
            unit = unit << 4 | digit;
          }
          appendUtf8(scratch_, unit);
          break;
        }
        default:
          return std::nullopt;
      }
    }
    return std::nullopt;
  }

  // An object's key and its colon, to keys_.
  bool readKey() {
    if (at_ == end_ || *at_ != '"') return fail(), false;
    ++at_;
    std::optional<std::string_view> text = readString();
    if (!text) return fail(), false;
    JSAtom key = !escaped_ && ascii_ ? asciiKey(*text) : stringKey(*text);
    if (key == JS_ATOM_NULL) return engineFailed(), false;
    keys_.push_back(key);
    skipSpace();
    if (at_ == end_ || *at_ != ':') return fail(), false;
    ++at_;
    skipSpace();
    return true;
  }

  // The key of ASCII text, interned once per text.
  JSAtom asciiKey(std::string_view text) {
    // Keys differ mostly in their length and their ends.
    const size_t hash = text.empty() ? 0 : text.size() * 7 + text.front() * 3 + text.back();
    for (size_t probe = 0; probe < 4; ++probe) {
      CachedKey& slot = keyCache_[(hash + probe) & (kKeySlots - 1)];
      if (slot.atom == JS_ATOM_NULL) {
        JSAtom atom = JS_NewAtomLen(ctx_, text.data(), text.size());
        if (atom == JS_ATOM_NULL) return atom;
        slot = {text.data(), text.size(), atom};
        return JS_DupAtom(ctx_, atom);
      }
      if (slot.size == text.size() && std::memcmp(slot.bytes, text.data(), text.size()) == 0)
        return JS_DupAtom(ctx_, slot.atom);
    }
    return JS_NewAtomLen(ctx_, text.data(), text.size());
  }

  // The key of any text, made as the engine makes it: from the string.
  JSAtom stringKey(std::string_view text) {
    JSValue string = JS_NewStringLen(ctx_, text.data(), text.size());
    if (JS_IsException(string)) return JS_ATOM_NULL;
    JSAtom atom = JS_ValueToAtom(ctx_, string);
    JS_FreeValue(ctx_, string);
    return atom;
  }

  bool open(bool isObject) {
    if (containers_.size() >= kMaxDepth) return fail(), false;
    containers_.push_back({isObject, values_.size(), keys_.size()});
    return true;
  }

  // Makes the innermost container from its values (and keys).
  bool close() {
    const Container container = containers_.back();
    containers_.pop_back();
    const size_t count = values_.size() - container.firstValue;
    JSValue* values = values_.data() + container.firstValue;
    if (!container.isObject) {
      JSValue array = JS_NewArrayFrom(ctx_, static_cast<int>(count), values);
      values_.resize(container.firstValue);
      return push(array) == Step::kValue;
    }
    JSValue object = JS_NewObject(ctx_);
    if (JS_IsException(object)) return engineFailed(), false;
    const JSAtom* keys = keys_.data() + container.firstKey;
    bool made = true;
    for (size_t i = 0; i < count && made; ++i) {
      made = JS_DefinePropertyValue(ctx_, object, keys[i], std::exchange(values[i], JS_UNDEFINED),
                                    JS_PROP_C_W_E) >= 0;
    }
    for (size_t i = container.firstKey; i < keys_.size(); ++i) JS_FreeAtom(ctx_, keys_[i]);
    keys_.resize(container.firstKey);
    for (size_t i = 0; i < count; ++i) JS_FreeValue(ctx_, values[i]);
    values_.resize(container.firstValue);
    if (!made) {
      JS_FreeValue(ctx_, object);
      return engineFailed(), false;
    }
    values_.push_back(object);
    return true;
  }

  Step push(JSValue value) {
    if (JS_IsException(value)) return engineFailed();
    values_.push_back(value);
    return Step::kValue;
  }

  void skipSpace() {
    if (at_ == end_ || static_cast<unsigned char>(*at_) > ' ') return;
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  // The text is not JSON (as far as this parser goes).
  Step fail() { return Step::kFailed; }
  // The engine could not make a value; its exception is pending.
  Step engineFailed() {
    engineFailed_ = true;
    return Step::kFailed;
  }
  std::optional<JSValue> failure() const {
    if (engineFailed_) return JS_EXCEPTION;
    return std::nullopt;
  }

  JSContext* ctx_;
  const char* at_;
  const char* end_;
  std::vector<JSValue> values_;
  std::vector<JSAtom> keys_;
  std::vector<Container> containers_;
  std::string scratch_;
  bool escaped_ = false;  // whether the last string read is in scratch_
  bool ascii_ = false;    // whether the last string read unescaped is ASCII
  std::array<CachedKey, kKeySlots> keyCache_{};
  bool engineFailed_ = false;
};

// JSON.parse: the engine's own (data[0]) with a reviver; else the text as the
// engine reads it, by the fast parser, and by the engine's parser (which words
// the error) where that declines.
JSValue parse(JSContext* ctx, JSValueConst thisValue, int argc, JSValueConst* argv, int,
              JSValueConst* data) {
  if (argc > 1 && JS_IsFunction(ctx, argv[1])) return JS_Call(ctx, data[0], thisValue, argc, argv);
  size_t size = 0;
  const char* text = JS_ToCStringLen(ctx, &size, argc > 0 ? argv[0] : JS_UNDEFINED);
  if (!text) return JS_EXCEPTION;
  std::optional<JSValue> value = parseJsonText(ctx, std::string_view(text, size));
  JSValue result = value ? *value : JS_ParseJSON(ctx, text, size, "<input>");
  JS_FreeCString(ctx, text);
  return result;
}

}  // namespace

std::optional<JSValue> parseJsonText(JSContext* ctx, std::string_view text) {
  return JsonParser(ctx, text).parse();
}

bool installJsonParse(JSContext* ctx) {
  JsValue global(ctx, JS_GetGlobalObject(ctx));
  JsValue json(ctx, JS_GetPropertyStr(ctx, global.get(), "JSON"));
  JsValue original(ctx, JS_GetPropertyStr(ctx, json.get(), "parse"));
  if (json.isException() || original.isException()) return false;
  JSValueConst data[] = {original.get()};
  JSValue replacement = JS_NewCFunctionData2(ctx, parse, "parse", 2, 0, 1, data);
  if (JS_IsException(replacement)) return false;
  return JS_DefinePropertyValueStr(ctx, json.get(), "parse", replacement,
                                   JS_PROP_WRITABLE | JS_PROP_CONFIGURABLE) >= 0;
}

}  // namespace qv
