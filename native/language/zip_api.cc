/*
 * Fills a table of libzip function pointers from a shared library when it is first asked for.
 * zipApi builds one static holder from the library's name and fill, and later calls read that same
 * holder. Callers must check the Result before they use the table.
 */
#include "language/zip_api.h"

#include "platform/dynamic_library.h"

namespace qv {

namespace {

MaybeError fill(const DynamicLibrary& lib, ZipApi& api) {
  if (MaybeError err = lib.resolve("zip_error_init", api.errorInit)) return err;
  if (MaybeError err = lib.resolve("zip_error_fini", api.errorFini)) return err;
  if (MaybeError err = lib.resolve("zip_error_strerror", api.errorText)) return err;
  if (MaybeError err = lib.resolve("zip_source_buffer_create", api.sourceFromBuffer)) return err;
  if (MaybeError err = lib.resolve("zip_source_free", api.sourceFree)) return err;
  if (MaybeError err = lib.resolve("zip_open_from_source", api.openFromSource)) return err;
  if (MaybeError err = lib.resolve("zip_discard", api.discard)) return err;
  if (MaybeError err = lib.resolve("zip_strerror", api.archiveErrorText)) return err;
  if (MaybeError err = lib.resolve("zip_name_locate", api.locate)) return err;
  if (MaybeError err = lib.resolve("zip_stat_index", api.statIndex)) return err;
  if (MaybeError err = lib.resolve("zip_fopen_index", api.openIndex)) return err;
  if (MaybeError err = lib.resolve("zip_fread", api.read)) return err;
  if (MaybeError err = lib.resolve("zip_file_strerror", api.fileErrorText)) return err;
  // Reached only when the earlier lookups succeeded, so this last result stands for the whole
  // table.
  return lib.resolve("zip_fclose", api.close);
}

}  // namespace

Result<const ZipApi*> zipApi() {
  // Initialized once, even when several threads make the first call together.
  static const LoadedApi<ZipApi> loaded(QV_LIBZIP_SONAME, fill);
  return loaded.get();
}

}  // namespace qv
