// A libFuzzer program for one target of Targets.hpp, chosen when it is built
// (QUORVANE_FUZZ_TARGET is the target's name as a string). Any problem the
// target reports, and anything written outside the sandbox, aborts the run so
// that libFuzzer keeps the input.
#include "Targets.hpp"

#include <QCoreApplication>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

#ifndef QUORVANE_FUZZ_TARGET
#error "QUORVANE_FUZZ_TARGET must name the target"
#endif

namespace {

QuorvaneFuzz::Entry entry = nullptr;
QuorvaneFuzz::Sandbox* sandbox = nullptr;

void RemoveSandbox() {
  delete sandbox;
  sandbox = nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (QuorvaneFuzz::Target const& target : QuorvaneFuzz::AllTargets()) {
    if (std::strcmp(target.name, QUORVANE_FUZZ_TARGET) == 0) {
      entry = target.entry;
    }
  }
  if (!entry) {
    QuorvaneFuzz::Sandbox::Fail("no target named " QUORVANE_FUZZ_TARGET);
  }
  sandbox = new QuorvaneFuzz::Sandbox();
  std::atexit(RemoveSandbox);
  // The program's own temporary folder and home lie in the sandbox too.
  std::string const tmp = sandbox->Base() + "/tmp";
  QuorvaneFuzz::Sandbox::MakeFolder(tmp);
  setenv("TMPDIR", tmp.c_str(), 1);
  setenv("HOME", tmp.c_str(), 1);
  setenv("XDG_DATA_HOME", tmp.c_str(), 1);
  // A decompression bomb ends in a failed write instead of filling the disk.
  std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = {64 << 20, 64 << 20};
  setrlimit(RLIMIT_FSIZE, &limit);
  static QCoreApplication* application = new QCoreApplication(*argc, *argv);
  (void)application;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
  std::string const problem = QuorvaneFuzz::Run(entry, data, size, *sandbox);
  if (!problem.empty()) {
    QuorvaneFuzz::Sandbox::Fail(QUORVANE_FUZZ_TARGET ": " + problem);
  }
  return 0;
}
