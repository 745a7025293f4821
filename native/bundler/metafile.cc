/*
 * Turns the bundler's metafile JSON into lists of inputs, with their imports, and of outputs,
 * without building a JSON tree. The parser reports each key, value and bracket to a reader, which
 * keeps a stack of what is open and writes into the entry added last. A wrong type in a place that
 * matters stops the parse, and the caller then gets nullopt instead of a partial result. Reading
 * the inputs alone also accepts a text that has no outputs.
 */
#include "bundler/metafile.h"

#include <nlohmann/json.hpp>

namespace qv::bundler {

namespace {

using Json = nlohmann::json;

// Collects the inputs with their imports, and the outputs, from the parser's
// events. Each open object or array is a frame that says what it holds;
// anything else is skipped whole.
class MetafileReader final : public nlohmann::json_sax<Json> {
 public:
  // Without readOutputs, the outputs are skipped like any other member.
  explicit MetafileReader(bool readOutputs) : readOutputs_(readOutputs) {}

  // Belongs after the parse: inputs must have been seen, and outputs too if they were asked for.
  // It moves the result out, so it is good for one call.
  std::optional<Metafile> take() {
    if (!valid_ || !sawInputs_ || (readOutputs_ && !sawOutputs_)) return std::nullopt;
    return std::move(metafile_);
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
    // Points at the parser's own string, which is good only during this callback; value uses it
    // before returning and may move from it.
    text_ = &text;
    return value(Value::kString);
  }
  bool binary(binary_t&) override { return value(Value::kOther); }

  bool start_object(std::size_t) override { return open(true); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }

  bool key(string_t& name) override {
    // The entry is made at its key, before its value is known, and later members reach it through
    // back(). The name is copied here because it is moved into key_ below. An input whose value
    // isn't an object stays in the list without imports.
    if (frames_.back() == Frame::kInputs) metafile_.inputs.push_back({name, {}});
    if (frames_.back() == Frame::kOutputs) metafile_.outputs.push_back({name, {}});
    key_ = std::move(name);
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return invalid();
  }

 private:
  enum class Frame { kRoot, kInputs, kInput, kImports, kImport, kOutputs, kOutput, kSkipped };
  enum class Value { kString, kBoolean, kOther };

  bool invalid() {
    valid_ = false;
    return false;
  }

  // The frame that an object (or array) opened here is.
  std::optional<Frame> frameFor(bool object) const {
    // nullopt means a wrong shape and ends the parse; kSkipped means allowed but not wanted. So
    // "inputs": [] is refused, while an unknown member "x": [] is passed over.
    if (frames_.empty()) return object ? std::optional(Frame::kRoot) : std::nullopt;
    switch (frames_.back()) {
      case Frame::kRoot:
        if (key_ == "inputs") return object ? std::optional(Frame::kInputs) : std::nullopt;
        if (key_ == "outputs" && readOutputs_)
          return object ? std::optional(Frame::kOutputs) : std::nullopt;
        return Frame::kSkipped;
      case Frame::kInputs:
        return object ? Frame::kInput : Frame::kSkipped;
      case Frame::kOutputs:
        return object ? Frame::kOutput : Frame::kSkipped;
      case Frame::kInput:
        if (key_ == "imports") return object ? std::nullopt : std::optional(Frame::kImports);
        return Frame::kSkipped;
      case Frame::kOutput:
        if (key_ == "entryPoint") return std::nullopt;
        return Frame::kSkipped;
      case Frame::kImports:
        return object ? std::optional(Frame::kImport) : std::nullopt;
      case Frame::kImport:
        if (key_ == "path" || key_ == "kind" || key_ == "external") return std::nullopt;
        return Frame::kSkipped;
      // Whatever lies inside a skipped part is skipped too, so a key named "imports" or "path" in
      // there has no effect.
      case Frame::kSkipped:
        return Frame::kSkipped;
    }
    return std::nullopt;
  }

  bool open(bool object) {
    std::optional<Frame> frame = frameFor(object);
    if (!frame) return invalid();
    if (*frame == Frame::kInputs) sawInputs_ = true;
    if (*frame == Frame::kOutputs) sawOutputs_ = true;
    if (*frame == Frame::kImport) metafile_.inputs.back().imports.emplace_back();
    frames_.push_back(*frame);
    return true;
  }

  bool close() {
    frames_.pop_back();
    return true;
  }

  // Applies to plain values the rules that frameFor applies to brackets: "inputs": 3 is refused,
  // as is a bare 3 for the whole document, while a number under an unknown key of an input is
  // ignored.
  bool value(Value type) {
    if (frames_.empty()) return invalid();
    switch (frames_.back()) {
      case Frame::kRoot:
        return key_ == "inputs" || (readOutputs_ && key_ == "outputs") ? invalid() : true;
      case Frame::kInput:
        return key_ == "imports" ? invalid() : true;
      case Frame::kOutput:
        if (key_ != "entryPoint") return true;
        if (type != Value::kString) return invalid();
        metafile_.outputs.back().entryPoint = std::move(*text_);
        return true;
      case Frame::kImports:
        return invalid();
      case Frame::kImport:
        return importMember(metafile_.inputs.back().imports.back(), type);
      case Frame::kInputs:
      case Frame::kOutputs:
      case Frame::kSkipped:
        return true;
    }
    return true;
  }

  // path, kind and external must have their type or the parse ends; an original that isn't a
  // string is just left out.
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

  const bool readOutputs_;
  std::vector<Frame> frames_;
  std::string key_;  // the latest key: that of the value being read
  std::string* text_ = nullptr;
  bool flag_ = false;
  Metafile metafile_;
  bool sawInputs_ = false;
  bool sawOutputs_ = false;
  bool valid_ = true;
};

}  // namespace

std::optional<std::vector<MetafileInput>> readMetafileInputs(std::string_view metafile) {
  MetafileReader reader(false);
  // False covers both broken JSON and a shape that the reader refused.
  if (!Json::sax_parse(metafile, &reader)) return std::nullopt;
  std::optional<Metafile> read = reader.take();
  if (!read) return std::nullopt;
  return std::move(read->inputs);
}

std::optional<Metafile> readMetafile(std::string_view metafile) {
  MetafileReader reader(true);
  if (!Json::sax_parse(metafile, &reader)) return std::nullopt;
  return reader.take();
}

}  // namespace qv::bundler
