// The host side of the channel between a parent and a child it forked: one
// end of a socket pair, carrying messages as lines of JSON text. A thread of
// the channel's own reads it and hands complete lines to the script as steps
// of the session's event loop (each step waits until the engine took the
// last); writes go out at once when the socket takes them, the rest from a
// queue that the thread empties.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/file_descriptor.h"
#include "engine/activities_by_id.h"
#include "engine/session_record.h"
#include "engine/value.h"
#include "node/engine_step.h"
#include "node/natives.h"

namespace qv::node {

namespace {

// What the channel's thread tells the script, as onEvent(kind, ...).
enum ChannelEvent { kLines = 1, kDrained = 2, kEnded = 3, kCaughtUp = 4 };

constexpr size_t kReadSize = 65536;

// The lines of text (joined by line breaks) as an array of strings.
JSValue lineArray(JSContext* ctx, std::string_view text) {
  JSValue array = JS_NewArray(ctx);
  uint32_t index = 0;
  for (;;) {
    size_t end = std::min(text.find('\n'), text.size());
    JS_SetPropertyUint32(ctx, array, index++, JS_NewStringLen(ctx, text.data(), end));
    if (end == text.size()) return array;
    text.remove_prefix(end + 1);
  }
}

class Channel {
 public:
  Channel(SessionRecord& record, JsValue onEvent, int fd)
      : record_(record),
        onEvent_(std::move(onEvent)),
        socket_(fd),
        wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;
  ~Channel() { stop(); }

  void start() {
    thread_ = std::thread([this] { watch(); });
  }

  // Engine thread: sends bytes, writing what the socket takes now and
  // queueing the rest; the number of bytes left queued.
  size_t send(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    if (closing_) return 0;
    if (queue_.empty()) {
      ssize_t n = writeSome(bytes);
      if (n > 0) bytes.remove_prefix(static_cast<size_t>(n));
      if (n < 0) return 0;  // the other side is gone: the thread sees the end
    }
    if (!bytes.empty()) {
      queue_.append(bytes);
      signal();
    }
    return queue_.size();
  }

  // Engine thread: closes the channel once the queued bytes are written.
  void close() {
    std::lock_guard lock(mutex_);
    closing_ = true;
    signal();
  }

  // Engine thread: asks for everything readable now to be handed over, then
  // kCaughtUp (or the end, if it comes first).
  void catchUp() {
    std::lock_guard lock(mutex_);
    catchUp_ = true;
    signal();
  }

  // Engine thread: whether the channel keeps the loop alive: while it is
  // referenced, and while bytes wait to be written.
  bool busy() const {
    if (finished) return false;
    std::lock_guard lock(mutex_);
    return referenced || !queue_.empty();
  }

  bool referenced = false;  // the script decides (its listeners, ref and unref)
  bool finished = false;    // the last step ran: nothing more comes

  // Ends the thread and drops the callback.
  void stop() {
    if (thread_.joinable()) {
      {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        signal();
      }
      thread_.join();
    }
    onEvent_ = JsValue();
  }

 private:
  void signal() {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_.get(), &one, sizeof one);
  }

  // Under the lock: one write without waiting; the bytes written, 0 when the
  // socket is full, -1 when the other side is gone.
  ssize_t writeSome(std::string_view bytes) {
    for (;;) {
      ssize_t n = ::send(socket_.get(), bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n >= 0) return n;
      if (errno == EINTR) continue;
      return errno == EAGAIN ? 0 : -1;
    }
  }

  // Channel thread: hands a step to the engine and waits until it was taken;
  // false when the session ends first.
  bool deliver(std::function<void(JSContext*)> step) {
    return runOnEngine(record_, std::move(step));
  }

  // Engine thread: onEvent(kind, value); an exception goes to the program's
  // handlers or ends the session.
  void call(JSContext* ctx, int kind, JSValue value) {
    JsValue argument(ctx, value);
    JSValueConst args[] = {JS_NewInt32(ctx, kind), argument.get()};
    JsValue result(ctx, JS_Call(ctx, onEvent_.get(), JS_UNDEFINED, 2, args));
    if (result.isException()) record_.failUncaught(ctx);
  }

  // Channel thread: reads what came and hands over its complete lines; the
  // bytes read, 0 when none wait, -1 at the end of the channel (or of the session).
  ssize_t receive() {
    char buffer[kReadSize];
    ssize_t n = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return 0;
    if (n <= 0) return -1;
    // Only the new bytes are searched: a long line comes in many reads.
    const void* found = ::memrchr(buffer, '\n', static_cast<size_t>(n));
    if (!found) {
      partial_.append(buffer, static_cast<size_t>(n));
      return n;
    }
    size_t head = static_cast<size_t>(static_cast<const char*>(found) - buffer);
    std::string lines = std::move(partial_);
    lines.append(buffer, head);
    partial_.assign(buffer + head + 1, static_cast<size_t>(n) - head - 1);
    bool taken = deliver([this, lines = std::move(lines)](JSContext* ctx) {
      call(ctx, kLines, lineArray(ctx, lines));
    });
    return taken ? n : -1;
  }

  // Channel thread: hands over all that is readable now, then kCaughtUp;
  // false at the end.
  bool receiveAll() {
    ssize_t n;
    while ((n = receive()) > 0) {
    }
    return n == 0 && deliver([this](JSContext* ctx) { call(ctx, kCaughtUp, JS_UNDEFINED); });
  }

  // Channel thread: writes from the queue; whether it emptied now.
  bool flush() {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    ssize_t n = writeSome(queue_);
    if (n < 0) queue_.clear();  // the other side is gone: the reads see the end
    if (n > 0) queue_.erase(0, static_cast<size_t>(n));
    return queue_.empty();
  }

  void watch() {
    bool open = true;
    while (open) {
      bool writing, catchingUp;
      {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        if (closing_ && queue_.empty()) break;
        writing = !queue_.empty();
        catchingUp = std::exchange(catchUp_, false);
      }
      if (catchingUp && !receiveAll()) break;
      std::array<pollfd, 2> fds{};
      fds[0] = {wake_.get(), POLLIN, 0};
      fds[1] = {socket_.get(), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0};
      if (::poll(fds.data(), fds.size(), -1) < 0) continue;
      if (fds[0].revents) {
        uint64_t value;
        [[maybe_unused]] ssize_t n = ::read(wake_.get(), &value, sizeof value);
      }
      if ((fds[1].revents & POLLOUT) && flush())
        open = deliver([this](JSContext* ctx) { call(ctx, kDrained, JS_UNDEFINED); });
      if (open && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) open = receive() >= 0;
    }
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      ::shutdown(socket_.get(), SHUT_RDWR);
      queue_.clear();
    }
    // Dropped only once this step is over: the engine would otherwise wait
    // for this thread while the thread waits for the step.
    deliver([this](JSContext* ctx) {
      call(ctx, kEnded, JS_UNDEFINED);
      finished = true;
    });
  }

  SessionRecord& record_;
  JsValue onEvent_;
  FileDescriptor socket_;
  FileDescriptor wake_;
  std::string partial_;       // channel thread: the start of a line still coming
  mutable std::mutex mutex_;  // guards the fields below
  std::string queue_;
  bool closing_ = false;
  bool catchUp_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

// The session's channels: each keeps the loop alive while busy.
class Channels : public ActivitiesById<Channels, Channel> {};

// ipcOpen(fd, onEvent) → the id of a channel over the socket fd, which it
// owns from then on. onEvent(1, lines) brings complete lines (an array),
// onEvent(2) says the queued bytes were all written, onEvent(3) the end of
// the channel (its own close or the other side's), onEvent(4) that what was
// readable when ipcCatchUp was called has been handed over.
JSValue ipcOpen(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int32_t fd = -1;
  if (JS_ToInt32(ctx, &fd, argv[0])) return JS_EXCEPTION;
  if (!JS_IsFunction(ctx, argv[1])) return JS_ThrowTypeError(ctx, "onEvent is not a function");
  // A descriptor inherited from the parent is not passed on to our children.
  if (::fcntl(fd, F_SETFD, FD_CLOEXEC) < 0) return throwSystemError(ctx, errno, "fcntl");
  SessionRecord& record = SessionRecord::of(ctx);
  int64_t id = record.takeId();
  auto channel = std::make_unique<Channel>(record, JsValue(ctx, JS_DupValue(ctx, argv[1])), fd);
  channel->start();
  Channels::of(ctx).items.emplace(id, std::move(channel));
  return JS_NewInt64(ctx, id);
}

// ipcSend(id, text) → the number of bytes still queued (0 once the channel ended).
JSValue ipcSend(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  Channel* channel = Channels::of(ctx).find(ctx, argv[0]);
  size_t length = 0;
  const char* text = JS_ToCStringLen(ctx, &length, argv[1]);
  if (!text) return JS_EXCEPTION;
  size_t queued = channel ? channel->send({text, length}) : 0;
  JS_FreeCString(ctx, text);
  return JS_NewInt64(ctx, static_cast<int64_t>(queued));
}

// ipcClose(id): ends the channel once what is queued was written.
JSValue ipcClose(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  if (Channel* channel = Channels::of(ctx).find(ctx, argv[0])) channel->close();
  return JS_HasException(ctx) ? JS_EXCEPTION : JS_UNDEFINED;
}

// ipcCatchUp(id): hands over what is readable now, then onEvent(4).
JSValue ipcCatchUp(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  if (Channel* channel = Channels::of(ctx).find(ctx, argv[0])) channel->catchUp();
  return JS_HasException(ctx) ? JS_EXCEPTION : JS_UNDEFINED;
}

// ipcRef(id, referenced): whether the channel keeps the session alive.
JSValue ipcRef(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  if (Channel* channel = Channels::of(ctx).find(ctx, argv[0]))
    channel->referenced = JS_ToBool(ctx, argv[1]);
  return JS_HasException(ctx) ? JS_EXCEPTION : JS_UNDEFINED;
}

// ipcNatives() → the channel's host functions, bound only for a session
// that opens a channel.
JSValue ipcNatives(JSContext* ctx, JSValueConst, JSValueConst*) {
  JSValue natives = JS_NewObject(ctx);
  if (JS_IsException(natives)) return natives;
  bind(ctx, natives, "ipcOpen", 2, ipcOpen);
  bind(ctx, natives, "ipcSend", 2, ipcSend);
  bind(ctx, natives, "ipcClose", 1, ipcClose);
  bind(ctx, natives, "ipcRef", 2, ipcRef);
  bind(ctx, natives, "ipcCatchUp", 1, ipcCatchUp);
  return natives;
}

}  // namespace

void bindIpcChannel(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "ipcNatives", 0, ipcNatives);
}

}  // namespace qv::node
