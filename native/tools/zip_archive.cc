// Build-time tool: packs files into a zip archive, each as a deflate entry at
// the archive's root under its base name, with a fixed time so that equal
// input gives an equal archive.
//
//   zip_archive <output.zip> <file>...
#include <zip.h>

#include <cstdio>
#include <string>

namespace {

int fail(const std::string& message) {
  std::fprintf(stderr, "zip_archive: %s\n", message.c_str());
  return 1;
}

// 1980-01-01, the earliest time the format records.
constexpr time_t kFixedTime = 315532800;

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: zip_archive <output.zip> <file>...");
  std::string output = argv[1];
  int status = 0;
  zip_t* archive = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &status);
  if (!archive) return fail("cannot create " + output);
  for (int i = 2; i < argc; ++i) {
    zip_source_t* source = zip_source_file(archive, argv[i], 0, -1);
    if (!source) {
      zip_discard(archive);
      return fail(std::string("cannot read ") + argv[i] + ": " + zip_strerror(archive));
    }
    zip_int64_t index = zip_file_add(archive, baseName(argv[i]).c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      zip_discard(archive);
      return fail(std::string("cannot add ") + argv[i] + ": " + zip_strerror(archive));
    }
    auto entry = static_cast<zip_uint64_t>(index);
    if (zip_set_file_compression(archive, entry, ZIP_CM_DEFLATE, 9) != 0 ||
        zip_file_set_mtime(archive, entry, kFixedTime, 0) != 0) {
      zip_discard(archive);
      return fail(std::string("cannot set up ") + argv[i] + ": " + zip_strerror(archive));
    }
  }
  if (zip_close(archive) != 0) {
    std::string message = "cannot write " + output + ": " + zip_strerror(archive);
    zip_discard(archive);
    return fail(message);
  }
  return 0;
}
