/*
 * Reads the compiler's assets from bytes embedded in the program. LibraryArchive::open lays a
 * read-only libzip archive over them, has and read look entries up by name, and the destructor
 * discards the archive. compilerBytecode hands its asset to gunzip, which inflates it through zlib
 * into a growing buffer.
 */
#include "language/assets.h"

#include <utility>

#include "base/embedded.h"
#include "language/zip_api.h"
#include "platform/zlib.h"

namespace qv {

namespace {

constexpr std::string_view kArchiveName = "language/lib.zip";
constexpr std::string_view kBytecodeName = "language/typescript.js.bytecode.gz";

// Takes the message before errorFini releases the error's storage, and so also ends the life of
// the caller's error object.
Error zipError(const ZipApi& zip, std::string_view context, zip_error_t* error) {
  Error result = Error(std::string(context) + ": " + zip.errorText(error));
  zip.errorFini(error);
  return result;
}

}  // namespace

Result<LibraryArchive> LibraryArchive::open() {
  auto zip = zipApi();
  if (!zip) return zip.error();
  const ZipApi& api = **zip;
  std::string_view bytes = requireEmbeddedFile(kArchiveName);
  zip_error_t error;
  api.errorInit(&error);
  // The 0 tells libzip not to free the buffer; the archive reads from these bytes for as long as
  // it is open.
  zip_source_t* source = api.sourceFromBuffer(bytes.data(), bytes.size(), 0, &error);
  if (!source) return zipError(api, "open library archive", &error);
  zip_t* archive = api.openFromSource(source, ZIP_RDONLY, &error);
  if (!archive) {
    // An archive takes over the source only when opening succeeds, so on failure it must be freed
    // here.
    api.sourceFree(source);
    return zipError(api, "open library archive", &error);
  }
  api.errorFini(&error);
  return LibraryArchive(api, archive);
}

LibraryArchive::LibraryArchive(LibraryArchive&& other) noexcept
    : zip_(other.zip_), archive_(std::exchange(other.archive_, nullptr)) {}

LibraryArchive::~LibraryArchive() {
  if (archive_) zip_->discard(archive_);
}

bool LibraryArchive::has(const std::string& name) const {
  return zip_->locate(archive_, name.c_str(), 0) >= 0;
}

Result<std::optional<std::string>> LibraryArchive::read(const std::string& name) const {
  zip_int64_t index = zip_->locate(archive_, name.c_str(), 0);
  if (index < 0) return std::optional<std::string>();
  auto entry = static_cast<zip_uint64_t>(index);
  zip_stat_t stat;
  // A stat can succeed without knowing the size, and the buffer below is sized from it.
  if (zip_->statIndex(archive_, entry, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return Error("read library entry " + name + ": " + zip_->archiveErrorText(archive_));
  }
  zip_file_t* file = zip_->openIndex(archive_, entry, 0);
  if (!file) return Error("read library entry " + name + ": " + zip_->archiveErrorText(archive_));
  std::string text(stat.size, '\0');
  zip_int64_t got = zip_->read(file, text.data(), text.size());
  // Copied before close, since the error belongs to the open file.
  std::string message = got < 0 ? zip_->fileErrorText(file) : "";
  zip_->close(file);
  if (got < 0 || static_cast<zip_uint64_t>(got) != stat.size) {
    return Error("read library entry " + name + ": " + (message.empty() ? "short read" : message));
  }
  return std::optional<std::string>(std::move(text));
}

Result<std::string> gunzip(std::string_view data) {
  zlib::Stream stream;
  // 15 selects the largest window, and adding 16 makes zlib expect a gzip header and trailer.
  if (stream.startDecompressing(15 + 16) != Z_OK) {
    return Error("gzip: cannot start the decompressor");
  }
  std::string out;
  // The stream's last four bytes hold its size modulo 4 GiB: a good first guess.
  if (data.size() >= 4) {
    auto byte = [&](size_t k) {
      return static_cast<uint32_t>(static_cast<unsigned char>(data[k]));
    };
    size_t n = data.size();
    // The size is little-endian: trailing bytes 10 27 00 00 give 0x2710, so 10000 bytes.
    out.resize(byte(n - 4) | byte(n - 3) << 8 | byte(n - 2) << 16 | byte(n - 1) << 24);
  }
  // Doubling needs a size above zero, so input that is too short or records size 0 starts at 64
  // KiB.
  if (out.empty()) out.resize(1 << 16);
  stream.setInput(data.data(), data.size());
  int status = Z_OK;
  while (status == Z_OK) {
    // Reached with a full buffer when the guess was too small: 100 bytes grow to 200, then 400.
    // The output pointer is set again after each resize because the string may have moved.
    if (stream.totalOut() == out.size()) out.resize(out.size() * 2);
    stream.setOutput(out.data() + stream.totalOut(), out.size() - stream.totalOut());
    status = stream.run(Z_NO_FLUSH);
  }
  std::string message = stream.message() ? stream.message() : "unexpected end of stream";
  out.resize(stream.totalOut());
  if (status != Z_STREAM_END) return Error("gzip: " + message);
  return out;
}

Result<std::string> compilerBytecode() { return gunzip(requireEmbeddedFile(kBytecodeName)); }

}  // namespace qv
