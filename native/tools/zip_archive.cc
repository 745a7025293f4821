// Build-time tool: packs files into a zip archive, each as a deflate entry at
// the archive's root under its base name, or under the name given before an
// '=' (with a directory entry for each of its folders), with a fixed time so
// that equal input gives an equal archive.
//
//   zip_archive <output.zip> <file | entry/name=file>...
#include <zip.h>

#include <cstdio>
#include <string>
#include <utility>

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

// The entry name and the file of an argument.
std::pair<std::string, std::string> entryOf(const std::string& argument) {
  size_t equals = argument.find('=');
  if (equals == std::string::npos) return {baseName(argument), argument};
  return {argument.substr(0, equals), argument.substr(equals + 1)};
}

// Adds a directory entry for each folder of name that has none yet.
bool addFolders(zip_t* archive, const std::string& name) {
  for (size_t slash = name.find('/'); slash != std::string::npos;
       slash = name.find('/', slash + 1)) {
    std::string folder = name.substr(0, slash + 1);
    if (zip_name_locate(archive, folder.c_str(), 0) >= 0) continue;
    zip_int64_t index = zip_dir_add(archive, folder.c_str(), ZIP_FL_ENC_UTF_8);
    if (index < 0 ||
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), kFixedTime, 0) != 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return fail("usage: zip_archive <output.zip> <file>...");
  std::string output = argv[1];
  int status = 0;
  zip_t* archive = zip_open(output.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &status);
  if (!archive) return fail("cannot create " + output);
  for (int i = 2; i < argc; ++i) {
    auto [name, file] = entryOf(argv[i]);
    if (!addFolders(archive, name)) {
      zip_discard(archive);
      return fail("cannot add the folders of " + name);
    }
    zip_source_t* source = zip_source_file(archive, file.c_str(), 0, -1);
    if (!source) {
      zip_discard(archive);
      return fail("cannot read " + file + ": " + zip_strerror(archive));
    }
    zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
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
