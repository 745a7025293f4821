/*
 * Writes a graph of JavaScript values as a compact byte string and rebuilds it. Both directions
 * walk depth first and number strings, objects and property names as they first appear, so repeats
 * become indices; writer and reader must therefore add to their tables in exactly the same order.
 * Specials are values both sides already have, prototypes among them, and are stored as positions
 * in a list that the caller must pass in the same order each time. A graph the format cannot
 * express gives no bytes, and bytes that do not fit the format give undefined.
 */
#include "language/tree_codec.h"

#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "engine/value.h"

namespace qv {

namespace {

// These values are the bytes in the stream: reordering them, or adding one before the end, changes
// the meaning of entries already written.
enum Tag : uint8_t {
  kUndefined,
  kNull,
  kFalse,
  kTrue,
  kInt,
  kDouble,
  kString,      // a new string, UTF-8
  kWideString,  // a new string, UTF-16 code units (it holds a lone surrogate)
  kStringRef,   // an earlier string, by index
  kObject,      // prototype index, property count, properties
  kArray,       // length, elements, named property count, named properties
  kMap,         // entry count, keys and values
  kSet,         // value count, values
  kObjectRef,   // an earlier object, array or Map, by index
  kSpecial,     // an element of the specials, by index
};

// The most stack that writing or reading one graph may take: a graph that
// nests deeper (a chain of thousands of containers or flow nodes does) is
// left unwritten, or refused. Callers run on a stack of at least twice this.
constexpr std::uintptr_t kStackBudget = std::uintptr_t{48} << 20;

// Measures the stack taken since construction.
class StackGauge {
 public:
  // A gauge is a member of the writer and of the reader, so the measure starts where the encoding
  // or decoding does.
  StackGauge() : base_(here()) {}
  bool exhausted() const {
    std::uintptr_t now = here();
    // Taking the distance either way makes the direction in which the stack grows irrelevant.
    return (base_ > now ? base_ - now : now - base_) > kStackBudget;
  }

 private:
  static std::uintptr_t here() {
    // The address of a local stands for the current stack depth; volatile keeps the variable in
    // memory.
    volatile char probe = 0;
    return reinterpret_cast<std::uintptr_t>(&probe);
  }
  std::uintptr_t base_;
};

// The elements of an array, each owned.
std::vector<JsValue> elementsOf(JSContext* ctx, JSValueConst array) {
  std::vector<JsValue> values;
  int64_t length = 0;
  // A length that cannot be read gives an empty list. An element that cannot be read stays in the
  // list as an exception value, which the array writer checks for.
  if (JS_GetLength(ctx, array, &length) != 0) return values;
  values.reserve(static_cast<size_t>(length));
  for (int64_t i = 0; i < length; i++) {
    values.emplace_back(ctx, JS_GetPropertyUint32(ctx, array, static_cast<uint32_t>(i)));
  }
  return values;
}

class TreeWriter {
 public:
  TreeWriter(JSContext* ctx, JSValueConst specials) : ctx_(ctx) {
    for (JsValue& special : elementsOf(ctx, specials)) {
      // Bare addresses, kept for comparing identity. They own nothing, so the caller's list must
      // keep the specials alive during the write.
      specials_.push_back(JS_VALUE_GET_PTR(special.get()));
    }
    JsValue object(ctx, JS_NewObject(ctx));
    // Fresh samples show which class id and which array prototype this context uses; objects and
    // arrays that differ from them are refused.
    plainClass_ = JS_GetClassID(object.get());
    JsValue array(ctx, JS_NewArray(ctx));
    arrayPrototype_ = JsValue(ctx, JS_GetPrototype(ctx, array.get()));
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    JsValue arrayClass(ctx, JS_GetPropertyStr(ctx, global.get(), "Array"));
    arrayFrom_ = JsValue(ctx, JS_GetPropertyStr(ctx, arrayClass.get(), "from"));
  }

  std::optional<std::string> write(JSValueConst root) {
    if (!value(root)) {
      // Clears whatever exception the failure left, so that the caller sees just the missing
      // result. The output is moved out on success, so a writer serves for one write.
      JS_FreeValue(ctx_, JS_GetException(ctx_));
      return std::nullopt;
    }
    return std::move(out_);
  }

 private:
  void put(uint8_t byte) { out_.push_back(static_cast<char>(byte)); }
  // Seven bits to a byte, lowest first, with the high bit set on all but the last. 300 becomes AC
  // 02: its low seven bits are 2C, plus 80, and the rest is 2.
  void putNumber(uint64_t n) {
    while (n >= 0x80) {
      put(static_cast<uint8_t>(n | 0x80));
      n >>= 7;
    }
    put(static_cast<uint8_t>(n));
  }
  void putBytes(const void* data, size_t size) {
    putNumber(size);
    out_.append(static_cast<const char*>(data), size);
  }

  bool value(JSValueConst v) {
    switch (JS_VALUE_GET_NORM_TAG(v)) {
      case JS_TAG_UNDEFINED:
        put(kUndefined);
        return true;
      case JS_TAG_NULL:
        put(kNull);
        return true;
      case JS_TAG_BOOL:
        put(JS_ToBool(ctx_, v) ? kTrue : kFalse);
        return true;
      case JS_TAG_INT: {
        int32_t n = JS_VALUE_GET_INT(v);
        put(kInt);
        // Puts the sign in the lowest bit so that small negative numbers stay short: 0, -1, 1, -2
        // become 0, 1, 2, 3.
        putNumber((static_cast<uint32_t>(n) << 1) ^ static_cast<uint32_t>(n >> 31));
        return true;
      }
      case JS_TAG_FLOAT64: {
        double d = JS_VALUE_GET_FLOAT64(v);
        put(kDouble);
        // The raw eight bytes keep the value exact, negative zero included. They are in the
        // machine's own byte order, as are the units of a wide string.
        out_.append(reinterpret_cast<const char*>(&d), sizeof d);
        return true;
      }
      case JS_TAG_STRING:
      // A rope is a concatenation the engine has not joined yet; to the script it is a string like
      // any other.
      case JS_TAG_STRING_ROPE:
        return string(v);
      case JS_TAG_OBJECT:
        return object(v);
      // Values of other kinds, such as symbols, make the whole write fail.
      default:
        return false;
    }
  }

  bool string(JSValueConst v) {
    size_t size = 0;
    const char* utf8 = JS_ToCStringLen2(ctx_, &size, v, true);
    if (!utf8) return false;
    std::string bytes(utf8, size);
    JS_FreeCString(ctx_, utf8);
    // A lone surrogate, which UTF-8 cannot carry, shows as ED A0..BF.
    bool wide = false;
    for (size_t i = 0; i + 1 < size && !wide; i++) {
      // The last code point before the surrogates, U+D7FF, is ED 9F BF and the first surrogate,
      // U+D800, is ED A0 80, so the second byte tells them apart.
      wide = static_cast<uint8_t>(bytes[i]) == 0xED && static_cast<uint8_t>(bytes[i + 1]) >= 0xA0;
    }
    std::string key = (wide ? "w" : "n") + bytes;
    // The index is the table's size before the insertion: the first string gets 0, which is also
    // its place in the reader's vector.
    auto [found, added] = strings_.try_emplace(std::move(key), strings_.size());
    if (!added) {
      put(kStringRef);
      putNumber(found->second);
      return true;
    }
    if (!wide) {
      put(kString);
      putBytes(bytes.data(), bytes.size());
      return true;
    }
    size_t units = 0;
    const uint16_t* utf16 = JS_ToCStringLenUTF16(ctx_, &units, v);
    if (!utf16) return false;
    put(kWideString);
    // The size written counts bytes, two for each unit.
    putBytes(utf16, units * sizeof(uint16_t));
    JS_FreeCStringUTF16(ctx_, utf16);
    return true;
  }

  bool object(JSValueConst v) {
    void* pointer = JS_VALUE_GET_PTR(v);
    // Specials are looked for first and take no object index; the reader does not number them
    // either.
    for (size_t i = 0; i < specials_.size(); i++) {
      if (specials_[i] == pointer) {
        put(kSpecial);
        putNumber(i);
        return true;
      }
    }
    // The object gets its index before its contents are written, so that a reference back to it
    // from inside ends as an index instead of endless recursion.
    auto [found, added] = objects_.try_emplace(pointer, objects_.size());
    if (!added) {
      put(kObjectRef);
      putNumber(found->second);
      return true;
    }
    // Checked after the cases that need no recursion, so a special or a repeated object can still
    // be written at the limit.
    if (stack_.exhausted()) return false;
    if (JS_IsArray(v)) return array(v);
    if (JS_IsMap(v) || JS_IsSet(v)) return collection(v);
    if (JS_IsFunction(ctx_, v) || JS_GetClassID(v) != plainClass_) return false;
    JsValue prototype(ctx_, JS_GetPrototype(ctx_, v));
    size_t index = 0;
    // The reader creates the object from its prototype, which it can find just among the specials;
    // an object with another prototype fails the write.
    while (index < specials_.size() && specials_[index] != JS_VALUE_GET_PTR(prototype.get())) {
      index++;
    }
    if (index == specials_.size()) return false;
    put(kObject);
    putNumber(index);
    return properties(v, false);
  }

  bool array(JSValueConst v) {
    JsValue prototype(ctx_, JS_GetPrototype(ctx_, v));
    // The reader builds ordinary arrays, so an instance of an Array subclass would lose its
    // prototype.
    if (JS_VALUE_GET_PTR(prototype.get()) != JS_VALUE_GET_PTR(arrayPrototype_.get())) return false;
    // Reading by index turns a hole into undefined, and the array comes back with undefined in
    // that place.
    std::vector<JsValue> elements = elementsOf(ctx_, v);
    put(kArray);
    putNumber(elements.size());
    for (const JsValue& element : elements) {
      if (element.isException() || !value(element.get())) return false;
    }
    return properties(v, true);
  }

  // A Map as its entries' keys and values, a Set as its values.
  bool collection(JSValueConst v) {
    bool isMap = JS_IsMap(v);
    JSValueConst argument[] = {v};
    // Array.from gives a Map's entries as [key, value] pairs and a Set's values, both in insertion
    // order.
    JsValue items(ctx_, JS_Call(ctx_, arrayFrom_.get(), JS_UNDEFINED, 1, argument));
    if (items.isException()) return false;
    std::vector<JsValue> list = elementsOf(ctx_, items.get());
    put(isMap ? kMap : kSet);
    putNumber(list.size());
    for (const JsValue& item : list) {
      if (!isMap) {
        if (!value(item.get())) return false;
        continue;
      }
      // The pairs are temporaries of Array.from. Passing them to value() would number objects the
      // graph does not hold and leave their addresses in objects_ after they are freed, where a
      // later object could match one.
      JsValue key(ctx_, JS_GetPropertyUint32(ctx_, item.get(), 0));
      JsValue entry(ctx_, JS_GetPropertyUint32(ctx_, item.get(), 1));
      if (!value(key.get()) || !value(entry.get())) return false;
    }
    return true;
  }

  // The enumerable own properties with string keys (for an array, those that
  // are not indices), in their order. A getter or setter fails the write.
  bool properties(JSValueConst v, bool skipIndices) {
    JSPropertyEnum* table = nullptr;
    uint32_t count = 0;
    if (JS_GetOwnPropertyNames(ctx_, &table, &count, v, JS_GPN_STRING_MASK | JS_GPN_ENUM_ONLY)) {
      return false;
    }
    std::vector<JSAtom> names;
    for (uint32_t i = 0; i < count; i++) {
      JsValue name(ctx_, JS_AtomToValue(ctx_, table[i].atom));
      if (!skipIndices || !JS_IsNumber(name.get())) names.push_back(table[i].atom);
    }
    bool ok = true;
    putNumber(names.size());
    for (JSAtom atom : names) {
      JSPropertyDescriptor descriptor;
      // Fetches the descriptor instead of reading the property, so that no getter runs.
      if (JS_GetOwnProperty(ctx_, &descriptor, v, atom) != 1) {
        ok = false;
        break;
      }
      // The descriptor's three values are owned references; the wrappers free them on each way out
      // of the loop body.
      JsValue getter(ctx_, descriptor.getter), setter(ctx_, descriptor.setter);
      JsValue item(ctx_, descriptor.value);
      // The reader defines each property as a writable plain value, so a read-only one or an
      // accessor cannot be reproduced. The name goes out before the value, the order in which the
      // reader takes them.
      if (!(descriptor.flags & JS_PROP_WRITABLE) || !JS_IsUndefined(getter.get()) ||
          !JS_IsUndefined(setter.get()) || !name(atom) || !value(item.get())) {
        // Leaves the loop instead of returning, because the table of names must still be freed
        // below.
        ok = false;
        break;
      }
    }
    JS_FreePropertyEnum(ctx_, table, count);
    return ok;
  }

  // Zero announces a new name, whose text follows; a known one is written as its index plus one.
  // The third distinct name has index 2, so it is written as 0 and its text at first, and as 3
  // afterwards.
  bool name(JSAtom atom) {
    auto [found, added] = names_.try_emplace(atom, names_.size());
    if (!added) {
      putNumber(found->second + 1);
      return true;
    }
    size_t size = 0;
    const char* text = JS_AtomToCStringLen(ctx_, &size, atom);
    if (!text) return false;
    putNumber(0);
    putBytes(text, size);
    JS_FreeCString(ctx_, text);
    return true;
  }

  StackGauge stack_;
  JSContext* ctx_;
  std::string out_;
  std::vector<void*> specials_;
  JSClassID plainClass_ = 0;
  JsValue arrayPrototype_;
  JsValue arrayFrom_;
  // Keyed by address, which identifies an object just as long as nothing in the graph is freed
  // during the write.
  std::unordered_map<void*, size_t> objects_;
  std::unordered_map<std::string, size_t> strings_;
  // The atoms stay alive while the graph does, which outlives the writer.
  std::unordered_map<JSAtom, size_t> names_;
};

class TreeReader {
 public:
  // The reader walks the caller's bytes without copying them, so they must outlive it.
  TreeReader(JSContext* ctx, std::string_view bytes, JSValueConst specials)
      : ctx_(ctx), at_(bytes.data()), end_(bytes.data() + bytes.size()) {
    specials_ = elementsOf(ctx, specials);
    JsValue global(ctx, JS_GetGlobalObject(ctx));
    mapClass_ = JsValue(ctx, JS_GetPropertyStr(ctx, global.get(), "Map"));
    setClass_ = JsValue(ctx, JS_GetPropertyStr(ctx, global.get(), "Set"));
  }
  TreeReader(const TreeReader&) = delete;
  TreeReader& operator=(const TreeReader&) = delete;
  ~TreeReader() {
    // names_ holds one reference for each atom it created; a copied reader would free them a
    // second time.
    for (JSAtom atom : names_) JS_FreeAtom(ctx_, atom);
  }

  JSValue read() {
    JSValue root = value();
    // Bytes left over after the root mean that the input is not what the writer made, so even a
    // complete value is dropped.
    if (JS_IsException(root) || at_ != end_) {
      JS_FreeValue(ctx_, root);
      JS_FreeValue(ctx_, JS_GetException(ctx_));
      return JS_UNDEFINED;
    }
    return root;
  }

 private:
  bool number(uint64_t& n) {
    n = 0;
    // At most ten groups of seven bits are taken, enough for 64 bits. Running out of input or a
    // longer number fails.
    for (int shift = 0; shift < 64 && at_ < end_; shift += 7) {
      auto byte = static_cast<uint8_t>(*at_++);
      n |= static_cast<uint64_t>(byte & 0x7F) << shift;
      if (!(byte & 0x80)) return true;
    }
    return false;
  }
  // A count of items that each take at least one byte.
  bool count(uint64_t& n) { return number(n) && n <= static_cast<uint64_t>(end_ - at_); }
  bool bytes(std::string_view& out) {
    uint64_t size = 0;
    if (!number(size) || size > static_cast<uint64_t>(end_ - at_)) return false;
    // A view into the input; whoever keeps the text must copy it.
    out = std::string_view(at_, size);
    at_ += size;
    return true;
  }

  // Throws nothing itself: the value is a signal that travels up to read(), which clears any
  // exception the engine did raise.
  JSValue fail() { return JS_EXCEPTION; }

  JSValue value() {
    if (at_ == end_ || stack_.exhausted()) return fail();
    uint8_t tag = static_cast<uint8_t>(*at_++);
    uint64_t n = 0;
    switch (tag) {
      case kUndefined:
        return JS_UNDEFINED;
      case kNull:
        return JS_NULL;
      case kFalse:
        return JS_FALSE;
      case kTrue:
        return JS_TRUE;
      case kInt:
        if (!number(n) || n > UINT32_MAX) return fail();
        // Undoes the writer's folding of the sign: 3 gives 1 with all its bits flipped, which is
        // -2.
        return JS_NewInt32(ctx_, static_cast<int32_t>((n >> 1) ^ (~(n & 1) + 1)));
      case kDouble: {
        double d;
        if (end_ - at_ < static_cast<ptrdiff_t>(sizeof d)) return fail();
        // Copied, since the position in the stream need not be aligned for a double.
        std::memcpy(&d, at_, sizeof d);
        at_ += sizeof d;
        return JS_NewFloat64(ctx_, d);
      }
      case kString:
      case kWideString:
        return string(tag == kWideString);
      case kStringRef:
        if (!number(n) || n >= strings_.size()) return fail();
        return JS_DupValue(ctx_, strings_[n].get());
      case kObject:
        return object();
      case kArray:
        return array();
      case kMap:
      case kSet:
        return collection(tag == kMap);
      case kObjectRef:
        // A slot is undefined while its array, Map or Set is still being read, so a reference to
        // the container from within its own contents fails the read.
        if (!number(n) || n >= objects_.size() || JS_IsUndefined(objects_[n].get())) return fail();
        return JS_DupValue(ctx_, objects_[n].get());
      case kSpecial:
        if (!number(n) || n >= specials_.size()) return fail();
        return JS_DupValue(ctx_, specials_[n].get());
      default:
        return fail();
    }
  }

  JSValue string(bool wide) {
    std::string_view text;
    if (!bytes(text)) return fail();
    JSValue v;
    if (wide) {
      if (text.size() % 2 != 0) return fail();
      // Copied into units of their own because the bytes may lie at an odd address.
      std::vector<uint16_t> units(text.size() / 2);
      std::memcpy(units.data(), text.data(), text.size());
      v = JS_NewStringUTF16(ctx_, units.data(), units.size());
    } else {
      v = JS_NewStringLen(ctx_, text.data(), text.size());
    }
    if (JS_IsException(v)) return v;
    // The table keeps a reference of its own, apart from the one returned.
    strings_.emplace_back(ctx_, JS_DupValue(ctx_, v));
    return v;
  }

  JSValue object() {
    uint64_t prototype = 0;
    if (!number(prototype) || prototype >= specials_.size()) return fail();
    JsValue result(ctx_, JS_NewObjectProto(ctx_, specials_[prototype].get()));
    if (result.isException()) return fail();
    // Entered before the properties are read, so that a property may refer back to this object.
    objects_.emplace_back(ctx_, JS_DupValue(ctx_, result.get()));
    if (!properties(result.get())) return fail();
    return result.release();
  }

  JSValue array() {
    uint64_t length = 0;
    if (!count(length)) return fail();
    size_t slot = objects_.size();
    // Holds the array's number while its elements are read. Without it, an array with one object
    // inside would become 1 and the object 0, the reverse of what the writer counted.
    objects_.emplace_back();
    std::vector<JSValue> elements;
    elements.reserve(length);
    for (uint64_t i = 0; i < length; i++) {
      JSValue element = value();
      if (JS_IsException(element)) {
        // The elements so far are bare values without an owner and must be freed by hand.
        for (JSValue done : elements) JS_FreeValue(ctx_, done);
        return fail();
      }
      elements.push_back(element);
    }
    // The array takes over the elements.
    JsValue result(ctx_, JS_NewArrayFrom(ctx_, static_cast<int>(elements.size()), elements.data()));
    if (result.isException()) return fail();
    objects_[slot] = JsValue(ctx_, JS_DupValue(ctx_, result.get()));
    if (!properties(result.get())) return fail();
    return result.release();
  }

  // A Map from its entries, or a Set from its values.
  JSValue collection(bool isMap) {
    uint64_t size = 0;
    if (!count(size)) return fail();
    size_t slot = objects_.size();
    // Reserves the number before the contents are read, as for arrays.
    objects_.emplace_back();
    std::vector<JSValue> items;
    items.reserve(size);
    auto release = [&] {
      for (JSValue item : items) JS_FreeValue(ctx_, item);
    };
    for (uint64_t i = 0; i < size; i++) {
      JSValue item = isMap ? entry() : value();
      if (JS_IsException(item)) {
        release();
        return fail();
      }
      items.push_back(item);
    }
    JsValue list(ctx_, JS_NewArrayFrom(ctx_, static_cast<int>(items.size()), items.data()));
    if (list.isException()) return fail();
    JSValueConst argument[] = {list.get()};
    // The constructor inserts the items in the list's order, which is the order of the original
    // collection.
    JsValue result(ctx_,
                   JS_CallConstructor(ctx_, (isMap ? mapClass_ : setClass_).get(), 1, argument));
    if (result.isException()) return fail();
    objects_[slot] = JsValue(ctx_, JS_DupValue(ctx_, result.get()));
    return result.release();
  }

  // A Map's entry: the array [key, value].
  JSValue entry() {
    JSValue pair[2];
    pair[0] = value();
    if (JS_IsException(pair[0])) return fail();
    pair[1] = value();
    if (JS_IsException(pair[1])) {
      JS_FreeValue(ctx_, pair[0]);
      return fail();
    }
    return JS_NewArrayFrom(ctx_, 2, pair);
  }

  bool properties(JSValueConst target) {
    uint64_t size = 0;
    if (!count(size)) return false;
    for (uint64_t i = 0; i < size; i++) {
      JSAtom atom = JS_ATOM_NULL;
      if (!name(atom)) return false;
      JSValue item = value();
      if (JS_IsException(item)) return false;
      // Defining, unlike setting, does not consult the prototype, so a setter there cannot run.
      // The call takes over item even when it fails, while the atom stays with names_.
      if (JS_DefinePropertyValue(ctx_, target, atom, item, JS_PROP_C_W_E) < 0) return false;
    }
    return true;
  }

  bool name(JSAtom& atom) {
    uint64_t index = 0;
    if (!number(index)) return false;
    if (index > 0) {
      // Known names count from 1, so an index equal to the size is still valid: 3 with three names
      // read is names_[2].
      if (index > names_.size()) return false;
      atom = names_[index - 1];
      return true;
    }
    std::string_view text;
    if (!bytes(text)) return false;
    atom = JS_NewAtomLen(ctx_, text.data(), text.size());
    if (atom == JS_ATOM_NULL) return false;
    // The table now owns the atom, and callers just borrow it.
    names_.push_back(atom);
    return true;
  }

  StackGauge stack_;
  JSContext* ctx_;
  const char* at_;
  const char* end_;
  std::vector<JsValue> specials_;
  JsValue mapClass_;
  JsValue setClass_;
  std::vector<JsValue> strings_;
  std::vector<JsValue> objects_;
  std::vector<JSAtom> names_;
};

}  // namespace

std::optional<std::string> encodeTree(JSContext* ctx, JSValueConst root, JSValueConst specials) {
  return TreeWriter(ctx, specials).write(root);
}

JSValue decodeTree(JSContext* ctx, std::string_view bytes, JSValueConst specials) {
  // The reader and its tables go when this returns; the tree lives on through the references it
  // holds itself.
  return TreeReader(ctx, bytes, specials).read();
}

}  // namespace qv
