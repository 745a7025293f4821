/*
 * Supplies errors that carry causes, text helpers for quoting, joining and trimming, and
 * whole-file reading and writing over POSIX calls. An error keeps its cause behind a shared
 * pointer, and sysErrno walks that chain, so a missing file is still recognised after wrapping.
 * The file functions hold their descriptor in an owner that closes it on early returns, and they
 * retry interrupted reads and writes. publishFile builds the new content under a temporary name
 * and renames it over the target.
 */
#include "base.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace qv {

Error Error::wrap(std::string_view context, Error cause) {
  // The text must be built first, because the next line moves cause away.
  std::string text = std::string(context) + ": " + cause.text_;
  return withCause(std::move(text), std::move(cause));
}

Error Error::withCause(std::string text, Error cause) {
  Error wrapped(std::move(text));
  wrapped.cause_ = std::make_shared<const Error>(std::move(cause));
  return wrapped;
}

// Carries over only the texts, one per line; the causes and error numbers of the parts are not
// linked to the result.
Error Error::join(const std::vector<Error>& errors) {
  std::string text;
  for (const Error& e : errors) {
    if (!text.empty()) text += '\n';
    text += e.text_;
  }
  return Error(std::move(text));
}

int Error::sysErrno() const {
  // The outermost non-zero number wins, and 0 means that no error in the chain has one.
  for (const Error* e = this; e; e = e->cause()) {
    if (e->errno_) return e->errno_;
  }
  return 0;
}

bool Error::isNotExist() const { return sysErrno() == ENOENT; }

namespace {

// Decodes one UTF-8 sequence at text[i]; returns the code point and its length,
// or length 0 for an invalid sequence.
std::pair<char32_t, size_t> decodeRune(std::string_view text, size_t i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  unsigned char b0 = byte(i);
  if (b0 < 0x80) return {b0, 1};
  // Lead bytes 0x80 to 0xC1 give length 0: they are continuation bytes or could only start an
  // overlong two-byte form.
  size_t len = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 ? 2 : 0;
  if (len == 0 || b0 > 0xF4 || i + len > text.size()) return {0, 0};
  // The shift keeps just the payload bits of the lead byte. For C3 A9 the length is 2 and the mask
  // 0x1F, giving 3; the loop then makes (3 << 6) | 0x29 = 0xE9.
  char32_t cp = b0 & (0x7F >> len);
  for (size_t k = 1; k < len; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return {0, 0};
    cp = (cp << 6) | (byte(i + k) & 0x3F);
  }
  // Indexed by length: the smallest code point that needs so many bytes. E0 80 80 decodes to 0,
  // below 0x800, and is refused as overlong.
  static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return {0, 0};
  return {cp, len};
}

// Characters Go treats as not printable beyond the ASCII controls: C1 controls,
// format characters, separators other than the plain space, and unassigned ends.
bool isPrintable(char32_t cp) {
  if (cp < 0x20 || cp == 0x7F) return false;
  if (cp >= 0x80 && cp <= 0xA0) return false;
  if (cp == 0xAD || cp == 0x061C || cp == 0x180E) return false;
  if (cp >= 0x2000 && cp <= 0x200F) return false;
  if (cp >= 0x2028 && cp <= 0x202F) return false;
  if (cp >= 0x205F && cp <= 0x206F) return false;
  if (cp == 0x3000 || cp == 0xFEFF) return false;
  if (cp >= 0xFFF9 && cp <= 0xFFFB) return false;
  // Matches the last two code points of every plane, such as U+FFFE and U+1FFFF.
  if ((cp & 0xFFFE) == 0xFFFE) return false;
  if (cp >= 0xE000 && cp <= 0xF8FF) return false;
  if (cp >= 0xF0000) return false;
  return true;
}

void appendHex(std::string& out, unsigned long value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Works from the highest digit down and keeps leading zeros, so 7 with two digits gives "07".
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

}  // namespace

std::string quote(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    auto [cp, len] = decodeRune(text, i);
    if (len == 0) {
      // An invalid byte is escaped alone and decoding resumes at the very next byte, so valid text
      // after it is kept.
      out += "\\x";
      appendHex(out, static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    switch (cp) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (isPrintable(cp)) {
          out.append(text.substr(i, len));
        } else if (cp < 0x80) {
          out += "\\x";
          appendHex(out, cp, 2);
        } else if (cp < 0x10000) {
          out += "\\u";
          appendHex(out, cp, 4);
        } else {
          out += "\\U";
          appendHex(out, cp, 8);
        }
    }
    i += len;
  }
  out += '"';
  return out;
}

std::string joinText(const std::vector<std::string>& items, std::string_view separator) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += separator;
    out += items[i];
  }
  return out;
}

std::string_view trimSpace(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\v\f";
  size_t begin = text.find_first_not_of(kSpace);
  // Text of nothing but white space gives an empty view. Any other result points into the caller's
  // text and must not outlive it.
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(kSpace);
  return text.substr(begin, end - begin + 1);
}

Error systemError(std::string_view op, std::string_view path, int sys_errno) {
  std::string text(op);
  if (!path.empty()) {
    text += ' ';
    text += path;
  }
  text += ": ";
  text += std::strerror(sys_errno);
  return Error(std::move(text), sys_errno);
}

namespace {

// Owns a file descriptor.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the error, which a write path must not ignore.
  int close() {
    int rc = ::close(fd_);
    // Cleared even when close fails, so the destructor cannot close a number that may by then
    // belong to another file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

MaybeError writeAll(int fd, std::string_view data, const std::string& path) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("write", path, errno);
    }
    // write may take fewer bytes than offered; the loop goes on with the rest.
    data.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

}  // namespace

Result<std::string> readFile(const std::string& path) {
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return systemError("open", path, errno);
  std::string data;
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return systemError("read", path, errno);
    }
    if (n == 0) break;
    data.append(buffer, static_cast<size_t>(n));
  }
  return data;
}

MaybeError writeFile(const std::string& path, std::string_view data, unsigned mode) {
  // An existing file is emptied at once and keeps its permissions; mode applies only to a new
  // file, less the umask.
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode));
  if (fd.get() < 0) return systemError("open", path, errno);
  if (auto err = writeAll(fd.get(), data, path)) return err;
  if (fd.close() != 0) return systemError("close", path, errno);
  return std::nullopt;
}

MaybeError publishFile(const std::string& target, std::string_view data, std::string_view prefix,
                       unsigned mode) {
  size_t slash = target.rfind('/');
  // "a/b" gives "a", "/b" gives "/" and "b" gives ".". The temporary file must share the target's
  // directory, since rename cannot cross file systems.
  std::string dir = slash == std::string::npos ? "." : target.substr(0, slash == 0 ? 1 : slash);
  std::random_device random;
  std::string temp;
  int raw = -1;
  // O_EXCL refuses a name that is already taken, and only that failure leads to another random
  // name, up to 100 tries.
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = dir + "/" + std::string(prefix) + std::to_string(random());
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (raw < 0 && errno != EEXIST) return systemError("open", temp, errno);
  }
  if (raw < 0) return systemError("open", temp, EEXIST);
  FileDescriptor fd(raw);
  MaybeError err = writeAll(fd.get(), data, temp);
  // The umask may have cleared bits when the file was created; fchmod sets the exact mode.
  if (!err && ::fchmod(fd.get(), mode) != 0) err = systemError("chmod", temp, errno);
  // Closes in either case, but an earlier error takes precedence.
  if (fd.close() != 0 && !err) err = systemError("close", temp, errno);
  // rename replaces the target in one step, so readers see the old content or the new, not a
  // mixture.
  if (!err && ::rename(temp.c_str(), target.c_str()) != 0) {
    err = Error("rename " + temp + " " + target + ": " + std::strerror(errno), errno);
  }
  if (err) ::unlink(temp.c_str());
  return err;
}

}  // namespace qv
