#include "tools/vorbek-pack/pack_command.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "tools/cli/progress_view.h"
#include "tools/vorbek-pack/interrupt.h"
#include "tools/vorbek-pack/pack_cli.h"
#include "tools/vorbek-pack/pack_job.h"
#include "tools/vorbek-pack/pack_summary.h"

namespace {

constexpr auto kRedrawPeriod = std::chrono::milliseconds(100);

const char* PhaseName(PackPhase phase) {
  switch (phase) {
    case PackPhase::Checking:
      return "checking";
    case PackPhase::Reading:
      return "reading the build";
    case PackPhase::Packing:
      return "packing";
    case PackPhase::Finishing:
      return "writing version.xml";
  }
  return "";
}

void Draw(ProgressView* view, const PackControl& control) {
  const PackPhase phase = control.phase.load();
  const uint64_t total = control.bytesTotal.load();
  const uint64_t done = std::min(control.bytesDone.load(), total);
  // 10000 only once the job has ended.
  const int32_t progress = total == 0 ? 0 : static_cast<int32_t>(done * 9999 / total);
  std::optional<uint64_t> bytes;
  if (phase == PackPhase::Reading || phase == PackPhase::Packing) bytes = done;
  view->Show(progress, PhaseName(phase), bytes, ProgressView::Clock::now());
}

}  // namespace

int RunPackCommand(plat::IPlatform& platform, const std::vector<std::string>& args,
                   const PackConsole& console) {
  PackCommandLine commandLine;
  std::string error;
  switch (ParsePackArgs(args, &commandLine, &error)) {
    case ParseOutcome::Help:
      std::fputs(PackUsage().c_str(), console.out);
      return kExitOk;
    case ParseOutcome::Version:
      std::fputs(ToolVersionLine("vorbek-pack").c_str(), console.out);
      return kExitOk;
    case ParseOutcome::UsageError:
      std::fprintf(console.err, "vorbek-pack: %s\n%s", error.c_str(), PackUsage().c_str());
      return kExitUsage;
    case ParseOutcome::Run:
      break;
  }

  PackControl control;
  control.cancel = &InstallInterruptFlag();
  PackResult result;
  bool ok = false;
  if (console.errIsTerminal) {
    // The job runs on its own thread (it ends by itself, also after an interrupt); this thread
    // draws until it has.
    std::atomic<bool> ended{false};
    std::thread job([&] {
      ok = RunPackJob(platform, commandLine.job, &result, &error, &control);
      ended.store(true);
    });
    ProgressView view(console.err, true);
    while (!ended.load()) {
      Draw(&view, control);
      std::this_thread::sleep_for(kRedrawPeriod);
    }
    job.join();
    view.Show(10000, ok ? "done" : "failed", std::nullopt, ProgressView::Clock::now());
    view.BreakLine();
  } else {
    ok = RunPackJob(platform, commandLine.job, &result, &error, &control);
  }

  if (control.cancel->load()) {
    std::fprintf(console.err, "vorbek-pack: interrupted; partial files removed, version.xml not changed\n");
    return 128 + InterruptSignal();
  }
  if (!ok) {
    std::fprintf(console.err, "vorbek-pack: %s\n", error.c_str());
    return kExitFailure;
  }
  const std::string summary = commandLine.json ? FormatJsonSummary(commandLine.job, result)
                                               : FormatSummary(commandLine.job, result);
  std::fputs(summary.c_str(), console.out);
  return kExitOk;
}
