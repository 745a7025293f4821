#include "testing/runner.h"

#include <algorithm>
#include <optional>
#include <thread>
#include <variant>

#include "engine/session.h"
#include "platform/interrupt.h"
#include "program/program.h"
#include "testing/discovery.h"
#include "testing/ordered_output.h"
#include "testing/test_batch.h"

namespace qv {

namespace {

// Runs one test file in a fresh engine session whose console is console.
MaybeError runTestFile(const std::string& file, TestProgram& program, ConsoleSink& console) {
  if (const FailedTest* failed = std::get_if<FailedTest>(&program)) return failed->error;
  if (BatchedTest* batched = std::get_if<BatchedTest>(&program)) {
    BatchedSession session = batchedSession(*batched);
    return evalProgram(session.entryName, session.entry, {},
                       {.console = &console,
                        .modules = &session.modules,
                        .mappedModule = batched->absolutePath,
                        .testRun = true});
  }
  auto code = loadProgram(file, true);
  if (!code) return code.error();
  SessionSetup setup;
  setup.console = &console;
  setup.testRun = true;
  return evalProgram(file, *code, {}, setup);
}

}  // namespace

MaybeError testFiles(const std::vector<std::string>& args) {
  std::vector<std::string> files = args;
  // "--serial" first: one file at a time, for files that cannot run beside
  // each other (one fixed port, one scratch file).
  bool serial = !files.empty() && files.front() == "--serial";
  if (serial) files.erase(files.begin());
  if (files.empty()) {
    auto found = discoverTests();
    if (!found) return found.error();
    if (found->empty()) return Error("no test files found (use *.test.ts or pass a filename)");
    files = std::move(*found);
  }
  TestBatch batch(files, serial);

  // Files run side by side, one engine each, as many at a time as there are
  // processors, each as soon as its program is ready; their output is printed
  // in file order, each file's together.
  std::vector<std::string> headings;
  for (const std::string& file : files) headings.push_back(file + "\n");
  OrderedOutput output(std::move(headings), writeToStandardStreams);
  // Cut short by a signal, the run still shows what the files that ran
  // ahead of their turn printed: a later file's failure above all.
  auto interrupts = platform::InterruptNotification::start([&output] {
    output.flushHeld();
    platform::endBySignal(platform::InterruptNotification::firstSignal());
  });
  std::vector<MaybeError> results(files.size());
  auto work = [&] {
    while (std::optional<size_t> i = batch.next()) {
      results[*i] = runTestFile(files[*i], batch.program(*i), output.slot(*i));
      output.finish(*i);
    }
  };
  size_t workers =
      serial ? 1 : std::clamp<size_t>(std::thread::hardware_concurrency(), 1, files.size());
  {
    // One thread runs files while the cache is asked for the rest; the
    // others join it then.
    std::vector<std::jthread> threads;
    for (size_t i = 1; i < workers; i++) {
      threads.emplace_back([&] {
        batch.awaitLookups();
        work();
      });
    }
    work();
  }
  if (interrupts) (*interrupts)->stop();
  batch.keep();

  std::vector<Error> failures;
  for (size_t i = 0; i < files.size(); i++) {
    if (results[i]) failures.push_back(Error::wrap(files[i], *results[i]));
  }
  if (failures.empty()) return std::nullopt;
  return Error::join(failures);
}

}  // namespace qv
