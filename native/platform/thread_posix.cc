/*
 * Runs a function on a pthread with a chosen stack size, passing it by pointer through pthread's
 * void* argument.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>

namespace qv::platform {

namespace {

void* runBody(void* body) {
  (*static_cast<const std::function<void()>*>(body))();
  return nullptr;
}

}  // namespace

MaybeError runOnThread(std::size_t stackBytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  if (int err = pthread_attr_init(&attr))
    return Error(std::string("thread: ") + std::strerror(err), err);
  int err = pthread_attr_setstacksize(&attr, stackBytes);
  pthread_t thread;
  // pthread calls return their error number. If the size was refused, no thread is created and
  // that error is reported below.
  if (!err)
    err = pthread_create(&thread, &attr, runBody, const_cast<std::function<void()>*>(&body));
  pthread_attr_destroy(&attr);
  if (err) return Error(std::string("thread: ") + std::strerror(err), err);
  // The thread holds just a pointer to the caller's body, so returning before it ends would leave
  // that pointer dangling.
  pthread_join(thread, nullptr);
  return std::nullopt;
}

}  // namespace qv::platform
