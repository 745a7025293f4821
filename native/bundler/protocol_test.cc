/*
 * Pins the packet format to literal bytes, then checks that decoding undoes encoding and refuses
 * damaged bodies. The literal comparison matters because a round trip alone would still pass if
 * both directions changed together. The last test covers member lookup on values, without any
 * encoding.
 */
#include "bundler/protocol.h"

#include <gtest/gtest.h>

namespace qv::bundler {
namespace {

using namespace std::string_literals;

TEST(BundlerProtocol, EncodesEveryKindLittleEndianWithLengthPrefix) {
  Value value = Value::object()
                    .set("n", Value())
                    .set("b", Value::boolean(true))
                    .set("i", Value::integer(-2))
                    .set("s", Value::string("hi"))
                    .set("y", Value::bytes("\x01"s))
                    .set("a", Value::array({Value::integer(258)}));
  // The prefix 0x46 is 70: 4 for the id word, 5 for the object's tag and count, and 6, 7, 10, 12,
  // 11 and 15 for the members in order. The s suffix keeps the embedded zeros, at which a plain C
  // string would end.
  std::string expected =
      "\x46\0\0\0"s           // length of everything after this word
      "\x07\0\0\0"s           // id 3 << 1, bit 0 set: a response
      "\x06\x06\0\0\0"s       // object of six members
      "\x01\0\0\0n\x00"s      // "n": null
      "\x01\0\0\0b\x01\x01"s  // "b": true
      "\x01\0\0\0i\x02\xfe\xff\xff\xff"s
      "\x01\0\0\0s\x03\x02\0\0\0hi"s
      "\x01\0\0\0y\x04\x01\0\0\0\x01"s
      "\x01\0\0\0a\x05\x01\0\0\0\x02\x02\x01\0\0"s;
  EXPECT_EQ(encodePacket({3, false, value}), expected);
}

TEST(BundlerProtocol, RoundTripKeepsStringsAndBytesApart) {
  // The zero inside "contents" shows that lengths, not terminators, delimit text.
  Value value = Value::object()
                    .set("command", Value::string("build"))
                    .set("contents", Value::bytes("a\0b"s))
                    .set("flags", Value::stringArray({"--bundle", "--format=esm"}))
                    .set("nested", Value::array({Value::object().set("k", Value::boolean(false))}));
  std::string wire = encodePacket({41, true, value});
  ASSERT_EQ(readUint32(wire), wire.size() - 4);
  auto packet = decodePacket(std::string_view(wire).substr(4));
  ASSERT_TRUE(packet.ok()) << packet.error().text();
  EXPECT_EQ(packet->id, 41u);
  EXPECT_TRUE(packet->isRequest);
  EXPECT_EQ(packet->value, value);
  EXPECT_EQ(packet->value["contents"].kind(), Value::Kind::Bytes);
  EXPECT_EQ(packet->value["command"].kind(), Value::Kind::String);
}

TEST(BundlerProtocol, RejectsCorruptPackets) {
  // The body is 15 bytes: id word, array tag and count, then string tag, size and "x". Cutting one
  // byte leaves a string of size 1 with no content.
  std::string good = encodePacket({1, true, Value::array({Value::string("x")})}).substr(4);
  for (const std::string& body : {
           good.substr(0, good.size() - 1),    // truncated
           good + "\x00"s,                     // trailing byte
           "\x02\0\0\0\x09"s,                  // unknown kind
           "\x02\0\0\0\x03\xff\xff\xff\x7f"s,  // string longer than the packet
           "\x02\0\0"s,                        // not even an id
       }) {
    EXPECT_FALSE(decodePacket(body).ok()) << testing::PrintToString(body);
  }
}

TEST(BundlerProtocol, ObjectMembersAreReplacedAndMissingOnesAreNull) {
  Value object = Value::object().set("k", Value::integer(1)).set("k", Value::integer(2));
  EXPECT_EQ(object.keys().size(), 1u);
  EXPECT_EQ(object["k"].asInt(), 2);
  EXPECT_TRUE(object["missing"].isNull());
  EXPECT_EQ(object.find("missing"), nullptr);
  // The absent member gives a null value, which can be indexed again and reads as empty text.
  EXPECT_EQ(object["missing"]["deeper"].asString(), "");
}

}  // namespace
}  // namespace qv::bundler
