#include "bundler/metafile.h"

#include <nlohmann/json.hpp>

namespace qv::bundler {

namespace {

using Json = nlohmann::json;

// Collects the inputs and their imports from the parser's events. Each open
// object or array is a frame that says what it holds; anything else is
// skipped whole.
class InputsReader final : public nlohmann::json_sax<Json> {
 public:
  std::optional<std::vector<MetafileInput>> take() {
    if (!valid_ || !sawInputs_) return std::nullopt;
    return std::move(inputs_);
  }

  bool null() override { return value(Value::kOther); }
  bool boolean(bool flag) override {
    flag_ = flag;
    return value(Value::kBoolean);
  }
  bool number_integer(number_integer_t) override { return value(Value::kOther); }
  bool number_unsigned(number_unsigned_t) override { return value(Value::kOther); }
  bool number_float(number_float_t, const string_t&) override { return value(Value::kOther); }
  bool string(string_t& text) override {
    text_ = &text;
    return value(Value::kString);
  }
  bool binary(binary_t&) override { return value(Value::kOther); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    if (frames_.back() == Frame::kInputs) inputs_.push_back({name, {}});
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return invalid();
  }

 private:
  enum class Frame { kRoot, kInputs, kInput, kImports, kImport, kSkipped };
  enum class Value { kString, kBoolean, kOther };

  bool invalid() {
    valid_ = false;
    return false;
  }

  // The frame that an object (or array) opened here is.
  std::optional<Frame> frameFor(bool object) const {
    if (frames_.empty()) return object ? std::optional(Frame::kRoot) : std::nullopt;
    switch (frames_.back()) {
      case Frame::kRoot:
        if (key_ == "inputs") return object ? std::optional(Frame::kInputs) : std::nullopt;
        return Frame::kSkipped;
      case Frame::kInputs:
        return object ? Frame::kInput : Frame::kSkipped;
      case Frame::kInput:
        if (key_ == "imports") return object ? std::nullopt : std::optional(Frame::kImports);
        return Frame::kSkipped;
      case Frame::kImports:
        return object ? std::optional(Frame::kImport) : std::nullopt;
      case Frame::kImport:
        if (key_ == "path" || key_ == "kind" || key_ == "external") return std::nullopt;
        return Frame::kSkipped;
      case Frame::kSkipped:
        return Frame::kSkipped;
    }
    return std::nullopt;
  }

  bool open(bool object) {
    std::optional<Frame> frame = frameFor(object);
    if (!frame) return invalid();
    if (*frame == Frame::kInputs) sawInputs_ = true;
    if (*frame == Frame::kImport) inputs_.back().imports.emplace_back();
    frames_.push_back(*frame);
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  bool value(Value type) {
    if (frames_.empty()) return invalid();
    switch (frames_.back()) {
      case Frame::kRoot:
        return key_ == "inputs" ? invalid() : true;
      case Frame::kInput:
        return key_ == "imports" ? invalid() : true;
      case Frame::kImports:
        return invalid();
      case Frame::kImport:
        return importMember(inputs_.back().imports.back(), type);
      case Frame::kInputs:
      case Frame::kSkipped:
        return true;
    }
    return true;
  }

  bool importMember(MetafileImport& import, Value type) {
    if (key_ == "path" || key_ == "kind") {
      if (type != Value::kString) return invalid();
      (key_ == "path" ? import.path : import.kind) = std::move(*text_);
    } else if (key_ == "external") {
      if (type != Value::kBoolean) return invalid();
      import.external = flag_;
    } else if (key_ == "original" && type == Value::kString) {
      import.original = std::move(*text_);
    }
    return true;
  }

  std::vector<Frame> frames_;
  std::string key_;  // the latest key: that of the value being read
  std::string* text_ = nullptr;
  bool flag_ = false;
  std::vector<MetafileInput> inputs_;
  bool sawInputs_ = false;
  bool valid_ = true;
};

}  // namespace

std::optional<std::vector<MetafileInput>> readMetafileInputs(std::string_view metafile) {
  InputsReader reader;
  if (!Json::sax_parse(metafile, &reader)) return std::nullopt;
  return reader.take();
}

}  // namespace qv::bundler
