#include "bundler/service.h"

#include <algorithm>
#include <vector>

#include "base/text.h"
#include "bundler/binary.h"
#include "bundler/crash_report.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/system.h"
#include "versions.h"

namespace qv::bundler {

namespace {

// A frame larger than this is not something the service sends: the stream is corrupt.
constexpr uint32_t kMaxFrame = 1u << 30;
// The least the reader asks for at once.
constexpr size_t kReadSize = 65536;

// With the collector off, the heap may grow to this share of physical memory
// before the collector runs after all, so a very large bundle stays bounded.
constexpr uint64_t kOneShotHeapShare = 4;
constexpr uint64_t kOneShotHeapFloor = uint64_t{1} << 30;

// The environment entries that select collector in the service process.
std::vector<std::string> collectorEnvironment(Collector collector) {
  if (collector == Collector::kOn) return {};
  uint64_t limit = std::max(platform::physicalMemory() / kOneShotHeapShare, kOneShotHeapFloor);
  return {"GOGC=off", "GOMEMLIMIT=" + std::to_string(limit)};
}

// The process's one service, or why it could not start, and the services
// ended early, which are joined at exit.
struct SharedService {
  std::mutex mutex;
  std::unique_ptr<Service> service;
  MaybeError startError;
  std::vector<std::unique_ptr<Service>> ended;
};

SharedService& sharedService() {
  static SharedService shared;
  return shared;
}

}  // namespace

Result<Service*> Service::shared() { return sharedWith(Collector::kOneShot); }

Result<Service*> Service::sharedForWatching() { return sharedWith(Collector::kOn); }

Result<Service*> Service::sharedWith(Collector collector) {
  SharedService& shared = sharedService();
  std::lock_guard lock(shared.mutex);
  if (shared.service) return shared.service.get();
  if (shared.startError) return *shared.startError;
  // A private copy is removed once the service runs from it.
  auto binary = EsbuildBinary::materialise();
  if (!binary) {
    shared.startError = binary.error();
    return *shared.startError;
  }
  auto started = start(binary->path(), collector);
  if (!started) {
    shared.startError = started.error();
    return *shared.startError;
  }
  shared.service = std::move(*started);
  return shared.service.get();
}

void Service::endShared() {
  SharedService& shared = sharedService();
  std::lock_guard lock(shared.mutex);
  if (!shared.service) return;
  shared.service->end();
  shared.ended.push_back(std::move(shared.service));
}

void Service::markStopping() {
  std::lock_guard lock(mutex_);
  stopping_ = true;
}

void Service::end() {
  markStopping();
  child_->kill();
}

Result<std::unique_ptr<Service>> Service::start(const std::string& path, Collector collector) {
  std::string versionFlag = "--service=" + std::string(kEsbuildVersion);
  auto child = platform::ChildProcess::start(
      path, {path, versionFlag, "--ping"},
      {.pipeStdin = true, .pipeStdout = true, .pipeStderr = true}, collectorEnvironment(collector));
  if (!child) return Error::wrap("start esbuild", child.error());
  return std::unique_ptr<Service>(new Service(std::move(*child), collector));
}

Service::Service(std::unique_ptr<platform::ChildProcess> child, Collector collector)
    : child_(std::move(child)), collector_(collector) {
  reader_ = std::thread([this] { readLoop(); });
}

Service::~Service() {
  // The service does not end on its own while a context is open; end it now.
  // Watch mode's, which lives as long as the command, is killed and reaped.
  // A one-shot command's is abandoned: the threads stop while it idles, and
  // it is killed after them (when child_ goes), with nothing waiting while
  // the system takes it down (a build's output is complete before its
  // response).
  markStopping();
  if (collector_ == Collector::kOneShot) {
    child_->abandon();
  } else {
    child_->kill();
  }
  reader_.join();
  changed_.notify_all();
  if (callbacks_.joinable()) callbacks_.join();
  stderrReader_.join();
}

Result<Value> Service::call(Value request, const std::function<void()>& meanwhile) {
  auto pending = std::make_shared<PendingCall>();
  uint32_t id = 0;
  {
    std::lock_guard lock(mutex_);
    if (failure_) return *failure_;
    id = nextId_++;
    pending_[id] = pending;
  }
  if (send({id, true, std::move(request)})) {
    // A service that takes no more requests is of no further use: end it,
    // and the reader fails this call with the reason the service gave.
    child_->kill();
  } else if (meanwhile) {
    meanwhile();
  }
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return pending->done; });
  if (pending->error) return *pending->error;
  if (const Value* error = pending->response.find("error"); error && error->isText()) {
    return Error(error->asString());
  }
  return std::move(pending->response);
}

int32_t Service::registerBuild(RequestHandler handler) {
  std::lock_guard lock(mutex_);
  int32_t key = nextKey_++;
  handlers_[key] = std::make_shared<RequestHandler>(std::move(handler));
  return key;
}

void Service::unregisterBuild(int32_t key) {
  std::lock_guard lock(mutex_);
  handlers_.erase(key);
}

MaybeError Service::send(const Packet& packet) {
  std::string bytes = encodePacket(packet);
  std::lock_guard lock(writeMutex_);
  return child_->writeStdin(bytes);
}

void Service::answer(uint32_t id, Value value) {
  // A failed write means the service is gone; the reader reports that.
  send({id, false, std::move(value)});
}

void Service::fail(Error error) {
  std::lock_guard lock(mutex_);
  if (!failure_) failure_ = std::move(error);
  for (auto& [id, pending] : pending_) {
    pending->done = true;
    pending->error = failure_;
  }
  pending_.clear();
  changed_.notify_all();
}

void Service::readLoop() {
  stderrReader_ = std::thread([this] { stderrLoop(); });
  std::string buffer;  // the bytes received are its first `filled`
  size_t filled = 0;
  for (;;) {
    // Room for the rest of the frame under way too, so that a large one (a
    // bundle with its metadata) arrives in as few reads as the pipe allows.
    size_t room = kReadSize;
    if (filled >= 4) {
      uint32_t length = readUint32(std::string_view(buffer).substr(0, 4));
      if (length <= kMaxFrame) room = std::max(room, 4 + size_t{length} - filled);
    }
    buffer.resize(filled + room);
    auto n = child_->readStdout(buffer.data() + filled, room);
    if (!n || *n == 0) break;
    filled += *n;
    size_t offset = 0;
    while (filled - offset >= 4) {
      uint32_t length = readUint32(std::string_view(buffer).substr(offset, 4));
      if (length > kMaxFrame) {
        fail(Error("esbuild service sent an invalid packet"));
        child_->kill();
        return;
      }
      if (filled - offset - 4 < length) break;
      if (!handleFrame(std::string_view(buffer).substr(offset + 4, length))) {
        child_->kill();
        return;
      }
      offset += 4 + length;
    }
    buffer.resize(filled);
    buffer.erase(0, offset);
    filled -= offset;
  }
  bool stopping = false;
  {
    std::lock_guard lock(mutex_);
    stopping = stopping_;
  }
  MaybeError exit = child_->wait();
  std::string crashReason;
  {
    // Standard error ends with the process; a crash report is complete then.
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stderrEnded_; });
    crashReason = crashReason_;
  }
  if (stopping) {
    fail(Error("esbuild service was stopped"));
  } else if (!crashReason.empty()) {
    fail(Error(describeCrash(crashReason, exit ? exit->text() : "")));
  } else {
    fail(Error("esbuild service stopped unexpectedly" + (exit ? ": " + exit->text() : "")));
  }
}

void Service::stderrLoop() {
  CrashReportFilter filter(
      [](std::string_view line) { platform::writeStandard(stderr, std::string(line) + "\n"); });
  char chunk[4096];
  for (;;) {
    auto n = child_->readStderr(chunk, sizeof chunk);
    if (!n || *n == 0) break;
    filter.feed(std::string_view(chunk, *n));
  }
  filter.finish();
  std::lock_guard lock(mutex_);
  stderrEnded_ = true;
  crashReason_ = filter.crashReason();
  changed_.notify_all();
}

bool Service::handleFrame(std::string_view frame) {
  // The service opens with its version, not with a packet.
  if (!sawVersion_) {
    sawVersion_ = true;
    if (frame == kEsbuildVersion) return true;
    fail(Error("esbuild service version mismatch: expected " + quote(kEsbuildVersion) + ", got " +
               quote(frame)));
    return false;
  }
  auto packet = decodePacket(frame);
  if (!packet || (packet->isRequest && !packet->value["command"].isText())) {
    fail(Error("esbuild service sent an invalid packet"));
    return false;
  }
  if (packet->isRequest) {
    const std::string& command = packet->value["command"].asString();
    if (command == "ping") {
      answer(packet->id, Value::object());
      return true;
    }
    // Every build waits for this answer before it reads a file: a hand-over
    // to the callback thread would only delay it.
    if (command == "on-start") {
      answerRequest(*packet);
      return true;
    }
    if (!callbacks_.joinable()) callbacks_ = std::thread([this] { callbackLoop(); });
    std::lock_guard lock(mutex_);
    incoming_.push_back(std::move(*packet));
    changed_.notify_all();
    return true;
  }
  std::lock_guard lock(mutex_);
  auto it = pending_.find(packet->id);
  if (it == pending_.end()) return true;  // a call that already failed
  it->second->done = true;
  it->second->response = std::move(packet->value);
  pending_.erase(it);
  changed_.notify_all();
  return true;
}

void Service::answerRequest(const Packet& request) {
  std::shared_ptr<RequestHandler> handler;
  {
    std::lock_guard lock(mutex_);
    if (auto it = handlers_.find(request.value["key"].asInt()); it != handlers_.end()) {
      handler = it->second;
    }
  }
  // A build that has gone away gets an empty answer, which means "no result".
  answer(request.id, handler ? (*handler)(request.value) : Value::object());
}

void Service::callbackLoop() {
  for (;;) {
    Packet request;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return !incoming_.empty() || stopping_; });
      if (incoming_.empty()) return;
      request = std::move(incoming_.front());
      incoming_.pop_front();
    }
    answerRequest(request);
  }
}

}  // namespace qv::bundler
