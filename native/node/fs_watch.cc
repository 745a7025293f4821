// The host side of fs.watch: the session's one kernel watch, read by a thread
// of its own that hands each batch of events to the script as an event-loop
// step and reads the next only once the engine has taken it.
#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "base/file_descriptor.h"
#include "engine/activity.h"
#include "engine/session_record.h"
#include "engine/value.h"
#include "node/natives.h"
#include "platform/path_watch.h"

namespace qv::node {

namespace {

class FsWatches : public Activity {
 public:
  FsWatches(SessionRecord& record, std::unique_ptr<platform::PathWatch> watch, JsValue onEvents)
      : record_(record),
        watch_(std::move(watch)),
        onEvents_(std::move(onEvents)),
        stop_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
        thread_([this] { readLoop(); }) {}
  ~FsWatches() override { shutdown(); }

  bool busy() const override { return keptAlive > 0; }
  void shutdown() override {
    if (thread_.joinable()) {
      uint64_t one = 1;
      [[maybe_unused]] ssize_t n = ::write(stop_.get(), &one, sizeof one);
      thread_.join();
    }
    onEvents_ = JsValue();  // forgets the context as well: later calls touch nothing
  }

  platform::PathWatch& watch() { return *watch_; }
  int keptAlive = 0;  // the watchers that keep the loop alive, as the script counts them

 private:
  void readLoop() {
    for (;;) {
      pollfd fds[2] = {{stop_.get(), POLLIN, 0}, {watch_->descriptor(), POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[0].revents) return;
      std::vector<platform::PathWatch::Event> events = watch_->read();
      if (events.empty()) continue;
      std::promise<bool> taken;
      std::future<bool> result = taken.get_future();
      record_.events.offer([this, events = std::move(events)] { deliver(events); },
                           [&taken](bool ran) { taken.set_value(ran); });
      if (!result.get()) return;
    }
  }

  // Engine thread: onEvents([watch, rename, name, ...]).
  void deliver(const std::vector<platform::PathWatch::Event>& events) {
    JSContext* ctx = record_.ctx;
    JsValue list(ctx, JS_NewArray(ctx));
    uint32_t index = 0;
    for (const auto& event : events) {
      JS_SetPropertyUint32(ctx, list.get(), index++, JS_NewInt32(ctx, event.watch));
      JS_SetPropertyUint32(ctx, list.get(), index++, JS_NewBool(ctx, event.rename));
      JS_SetPropertyUint32(ctx, list.get(), index++,
                           JS_NewStringLen(ctx, event.name.data(), event.name.size()));
    }
    JSValueConst args[] = {list.get()};
    JsValue result(ctx, JS_Call(ctx, onEvents_.get(), JS_UNDEFINED, 1, args));
    if (result.isException()) record_.failUncaught(ctx);
  }

  SessionRecord& record_;
  std::unique_ptr<platform::PathWatch> watch_;
  JsValue onEvents_;
  FileDescriptor stop_;
  std::thread thread_;  // last: it starts once the fields above exist
};

// watchStart(onEvents) once, before any watchAdd: onEvents receives each batch
// of events as a flat array [watch, rename, name, ...].
JSValue watchStart(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  SessionRecord& record = SessionRecord::of(ctx);
  if (record.find<FsWatches>()) return JS_UNDEFINED;
  Result<std::unique_ptr<platform::PathWatch>> watch = platform::PathWatch::open();
  if (!watch) return throwSystemError(ctx, watch.error().sysErrno(), "watch");
  record.add(std::make_unique<FsWatches>(record, std::move(*watch),
                                         JsValue(ctx, JS_DupValue(ctx, argv[0]))));
  return JS_UNDEFINED;
}

FsWatches* watches(JSContext* ctx) {
  auto* found = SessionRecord::of(ctx).find<FsWatches>();
  if (!found) JS_ThrowTypeError(ctx, "watchStart comes first");
  return found;
}

// watchAdd(path) → the watch's number (the same for the same path), or
// Node's error ("ENOENT: no such file or directory, watch 'path'").
JSValue watchAdd(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  std::string path = toStdString(ctx, argv[0]);
  FsWatches* found = watches(ctx);
  if (!found || JS_HasException(ctx)) return JS_EXCEPTION;
  Result<int> watch = found->watch().add(path);
  if (!watch) return throwSystemError(ctx, watch.error().sysErrno(), "watch", &path);
  return JS_NewInt32(ctx, *watch);
}

// watchRemove(watch): no more events of it.
JSValue watchRemove(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int32_t watch = 0;
  FsWatches* found = watches(ctx);
  if (!found || JS_ToInt32(ctx, &watch, argv[0])) return JS_EXCEPTION;
  found->watch().remove(watch);
  return JS_UNDEFINED;
}

// watchKeepAlive(count): how many watchers keep the loop alive.
JSValue watchKeepAlive(JSContext* ctx, JSValueConst, JSValueConst* argv) {
  int32_t count = 0;
  FsWatches* found = watches(ctx);
  if (!found || JS_ToInt32(ctx, &count, argv[0])) return JS_EXCEPTION;
  found->keptAlive = count;
  return JS_UNDEFINED;
}

}  // namespace

void bindFsWatch(JSContext* ctx, JSValueConst natives) {
  bind(ctx, natives, "watchStart", 1, watchStart);
  bind(ctx, natives, "watchAdd", 1, watchAdd);
  bind(ctx, natives, "watchRemove", 1, watchRemove);
  bind(ctx, natives, "watchKeepAlive", 1, watchKeepAlive);
}

}  // namespace qv::node
