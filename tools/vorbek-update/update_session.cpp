#include "tools/vorbek-update/update_session.h"

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "loader/update/download_folder.h"
#include "loader/update/update_app.h"
#include "loader/update/update_log.h"
#include "tools/cli/progress_view.h"
#include "tools/vorbek-update/run_outcome.h"
#include "tools/vorbek-update/status_message.h"

namespace {

constexpr auto kPollPeriod = std::chrono::milliseconds(100);

// Where the worker downloads the package, so its growth can be shown as bytes and speed.
struct ArchiveLocation {
  bool useW = false;
  std::string pathA;
  std::u16string pathW;
};

ArchiveLocation LocateArchive(plat::IPlatform& platform, const UpdateApp& app) {
  ArchiveLocation where;
  where.useW = app.m_bUseW;
  const DownloadFolder folder = ReadDownloadFolder(platform, app.strAppPath, app.wstrAppPath);
  where.pathA = folder.a + kPackageArchiveName;
  where.pathW = folder.w + kPackageArchiveNameW;
  return where;
}

std::optional<uint64_t> ArchiveBytes(plat::IPlatform& platform, const ArchiveLocation& where) {
  uint64_t size = 0;
  const bool ok = where.useW ? platform.GetFileSize(std::u16string_view(where.pathW), &size)
                             : platform.GetFileSize(std::string_view(where.pathA), &size);
  if (!ok) return std::nullopt;
  return size;
}

// The worker's log lines on their way to the main thread, which prints them between progress
// lines (the worker never writes to the console itself).
class LogLines {
 public:
  void Push(const std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(line);
  }
  std::vector<std::string> Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> taken;
    taken.swap(lines_);
    return taken;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
};

bool AskAboutTestVersion(const SessionConsole& console) {
  std::fputs("A test version is offered. Install and play it? [y/N] ", console.out);
  std::fflush(console.out);
  char line[64] = {};
  if (std::fgets(line, sizeof(line), console.in) == nullptr) return false;
  return line[0] == 'y' || line[0] == 'Y';
}

}  // namespace

std::string UpdateLogHostPath(plat::IPlatform& platform) {
  const std::u16string path = UpdateLogPathW(platform);
  return path.empty() ? std::string() : platform.ToHostPath(std::u16string_view(path));
}

int RunUpdateSession(plat::IPlatform& platform, const UpdateOptions& options,
                     const SessionConsole& console) {
  LogLines logLines;  // outlives the engine, whose worker pushes into it
  UpdateApp app(platform);
  const ArchiveLocation archive = LocateArchive(platform, app);
  ProgressView view(console.out, console.outIsTerminal);
  if (options.verbose) app.SetLogObserver([&logLines](const std::string& line) { logLines.Push(line); });
  if (!options.settingsFile.empty()) {
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(options.settingsFile, error);
    app.SetSettingsFileName(error ? options.settingsFile : absolute.lexically_normal().string());
  }
  auto printLogLines = [&] {
    std::vector<std::string> lines = logLines.Take();
    if (lines.empty()) return;
    view.BreakLine();
    for (const std::string& line : lines) std::fprintf(console.err, "%s\n", line.c_str());
    std::fflush(console.err);
  };

  if (!app.Start()) {
    std::fputs("vorbek-update: the update worker could not be started\n", console.err);
    std::fputs("reason: the update worker could not be started\n", console.out);
    std::fputs("status -1\n", console.out);
    return 1;
  }

  bool answered = false;
  for (;;) {
    const int32_t progress = app.GetProgress();
    if (!answered && app.m_nTestAnswer.load(std::memory_order_acquire) == -1) {
      bool accept = false;
      if (options.testChoice == TestChoice::Accept) {
        accept = true;
      } else if (options.testChoice == TestChoice::Ask && console.outIsTerminal && console.inIsTerminal) {
        view.BreakLine();
        accept = AskAboutTestVersion(console);
      }
      // Without a terminal to ask on, and unless told otherwise, the normal version is kept.
      app.AnswerTestOffer(accept);
      answered = true;
      view.BreakLine();
      std::fprintf(console.out, "test version %s\n", accept ? "accepted" : "declined");
      std::fflush(console.out);
    }

    std::string phase = "checking";
    std::optional<uint64_t> bytes;
    if (progress >= kProgressDone) {
      // The result is published before the progress: a failed run never shows "done".
      phase = app.m_nResult.load(std::memory_order_acquire) == UPDATE_OK ? "done" : "failed";
    } else if (app.m_nVersionProgress.load(std::memory_order_acquire) < kProgressDone) {
      phase = "version";
    } else if (app.m_nExtractProgress.load(std::memory_order_acquire) > 0 ||
               app.m_nPackageProgress.load(std::memory_order_acquire) >= kProgressDone) {
      phase = "unpacking";
    } else if ((bytes = ArchiveBytes(platform, archive)) ||
               app.m_nPackageProgress.load(std::memory_order_acquire) > 0) {
      phase = "package";
    }
    printLogLines();
    view.Show(progress, phase, bytes, ProgressView::Clock::now());

    if (progress >= kProgressDone && app.IsFinished()) break;
    std::this_thread::sleep_for(kPollPeriod);
  }
  view.BreakLine();
  printLogLines();  // the block is complete before the result is published

  const int32_t result = app.m_nResult.load(std::memory_order_acquire);
  int exitCode = result == UPDATE_OK ? kExitOk : kExitFailure;
  if (result != UPDATE_OK) {
    std::fprintf(console.out, "%s\n", StatusMessageUtf8(result).c_str());
    const std::string reason = app.GetReason().Text();
    std::fprintf(console.out, "reason: %s\n", reason.empty() ? "not recorded" : reason.c_str());
  } else {
    std::fprintf(console.out, "%s\n", SuccessLine(platform, app).c_str());
    if (options.startGame) {
      // The game gets exactly the command line the loader gives it: the quoted program in the
      // game directory, one blank, the launcher's line.
      const std::string commandLine = "\"" + app.GetGamePath() + "vorbek.exe\" " + options.gameTail;
      if (!platform.CreateProcessA(commandLine)) {
        std::fprintf(console.err, "vorbek-update: the game could not be started: %s\n%s\n", commandLine.c_str(),
                     GameStartHint(platform, app.GetGamePath()).c_str());
        exitCode = kExitGameNotStarted;
      }
    }
  }
  std::fprintf(console.out, "status %d\n", static_cast<int>(result));
  std::fflush(console.out);
  return exitCode;
}
