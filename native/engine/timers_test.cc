/*
 * Drives loopStep against a real engine runtime, with scripts setting timers and promises and the
 * tests checking the returned step code, the order of effects and the exception left behind. Each
 * test gets a new runtime, so ids, queues and recorded rejections do not carry over. Results come
 * back through script globals read as text.
 */
#include "engine/timers.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/event_loop.h"
#include "engine/rejections.h"
#include "engine/value.h"

namespace qv {
namespace {

// A runtime and context with the session's timers and rejection record.
class LoopStepTest : public ::testing::Test {
 protected:
  // The rejection tracker is set on the runtime before a context exists, so it is in place for the
  // first promise a script rejects.
  LoopStepTest() : rt_(JS_NewRuntime()) {
    rejections_.track(rt_);
    ctx_ = JS_NewContext(rt_);
    timers_.install(ctx_);
  }
  // Timers and rejections let go of their engine values while the runtime still exists. The
  // destructor of timers_ calls clear() again after this body, when the queue is empty and the
  // freed runtime is not used.
  ~LoopStepTest() override {
    timers_.clear();
    rejections_.clear();
    JS_FreeContext(ctx_);
    JS_FreeRuntime(rt_);
  }

  void eval(const std::string& code) {
    JsValue result(ctx_, JS_Eval(ctx_, code.c_str(), code.size(), "<test>", JS_EVAL_TYPE_GLOBAL));
    ASSERT_FALSE(result.isException()) << jsError(ctx_).text();
  }

  std::string global(const char* name) {
    JsValue object(ctx_, JS_GetGlobalObject(ctx_));
    JsValue value(ctx_, JS_GetPropertyStr(ctx_, object.get(), name));
    return toStdString(ctx_, value.get());
  }

  JSRuntime* rt_;
  JSContext* ctx_;
  Timers timers_;
  RejectionRecord rejections_;
};

TEST_F(LoopStepTest, IdleWithoutJobsOrTimers) { EXPECT_EQ(loopStep(ctx_, timers_), Timers::kIdle); }

// The second callback is queued only once the first has run, so "ab" after one step shows that
// jobs added by jobs run in that step too.
TEST_F(LoopStepTest, RunsEveryJobBeforeReportingIdle) {
  eval(
      "globalThis.log = ''; Promise.resolve().then(() => { log += 'a'; })"
      ".then(() => { log += 'b'; });");
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kIdle);
  EXPECT_EQ(global("log"), "ab");
}

TEST_F(LoopStepTest, AnUnreferencedTimerKeepsItsPlaceButNotTheSession) {
  eval("globalThis.weak = setTimeout(() => {}, 60000);");
  EXPECT_TRUE(timers_.referenced());
  timers_.unref(std::stoi(global("weak")));
  EXPECT_FALSE(timers_.referenced());
  EXPECT_GT(loopStep(ctx_, timers_), 0);  // still due later
  // Two timers are now queued and one is unreferenced, so 2 > 1 makes the session busy again.
  eval("globalThis.strong = setTimeout(() => {}, 60000);");
  EXPECT_TRUE(timers_.referenced());
  // Clearing weak must also drop its unreferenced mark; a stale one would cancel out the next
  // timer set in the count.
  eval("clearTimeout(strong); clearTimeout(weak);");
  EXPECT_FALSE(timers_.referenced());
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kIdle);
}

TEST_F(LoopStepTest, ReportsTheDelayUntilTheNextTimer) {
  // The timer set last is due first, so the answer must follow due time and not set order. The
  // lower bound leaves a second for slow runs.
  eval("setTimeout(() => {}, 60000); setTimeout(() => {}, 30000);");
  int step = loopStep(ctx_, timers_);
  EXPECT_GT(step, 29000);
  EXPECT_LE(step, 30000);
}

// Both timers have delay 0; should their due times be equal, the sequence number in the key still
// puts '1' first.
TEST_F(LoopStepTest, RunsOneDueTimerPerStep) {
  eval(
      "globalThis.log = ''; setTimeout(() => { log += '1'; }, 0);"
      "setTimeout(() => { log += '2'; }, 0);");
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kReady);
  EXPECT_EQ(global("log"), "1");
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kReady);
  EXPECT_EQ(global("log"), "12");
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kIdle);
}

TEST_F(LoopStepTest, ClearedTimerNeverRuns) {
  eval("globalThis.log = ''; clearTimeout(setTimeout(() => { log += 'x'; }, 0));");
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kIdle);
  EXPECT_EQ(global("log"), "");
}

TEST_F(LoopStepTest, ThrowingJobOrTimerLeavesTheExceptionPending) {
  eval("Promise.resolve().then(() => { throw new Error('job'); });");
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kIdle);  // a rejected promise, not a throw
  // Moves the recorded rejection into the pending exception, where jsError can read it; only the
  // start is compared because a stack may follow.
  EXPECT_TRUE(rejections_.throwOldest(ctx_));
  EXPECT_EQ(jsError(ctx_).text().substr(0, 10), "Error: job");

  eval("setTimeout(() => { throw new Error('timer'); }, 0);");
  EXPECT_EQ(loopStep(ctx_, timers_), Timers::kThrew);
  EXPECT_EQ(jsError(ctx_).text().substr(0, 12), "Error: timer");
}

TEST_F(LoopStepTest, RejectionHandledLaterLeavesTheRecord) {
  eval("globalThis.p = Promise.reject(new Error('x'));");
  eval("p.catch(() => {});");
  EXPECT_FALSE(rejections_.throwOldest(ctx_));
}

// The reasons are plain numbers, which jsError would report only as "javascript exception", so the
// test reads the exceptions directly.
TEST_F(LoopStepTest, RejectionRecordKeepsTheOldestFirst) {
  eval("Promise.reject(1); Promise.reject(2);");
  ASSERT_TRUE(rejections_.throwOldest(ctx_));
  JsValue first(ctx_, JS_GetException(ctx_));
  EXPECT_EQ(toStdString(ctx_, first.get()), "1");
  ASSERT_TRUE(rejections_.throwOldest(ctx_));
  JsValue second(ctx_, JS_GetException(ctx_));
  EXPECT_EQ(toStdString(ctx_, second.get()), "2");
  EXPECT_FALSE(rejections_.throwOldest(ctx_));
}

}  // namespace
}  // namespace qv
