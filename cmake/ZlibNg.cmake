# zlib-ng, from the sources that scripts/bootstrap.sh fetched: a static library
# with its own zng_ names, so it never clashes with the system zlib that libcurl
# and libzip bring into the same process. Its SIMD code is compiled for every
# x86-64 level and chosen by CPU detection when the library starts.
set(ZLIB_NG_DIR "${CMAKE_SOURCE_DIR}/.deps/zlib-ng-2.3.3" CACHE PATH "zlib-ng sources")
if(NOT EXISTS "${ZLIB_NG_DIR}/zlib-ng.h.in")
  message(FATAL_ERROR "zlib-ng sources not found in ${ZLIB_NG_DIR}; run scripts/bootstrap.sh")
endif()

# A function, so that these settings reach zlib-ng's build and nothing else.
function(qv_add_zlib_ng)
  set(BUILD_SHARED_LIBS OFF)
  set(BUILD_TESTING OFF)
  set(ZLIB_COMPAT OFF)
  set(ZLIB_ALIASES OFF)
  set(WITH_GZFILEOP OFF)
  set(WITH_NATIVE_INSTRUCTIONS OFF)
  set(WITH_RUNTIME_CPU_DETECTION ON)
  set(SKIP_INSTALL_ALL ON)
  set(CMAKE_MESSAGE_LOG_LEVEL WARNING)
  add_subdirectory("${ZLIB_NG_DIR}" "${CMAKE_BINARY_DIR}/zlib-ng" EXCLUDE_FROM_ALL SYSTEM)
endfunction()
qv_add_zlib_ng()
