// Packets of the esbuild service protocol: length-prefixed little-endian
// binary values exchanged over the service's standard input and output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace qv::bundler {

// One value of the protocol. Strings and byte strings are distinct kinds on
// the wire (the service checks which one it gets), both held as std::string.
class Value {
 public:
  enum class Kind : uint8_t {
    Null = 0,
    Bool = 1,
    Int = 2,
    String = 3,
    Bytes = 4,
    Array = 5,
    Object = 6
  };

  Value() = default;
  static Value boolean(bool value);
  static Value integer(int32_t value);
  static Value string(std::string text);
  static Value bytes(std::string data);
  static Value array(std::vector<Value> items = {});
  static Value object();
  static Value stringArray(const std::vector<std::string>& texts);

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }

  // Object members: set adds or replaces a key and returns *this for chaining;
  // find gives the member or nullptr; operator[] gives a null value when absent.
  Value& set(std::string_view key, Value value);
  const Value* find(std::string_view key) const;
  const Value& operator[](std::string_view key) const;
  const std::vector<std::string>& keys() const { return keys_; }

  // Array items (and object values, in key order).
  void push(Value value) { items_.push_back(std::move(value)); }
  const std::vector<Value>& items() const { return items_; }

  // Scalar contents; a value of another kind gives false, 0 or "".
  bool asBool() const { return kind_ == Kind::Bool && number_ != 0; }
  int32_t asInt() const { return kind_ == Kind::Int ? number_ : 0; }
  // The text of a string or byte string.
  const std::string& asString() const { return text_; }
  bool isText() const { return kind_ == Kind::String || kind_ == Kind::Bytes; }

  bool operator==(const Value& other) const = default;

 private:
  Kind kind_ = Kind::Null;
  int32_t number_ = 0;
  std::string text_;
  std::vector<std::string> keys_;  // object keys, parallel to items_
  std::vector<Value> items_;
};

struct Packet {
  uint32_t id = 0;
  bool isRequest = false;
  Value value;
};

// The whole packet as sent: its 4-byte length prefix, the id word and the value.
std::string encodePacket(const Packet& packet);

// Decodes the body of one packet (without its length prefix).
Result<Packet> decodePacket(std::string_view body);

// Reads a little-endian 32-bit word at data[0..3].
uint32_t readUint32(std::string_view data);

}  // namespace qv::bundler
