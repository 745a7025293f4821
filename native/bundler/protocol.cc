/*
 * Builds protocol values and converts packets to bytes and back. Encoding walks a value
 * recursively, writing a kind byte and then the contents, with sizes and counts as 32-bit words.
 * Decoding mirrors it through a reader with one position and a failure flag that stays set, so a
 * packet is read straight through and judged once at the end. encodePacket writes the length
 * prefix, whereas decodePacket expects a body without it.
 */
#include "bundler/protocol.h"

#include <algorithm>

namespace qv::bundler {

Value Value::boolean(bool value) {
  Value v;
  v.kind_ = Kind::Bool;
  // Booleans and integers share number_, and strings and byte strings share text_; kind_ is what
  // keeps true and 1 unequal.
  v.number_ = value ? 1 : 0;
  return v;
}

Value Value::integer(int32_t value) {
  Value v;
  v.kind_ = Kind::Int;
  v.number_ = value;
  return v;
}

Value Value::string(std::string text) {
  Value v;
  v.kind_ = Kind::String;
  v.text_ = std::move(text);
  return v;
}

Value Value::bytes(std::string data) {
  Value v;
  v.kind_ = Kind::Bytes;
  v.text_ = std::move(data);
  return v;
}

Value Value::array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::Array;
  v.items_ = std::move(items);
  return v;
}

Value Value::object() {
  Value v;
  v.kind_ = Kind::Object;
  return v;
}

Value Value::stringArray(const std::vector<std::string>& texts) {
  Value v = array();
  for (const std::string& text : texts) v.push(string(text));
  return v;
}

Value& Value::set(std::string_view key, Value value) {
  auto it = std::find(keys_.begin(), keys_.end(), key);
  if (it != keys_.end()) {
    // A replaced key keeps its first position, so keys_ and items_ stay parallel and the encoded
    // order is that of first insertion.
    items_[static_cast<size_t>(it - keys_.begin())] = std::move(value);
  } else {
    keys_.emplace_back(key);
    items_.push_back(std::move(value));
  }
  return *this;
}

const Value* Value::find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  auto it = std::find(keys_.begin(), keys_.end(), key);
  // The pointer leads into items_, so adding a member later may leave it dangling.
  return it == keys_.end() ? nullptr : &items_[static_cast<size_t>(it - keys_.begin())];
}

const Value& Value::operator[](std::string_view key) const {
  // Being static, the null outlives the call, and a lookup on it gives null again, so chained
  // lookups through absent members work.
  static const Value kNull;
  const Value* member = find(key);
  return member ? *member : kNull;
}

uint32_t readUint32(std::string_view data) {
  // Going through unsigned char stops sign extension: where char is signed, 0xFE would otherwise
  // widen to 0xFFFFFFFE and overwrite the higher bytes. data must hold at least four bytes.
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(data[i])); };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

namespace {

void writeUint32(std::string& out, uint32_t value) {
  // Lowest byte first: 258 is written as 02 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

void writeText(std::string& out, std::string_view text) {
  writeUint32(out, static_cast<uint32_t>(text.size()));
  out += text;
}

void encodeValue(std::string& out, const Value& value) {
  // The enum's numbers are the wire tags, so they must agree with the cases in Reader::value.
  out += static_cast<char>(value.kind());
  switch (value.kind()) {
    case Value::Kind::Null:
      break;
    case Value::Kind::Bool:
      out += static_cast<char>(value.asBool() ? 1 : 0);
      break;
    case Value::Kind::Int:
      writeUint32(out, static_cast<uint32_t>(value.asInt()));
      break;
    case Value::Kind::String:
    case Value::Kind::Bytes:
      writeText(out, value.asString());
      break;
    case Value::Kind::Array:
      writeUint32(out, static_cast<uint32_t>(value.items().size()));
      for (const Value& item : value.items()) encodeValue(out, item);
      break;
    case Value::Kind::Object:
      writeUint32(out, static_cast<uint32_t>(value.keys().size()));
      for (size_t i = 0; i < value.keys().size(); ++i) {
        // Keys go out as bare text without a kind byte, which is why the reader takes them with
        // text() and not value().
        writeText(out, value.keys()[i]);
        encodeValue(out, value.items()[i]);
      }
      break;
  }
}

// Reads values from a packet body; any overrun or unknown tag marks it bad.
class Reader {
 public:
  explicit Reader(std::string_view data) : data_(data) {}

  bool done() const { return pos_ == data_.size(); }
  bool bad() const { return bad_; }

  uint32_t word() {
    if (!take(4)) return 0;
    return readUint32(data_.substr(pos_ - 4, 4));
  }

  std::string text() {
    uint32_t size = word();
    // If the size itself could not be read, it is 0 and bad_ is set, so this take fails as well.
    if (!take(size)) return {};
    return std::string(data_.substr(pos_ - size, size));
  }

  Value value(int depth = 0) {
    // Nesting deeper than any real message means the stream is corrupt.
    if (depth > 256 || !take(1)) return fail();
    switch (static_cast<unsigned char>(data_[pos_ - 1])) {
      case 0:
        return Value();
      case 1:
        if (!take(1)) return fail();
        return Value::boolean(data_[pos_ - 1] != 0);
      case 2:
        return Value::integer(static_cast<int32_t>(word()));
      case 3:
        return Value::string(text());
      case 4:
        return Value::bytes(text());
      case 5: {
        uint32_t count = word();
        Value array = Value::array();
        // Stopping at the first failure bounds the work by the bytes present, whatever count the
        // packet claims, since each item needs at least its tag.
        for (uint32_t i = 0; i < count && !bad_; ++i) array.push(value(depth + 1));
        return array;
      }
      case 6: {
        uint32_t count = word();
        Value object = Value::object();
        for (uint32_t i = 0; i < count && !bad_; ++i) {
          // The key needs its own statement: as arguments of one call, key and value could be read
          // in either order.
          std::string key = text();
          object.set(key, value(depth + 1));
        }
        return object;
      }
      default:
        return fail();
    }
  }

 private:
  bool take(size_t size) {
    // pos_ never passes the end, so the subtraction cannot wrap, while pos_ + size could.
    if (bad_ || data_.size() - pos_ < size) {
      bad_ = true;
      return false;
    }
    pos_ += size;
    return true;
  }

  Value fail() {
    bad_ = true;
    return Value();
  }

  std::string_view data_;
  size_t pos_ = 0;
  bool bad_ = false;
};

}  // namespace

std::string encodePacket(const Packet& packet) {
  std::string out;
  writeUint32(out, 0);  // length, filled in below
  // Bit 0 marks a response, so id 3 gives 6 as a request and 7 as a response. The shift leaves 31
  // bits for the id.
  writeUint32(out, packet.id << 1 | (packet.isRequest ? 0 : 1));
  encodeValue(out, packet.value);
  uint32_t length = static_cast<uint32_t>(out.size() - 4);
  for (int i = 0; i < 4; ++i) out[static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i));
  return out;
}

Result<Packet> decodePacket(std::string_view body) {
  Reader reader(body);
  Packet packet;
  uint32_t word = reader.word();
  packet.id = word >> 1;
  packet.isRequest = (word & 1) == 0;
  packet.value = reader.value();
  // Both checks are needed: trailing bytes leave bad() false, and an empty body leaves done()
  // true.
  if (reader.bad() || !reader.done()) return Error("invalid packet");
  return packet;
}

}  // namespace qv::bundler
