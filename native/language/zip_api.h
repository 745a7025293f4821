// The libzip functions that read the embedded archive of declaration files,
// loaded on first use: only the type checker needs them.
#pragma once

#include <zip.h>

#include "base/error.h"

namespace qv {

struct ZipApi {
  decltype(&zip_error_init) errorInit;
  decltype(&zip_error_fini) errorFini;
  decltype(&zip_error_strerror) errorText;
  decltype(&zip_source_buffer_create) sourceFromBuffer;
  decltype(&zip_source_free) sourceFree;
  decltype(&zip_open_from_source) openFromSource;
  decltype(&zip_discard) discard;
  decltype(&zip_strerror) archiveErrorText;
  decltype(&zip_name_locate) locate;
  decltype(&zip_stat_index) statIndex;
  decltype(&zip_fopen_index) openIndex;
  decltype(&zip_fread) read;
  decltype(&zip_file_strerror) fileErrorText;
  decltype(&zip_fclose) close;
};

Result<const ZipApi*> zipApi();

}  // namespace qv
