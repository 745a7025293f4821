/*
 * Runs the notification on real files in a scratch directory. Calls supplies the onSave callback:
 * the notification's thread appends to it under a mutex, and the test thread waits on the same
 * condition variable until enough calls have come. Holding a call open lets a test decide which
 * saves fall inside it.
 */
#include "platform/file_changes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "base/scratch_dir.h"

namespace qv::platform {
namespace {

using namespace std::chrono_literals;
using Saved = std::vector<std::string>;

// The calls of a notification, in order; a call can be held until released.
class Calls {
 public:
  // The callback keeps a pointer to this object, so a Calls is declared before its notification
  // and outlives the notification's thread.
  FileChangeNotification::Callback callback() {
    return [this](const Saved& saved) {
      std::unique_lock lock(mutex_);
      calls_.push_back(saved);
      changed_.notify_all();
      // Waiting releases mutex_, so first() can see this call and hold() can end it while the
      // notification's thread is kept in here.
      changed_.wait(lock, [&] { return !holding_; });
    };
  }

  // The first n calls, once they have come.
  std::vector<Saved> first(size_t n) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, 10s, [&] { return calls_.size() >= n; }))
        << "only " << calls_.size() << " of " << n << " calls";
    return calls_;
  }

  void hold(bool holding) {
    std::lock_guard lock(mutex_);
    holding_ = holding;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Saved> calls_;
  bool holding_ = false;
};

// The directory iterator has a descriptor of its own open while it counts, which adds the same to
// both counts compared.
size_t openDescriptors() {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                           std::filesystem::directory_iterator()));
}

TEST(FileChangeNotificationTest, WritesAndRenamesOverAWatchedFileAreSaves) {
  TestScratchDir dir;
  std::string app = dir.write("src/app.ts", "1");
  std::string other = dir.write("src/other.ts", "1");
  Calls calls;
  auto notification = FileChangeNotification::start(calls.callback());
  ASSERT_TRUE(notification.ok()) << notification.error().text();
  (*notification)->watchFiles({app});

  dir.write("src/other.ts", "2");  // not watched
  dir.write("src/app.ts", "2");
  EXPECT_EQ(calls.first(1).back(), Saved{app});

  // As editors save: a new file renamed over the old one, which stays followed.
  std::string temporary = dir.write("src/.app.ts.tmp", "3");
  // The rename arrives as IN_MOVED_TO with the name app.ts; the write of the temporary file names
  // one outside the watched set.
  ASSERT_EQ(std::rename(temporary.c_str(), app.c_str()), 0);
  EXPECT_EQ(calls.first(2).back(), Saved{app});
  dir.write("src/app.ts", "4");
  EXPECT_EQ(calls.first(3).back(), Saved{app});

  // A new set replaces the old one.
  (*notification)->watchFiles({other});
  dir.write("src/app.ts", "5");
  dir.write("src/other.ts", "5");
  EXPECT_EQ(calls.first(4).back(), Saved{other});
}

TEST(FileChangeNotificationTest, SavesMadeDuringACallComeTogetherInTheNext) {
  TestScratchDir dir;
  std::string a = dir.write("a.js", "1");
  std::string b = dir.write("lib/b.js", "1");
  std::string c = dir.write("lib/c.js", "1");
  Calls calls;
  auto notification = FileChangeNotification::start(calls.callback());
  ASSERT_TRUE(notification.ok()) << notification.error().text();
  (*notification)->watchFiles({a, b, c});

  calls.hold(true);
  dir.write("a.js", "2");
  // Once this returns, the thread is held inside the first call, so the three writes below pile up
  // in the kernel's queue.
  EXPECT_EQ(calls.first(1).back(), Saved{a});
  dir.write("lib/c.js", "2");
  dir.write("lib/b.js", "2");
  dir.write("lib/c.js", "3");
  calls.hold(false);
  // Three saves give two paths: they gather in a std::set, which merges the two of c.js and puts
  // b.js first although it was written later.
  EXPECT_EQ(calls.first(2).back(), (Saved{b, c}));
}

TEST(FileChangeNotificationTest, StopsWhileIdleAndLeavesNoDescriptor) {
  TestScratchDir dir;
  std::string app = dir.write("app.js", "1");
  size_t before = openDescriptors();
  {
    Calls calls;
    auto notification = FileChangeNotification::start(calls.callback());
    ASSERT_TRUE(notification.ok()) << notification.error().text();
    (*notification)->watchFiles({app, dir.path() + "/missing/gone.js"});
    (*notification)->stop();
    (*notification)->stop();
    dir.write("app.js", "2");  // after the end: reported to no one
  }
  // The end of the block destroyed the notification, which closes its inotify and eventfd
  // descriptors; stop() just ends the thread.
  EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
}  // namespace qv::platform
