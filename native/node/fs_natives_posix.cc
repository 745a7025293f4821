// The host side of the fs built-in: the file system calls that Node's fs
// makes, each failing with Node's error object (code, errno, syscall, path).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/file_descriptor.h"
#include "engine/value.h"
#include "node/natives.h"

namespace qv::node {

namespace {

// Turns a script value into a path. toStdString gives no failure sign that is used here, so
// failure is read from the context: an exception pending afterwards means false, and the callers
// return JS_EXCEPTION to pass it on. It must therefore be called with no exception already
// pending.
bool toPath(JSContext* ctx, JSValueConst value, std::string& path) {
  path = toStdString(ctx, value);
  return !JS_HasException(ctx);
}

// False leaves the conversion's exception pending, so a caller only has to return JS_EXCEPTION.
bool toInt(JSContext* ctx, JSValueConst value, int64_t& number) {
  return JS_ToInt64(ctx, &number, value) == 0;
}

// Reads the whole of an open file. A regular file is read up to the size it
// has when opened, without a last read to find its end (as Node reads it);
// others (pipes, files of /proc that tell no size) to their end.
bool readAll(int fd, std::string& out) {
  struct stat info {};
  size_t chunk = 64 * 1024;
  size_t known = 0;
  // known stays 0 when fstat fails, for anything but a regular file, and for a regular file of
  // size 0. Those are read until read returns 0.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    known = static_cast<size_t>(info.st_size);
    out.reserve(known);
  }
  for (;;) {
    // This is the early end that saves the last read. With a 10-byte file, one read brings 10
    // bytes, then 10 >= 10 ends the loop. A file that shrank meanwhile never gets here and ends at
    // got == 0 with what was there.
    if (known > 0 && out.size() >= known) return true;
    size_t used = out.size();
    // Fills the space already reserved before growing. For a regular file that is the reserve made
    // above, for others a new chunk is added once the string is full.
    size_t want = out.capacity() > used ? out.capacity() - used : chunk;
    out.resize(used + want);
    ssize_t got = ::read(fd, out.data() + used, want);
    // A signal came before any byte did. The string goes back to its old length so that the next
    // round reads into the same place.
    if (got < 0 && errno == EINTR) {
      out.resize(used);
      continue;
    }
    if (got <= 0) {
      // Cuts off the unused tail. Shrinking allocates nothing, so errno from a failed read is
      // still there for the caller to report.
      out.resize(used);
      return got == 0;
    }
    out.resize(used + static_cast<size_t>(got));
  }
}

// readFile(path, asText) → the file's bytes (a Uint8Array) or, with asText,
// its UTF-8 text; null for a path with a NUL byte, which names no file.
JSValue readFile(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  // c_str() ends at the first NUL, so without this test "a", NUL, "b" would open the file "a".
  if (path.find('\0') != std::string::npos) return JS_NULL;
  int asText = JS_ToBool(ctx, argv[1]);
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return throwSystemError(ctx, errno, "open", &path);
  std::string data;
  // On Linux a directory can be opened for reading and only the read fails, with EISDIR. That is
  // why this error names "read" and carries no path.
  if (!readAll(fd.get(), data)) return throwSystemError(ctx, errno, "read");
  if (asText) return JS_NewStringLen(ctx, data.data(), data.size());
  return newUint8Array(ctx, data);
}

// writeFile(path, bytes, flags, mode)
JSValue writeFile(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  auto bytes = viewBytes(ctx, argv[1]);
  int64_t flags = 0, mode = 0;
  if (!bytes || !toInt(ctx, argv[2], flags) || !toInt(ctx, argv[3], mode)) return JS_EXCEPTION;
  // flags are the bits of open(2) as the script passes them, so they decide whether the file is
  // created, truncated or appended to. mode counts only when the file is created, and the umask is
  // taken off it. O_CLOEXEC is always added so that a program started by exec does not inherit the
  // descriptor.
  FileDescriptor fd(
      ::open(path.c_str(), static_cast<int>(flags) | O_CLOEXEC, static_cast<mode_t>(mode)));
  if (fd.get() < 0) return throwSystemError(ctx, errno, "open", &path);
  size_t written = 0;
  // write may take fewer bytes than asked. Of 100 bytes it may take 60, and the next round then
  // sends 40 from offset 60. Empty bytes skip the loop, but the open above has already created or
  // truncated the file as flags say.
  while (written < bytes->size()) {
    ssize_t n = ::write(fd.get(), bytes->data() + written, bytes->size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return throwSystemError(ctx, errno, "write");
    written += static_cast<size_t>(n);
  }
  return JS_UNDEFINED;
}

// Hands the bare descriptor number to the script. No FileDescriptor owns it here, so it stays open
// until the script passes it to close. Inside this namespace the system calls need their leading
// ::, since these functions have the same names.
JSValue open(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  int64_t flags = 0, mode = 0;
  if (!toPath(ctx, argv[0], path) || !toInt(ctx, argv[1], flags) || !toInt(ctx, argv[2], mode))
    return JS_EXCEPTION;
  int fd = ::open(path.c_str(), static_cast<int>(flags) | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return throwSystemError(ctx, errno, "open", &path);
  return JS_NewInt32(ctx, fd);
}

// Not repeated after EINTR, unlike reads and writes: Linux has freed the number by then, and a
// second call could close a descriptor that another thread has just opened.
JSValue close(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t fd = 0;
  if (!toInt(ctx, argv[0], fd)) return JS_EXCEPTION;
  if (::close(static_cast<int>(fd)) != 0) return throwSystemError(ctx, errno, "close");
  return JS_UNDEFINED;
}

// read(fd, view, offset, length, position) and write(...) → bytes moved;
// position -1 uses and moves the file's own position.
JSValue transfer(JSContext* ctx, JSValueConst* argv, bool writing) {
  int64_t fd = 0, offset = 0, length = 0, position = 0;
  auto bytes = viewBytes(ctx, argv[1]);
  if (!bytes || !toInt(ctx, argv[0], fd) || !toInt(ctx, argv[2], offset) ||
      !toInt(ctx, argv[3], length) || !toInt(ctx, argv[4], position))
    return JS_EXCEPTION;
  if (offset < 0 || length < 0 || static_cast<uint64_t>(offset + length) > bytes->size())
    return JS_ThrowRangeError(ctx, "offset or length out of range");
  // The system call works directly on the memory of the script's view, with no buffer between.
  uint8_t* data = bytes->data() + offset;
  ssize_t n;
  // Only an interrupted call is repeated. A short count is returned as it is, so the script must
  // call again for the rest, and a read that returns 0 is at the end of the file. pread and pwrite
  // leave the file's own position where it was.
  do {
    int f = static_cast<int>(fd);
    size_t size = static_cast<size_t>(length);
    if (writing)
      n = position < 0 ? ::write(f, data, size) : ::pwrite(f, data, size, position);
    else
      n = position < 0 ? ::read(f, data, size) : ::pread(f, data, size, position);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return throwSystemError(ctx, errno, writing ? "write" : "read");
  return JS_NewInt64(ctx, n);
}

JSValue read(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return transfer(ctx, argv, false);
}
JSValue write(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return transfer(ctx, argv, true);
}

// The fields of a status in the order the fs script reads them.
JSValue statusArray(JSContext* ctx, const struct stat& info) {
  // Milliseconds with their fraction: 2 s and 500000000 ns give 2000 + 500 = 2500.
  auto millis = [](const timespec& t) { return t.tv_sec * 1e3 + t.tv_nsec / 1e6; };
  // The script knows these fields by index alone, so a new one may only go at the end unless the
  // script changes too. The change time fills both of the last two places.
  double fields[] = {static_cast<double>(info.st_dev),
                     static_cast<double>(info.st_mode),
                     static_cast<double>(info.st_nlink),
                     static_cast<double>(info.st_uid),
                     static_cast<double>(info.st_gid),
                     static_cast<double>(info.st_rdev),
                     static_cast<double>(info.st_blksize),
                     static_cast<double>(info.st_ino),
                     static_cast<double>(info.st_size),
                     static_cast<double>(info.st_blocks),
                     millis(info.st_atim),
                     millis(info.st_mtim),
                     millis(info.st_ctim),
                     millis(info.st_ctim)};
  JSValue result = JS_NewArray(ctx);
  for (uint32_t i = 0; i < std::size(fields); ++i)
    JS_SetPropertyUint32(ctx, result, i, JS_NewFloat64(ctx, fields[i]));
  return result;
}

// stat(path, follow, throwIfMissing) → the status fields, or undefined for a
// missing file when throwIfMissing is false.
JSValue stat(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  bool follow = JS_ToBool(ctx, argv[1]);
  // The word struct is needed, as the function named stat hides the type of that name.
  struct stat info {};
  if ((follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info)) != 0) {
    // ENOTDIR counts as missing too: "a/b" cannot exist when "a" is a plain file. Other errors,
    // such as a directory that may not be searched, throw whatever throwIfMissing says.
    if (!JS_ToBool(ctx, argv[2]) && (errno == ENOENT || errno == ENOTDIR)) return JS_UNDEFINED;
    return throwSystemError(ctx, errno, follow ? "stat" : "lstat", &path);
  }
  return statusArray(ctx, info);
}

// Works on a descriptor, so its error has no path to report.
JSValue fstat(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t fd = 0;
  if (!toInt(ctx, argv[0], fd)) return JS_EXCEPTION;
  struct stat info {};
  if (::fstat(static_cast<int>(fd), &info) != 0) return throwSystemError(ctx, errno, "fstat");
  return statusArray(ctx, info);
}

// exists(path) → whether the path names anything (following links)
JSValue exists(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  // Any failure gives false and none throws. A link whose target is gone is false as well, since
  // access follows it.
  return JS_NewBool(ctx, ::access(path.c_str(), F_OK) == 0);
}

// The kinds of directory entries, as the fs script numbers them.
int entryKind(unsigned char type) {
  switch (type) {
    case DT_REG:
      return 1;
    case DT_DIR:
      return 2;
    case DT_LNK:
      return 3;
    case DT_FIFO:
      return 4;
    case DT_SOCK:
      return 5;
    case DT_CHR:
      return 6;
    case DT_BLK:
      return 7;
    // DT_UNKNOWN ends here, which some file systems report for their entries. The 0 makes readdir
    // ask for the entry's status instead.
    default:
      return 0;
  }
}

// Must give the same numbers as entryKind, because readdir puts results of both into one array.
int kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return 1;
  if (S_ISDIR(mode)) return 2;
  if (S_ISLNK(mode)) return 3;
  if (S_ISFIFO(mode)) return 4;
  if (S_ISSOCK(mode)) return 5;
  if (S_ISCHR(mode)) return 6;
  if (S_ISBLK(mode)) return 7;
  return 0;
}

// readdir(path) → [names, kinds], in the order of the directory
JSValue readdir(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(path.c_str()), ::closedir);
  // The call is opendir, but the error says "scandir", the name Node's errors use.
  if (!dir) return throwSystemError(ctx, errno, "scandir", &path);
  JsValue names(ctx, JS_NewArray(ctx));
  JsValue kinds(ctx, JS_NewArray(ctx));
  uint32_t count = 0;
  while (struct dirent* entry = ::readdir(dir.get())) {
    std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    int kind = entryKind(entry->d_type);
    // The name is looked up relative to the open directory, so no path has to be joined.
    // AT_SYMLINK_NOFOLLOW keeps a link a link (3), just as DT_LNK would. If the entry vanished
    // meanwhile, its kind stays 0 and its name is still listed.
    if (kind == 0) {
      struct stat info {};
      if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        kind = kindOfMode(info.st_mode);
    }
    JS_SetPropertyUint32(ctx, names.get(), count, JS_NewStringLen(ctx, name.data(), name.size()));
    JS_SetPropertyUint32(ctx, kinds.get(), count, JS_NewInt32(ctx, kind));
    // One counter serves both arrays, so names[i] and kinds[i] describe the same entry. Skipped
    // entries do not advance it and leave no holes.
    ++count;
  }
  JSValue result = JS_NewArray(ctx);
  // JS_SetPropertyUint32 takes over the reference it is given. release() gives it up here,
  // otherwise the holder would free the array a second time.
  JS_SetPropertyUint32(ctx, result, 0, names.release());
  JS_SetPropertyUint32(ctx, result, 1, kinds.release());
  return result;
}

// Creates one level only: a missing parent gives ENOENT and an existing path EEXIST, both thrown.
// The umask is taken off mode.
JSValue mkdir(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  int64_t mode = 0;
  if (!toPath(ctx, argv[0], path) || !toInt(ctx, argv[1], mode)) return JS_EXCEPTION;
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) != 0)
    return throwSystemError(ctx, errno, "mkdir", &path);
  return JS_UNDEFINED;
}

// The calls of one path that return nothing.
template <int (*call)(const char*)>
JSValue pathCall(JSContext* ctx, JSValueConst* argv, const char* syscall) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  // The system call is a template argument, while syscall is only its name for the error. The two
  // must be kept in step by hand.
  if (call(path.c_str()) != 0) return throwSystemError(ctx, errno, syscall, &path);
  return JS_UNDEFINED;
}

JSValue rmdir(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return pathCall<::rmdir>(ctx, argv, "rmdir");
}
// Removes the name itself: for a symbolic link the link goes and its target stays.
JSValue unlink(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return pathCall<::unlink>(ctx, argv, "unlink");
}

// The calls of two paths that return nothing.
template <int (*call)(const char*, const char*)>
JSValue twoPathCall(JSContext* ctx, JSValueConst* argv, const char* syscall) {
  std::string from, to;
  if (!toPath(ctx, argv[0], from) || !toPath(ctx, argv[1], to)) return JS_EXCEPTION;
  // The error carries both paths, as either of them may be the cause.
  if (call(from.c_str(), to.c_str()) != 0) return throwSystemError(ctx, errno, syscall, &from, &to);
  return JS_UNDEFINED;
}

// An existing target is replaced in one step, so others see either the old file or the new one.
JSValue rename(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return twoPathCall<::rename>(ctx, argv, "rename");
}
// The first argument is the text stored in the link. It is not looked up, so it may name nothing.
JSValue symlink(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return twoPathCall<::symlink>(ctx, argv, "symlink");
}
JSValue link(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  return twoPathCall<::link>(ctx, argv, "link");
}

// copyFile(from, to, exclusive): the bytes and the mode of from.
JSValue copyFile(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string from, to;
  if (!toPath(ctx, argv[0], from) || !toPath(ctx, argv[1], to)) return JS_EXCEPTION;
  bool exclusive = JS_ToBool(ctx, argv[2]);
  FileDescriptor in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  // One test serves both calls: when open fails, fstat is not reached, so errno belongs to
  // whichever call failed.
  if (in.get() < 0 || ::fstat(in.get(), &info) != 0)
    return throwSystemError(ctx, errno, "copyfile", &from, &to);
  // Opening a directory for reading succeeds, so it is turned away here, before the next open
  // could create or empty the target.
  if (S_ISDIR(info.st_mode)) return throwSystemError(ctx, EISDIR, "copyfile", &from, &to);
  // With exclusive, O_EXCL makes an existing target fail with EEXIST. Without it, O_TRUNC empties
  // the target first, so no old tail remains behind a shorter copy.
  int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | (exclusive ? O_EXCL : 0);
  // The mask drops the file type and keeps the permission bits: 0100644 becomes 0644. The umask
  // may still cut these for a new file, and open ignores them for an existing one, so fchmod sets
  // them again after the copy.
  FileDescriptor out(::open(to.c_str(), flags, info.st_mode & 07777));
  if (out.get() < 0) return throwSystemError(ctx, errno, "copyfile", &from, &to);
  char buffer[64 * 1024];
  for (;;) {
    ssize_t got = ::read(in.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return throwSystemError(ctx, errno, "copyfile", &from, &to);
    if (got == 0) break;
    // Repeats until the whole block is out: if 40000 of 65536 bytes are taken, the next write
    // sends 25536 from buffer + 40000.
    for (ssize_t done = 0; done < got;) {
      ssize_t n = ::write(out.get(), buffer + done, static_cast<size_t>(got - done));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return throwSystemError(ctx, errno, "copyfile", &from, &to);
      done += n;
    }
  }
  ::fchmod(out.get(), info.st_mode & 07777);
  return JS_UNDEFINED;
}

JSValue realpath(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  // With a null second argument realpath allocates the result itself, so it must be released with
  // free, not delete.
  std::unique_ptr<char, void (*)(void*)> resolved(::realpath(path.c_str(), nullptr), std::free);
  if (!resolved) return throwSystemError(ctx, errno, "realpath", &path);
  return JS_NewString(ctx, resolved.get());
}

JSValue readlink(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  if (!toPath(ctx, argv[0], path)) return JS_EXCEPTION;
  std::string target(PATH_MAX, '\0');
  ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
  if (n < 0) return throwSystemError(ctx, errno, "readlink", &path);
  // readlink writes no closing NUL, so its return value is the only mark of where the target ends.
  // The text is returned as stored, not resolved.
  return JS_NewStringLen(ctx, target.data(), static_cast<size_t>(n));
}

// Unlike exists, this throws the reason for a refusal and returns nothing on success. mode is the
// bit mask of access(2), where 0 (F_OK) asks only whether the file exists.
JSValue access(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  int64_t mode = 0;
  if (!toPath(ctx, argv[0], path) || !toInt(ctx, argv[1], mode)) return JS_EXCEPTION;
  if (::access(path.c_str(), static_cast<int>(mode)) != 0)
    return throwSystemError(ctx, errno, "access", &path);
  return JS_UNDEFINED;
}

// Follows a symbolic link to its target, and the umask plays no part here.
JSValue chmod(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  int64_t mode = 0;
  if (!toPath(ctx, argv[0], path) || !toInt(ctx, argv[1], mode)) return JS_EXCEPTION;
  if (::chmod(path.c_str(), static_cast<mode_t>(mode)) != 0)
    return throwSystemError(ctx, errno, "chmod", &path);
  return JS_UNDEFINED;
}

// utimes(path, atime, mtime): times in seconds
JSValue utimes(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  double atime = 0, mtime = 0;
  // JS_ToFloat64 returns nonzero on failure, with the exception pending.
  if (!toPath(ctx, argv[0], path) || JS_ToFloat64(ctx, &atime, argv[1]) ||
      JS_ToFloat64(ctx, &mtime, argv[2]))
    return JS_EXCEPTION;
  // Splits seconds into whole seconds and nanoseconds: 1.5 gives tv_sec 1 and tv_nsec 500000000.
  auto spec = [](double seconds) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(seconds);
    t.tv_nsec = static_cast<long>((seconds - static_cast<double>(t.tv_sec)) * 1e9);
    return t;
  };
  timespec times[] = {spec(atime), spec(mtime)};
  // AT_FDCWD resolves a relative path from the working directory, and flags 0 follow a symbolic
  // link. Both times are set in the one call.
  if (::utimensat(AT_FDCWD, path.c_str(), times, 0) != 0)
    return throwSystemError(ctx, errno, "utime", &path);
  return JS_UNDEFINED;
}

JSValue truncate(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path;
  int64_t length = 0;
  if (!toPath(ctx, argv[0], path) || !toInt(ctx, argv[1], length)) return JS_EXCEPTION;
  // The error names "open" rather than "truncate": Node's own truncate opens the file first, so
  // its failures on a path carry that name. A length beyond the present size extends the file with
  // zero bytes.
  if (::truncate(path.c_str(), length) != 0) return throwSystemError(ctx, errno, "open", &path);
  return JS_UNDEFINED;
}

// The descriptor must be open for writing. The file's own position does not move, even when the
// file becomes shorter than it.
JSValue ftruncate(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t fd = 0, length = 0;
  if (!toInt(ctx, argv[0], fd) || !toInt(ctx, argv[1], length)) return JS_EXCEPTION;
  if (::ftruncate(static_cast<int>(fd), length) != 0)
    return throwSystemError(ctx, errno, "ftruncate");
  return JS_UNDEFINED;
}

JSValue fsync(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int64_t fd = 0;
  if (!toInt(ctx, argv[0], fd)) return JS_EXCEPTION;
  if (::fsync(static_cast<int>(fd)) != 0) return throwSystemError(ctx, errno, "fsync");
  return JS_UNDEFINED;
}

// mkdtemp(prefix) → the new directory, prefix and six random characters
JSValue mkdtemp(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string prefix;
  if (!toPath(ctx, argv[0], prefix)) return JS_EXCEPTION;
  // mkdtemp replaces the six X in place, so it needs a writable string of its own, which then
  // holds the name of the new directory. Nothing is put between prefix and X: "/tmp/a-" gives
  // "/tmp/a-" and six characters.
  std::string pattern = prefix + "XXXXXX";
  if (!::mkdtemp(pattern.data())) return throwSystemError(ctx, errno, "mkdtemp", &pattern);
  return JS_NewStringLen(ctx, pattern.data(), pattern.size());
}

}  // namespace

// The functions are given no argument count and index argv directly, so each number must cover the
// highest index its function reads: 5 for read and write, because transfer reads argv[4]. The
// names are the ones under which the script finds them on natives.
void bindFs(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "readFile", 2, readFile);
  bind(ctx, natives, "writeFile", 4, writeFile);
  bind(ctx, natives, "open", 3, open);
  bind(ctx, natives, "close", 1, close);
  bind(ctx, natives, "read", 5, read);
  bind(ctx, natives, "write", 5, write);
  bind(ctx, natives, "stat", 3, stat);
  bind(ctx, natives, "fstat", 1, fstat);
  bind(ctx, natives, "exists", 1, exists);
  bind(ctx, natives, "readdir", 1, readdir);
  bind(ctx, natives, "mkdir", 2, mkdir);
  bind(ctx, natives, "rmdir", 1, rmdir);
  bind(ctx, natives, "unlink", 1, unlink);
  bind(ctx, natives, "rename", 2, rename);
  bind(ctx, natives, "symlink", 2, symlink);
  bind(ctx, natives, "link", 2, link);
  bind(ctx, natives, "copyFile", 3, copyFile);
  bind(ctx, natives, "realpath", 1, realpath);
  bind(ctx, natives, "readlink", 1, readlink);
  bind(ctx, natives, "access", 2, access);
  bind(ctx, natives, "chmod", 2, chmod);
  bind(ctx, natives, "utimes", 3, utimes);
  bind(ctx, natives, "truncate", 2, truncate);
  bind(ctx, natives, "ftruncate", 2, ftruncate);
  bind(ctx, natives, "fsync", 1, fsync);
  bind(ctx, natives, "mkdtemp", 1, mkdtemp);
}

}  // namespace qv::node
