// The loader's update engine: one object per run.
//
// Threads: the user-interface thread constructs the object (which selects the install
// directories), calls Start, then polls GetProgress / IsFinished / m_nResult / m_nTestAnswer and
// answers a test offer with AnswerTestOffer. Start launches one worker thread running Run, which
// publishes exactly one UpdateStatus through Finish (result first, then progress 10000).
// The shared fields are atomics (release on write, acquire on read); no lock is taken.
// Ownership: the owner destroys the object only after IsFinished() is true; the destructor joins
// the worker if it still runs. A worker still waiting for the test answer at that point gives up
// the run without touching any further file. The platform object must outlive this one.
//
// Why a run failed: GetReason() (an UpdateReason: cause, step, address or file, detail, OS
// error). Each run also appends one block to update.log (loader/update/update_log.h) as it
// goes, ending with the status and the reason; a log that cannot be written changes nothing.
// The program named in the block is the running module's file name.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "common/update_reason.h"
#include "common/update_status.h"
#include "loader/install/install_directory.h"
#include "loader/update/run_log.h"
#include "loader/update/trust_check.h"
#include "platform/platform.h"

class UpdateApp {
 public:
  explicit UpdateApp(plat::IPlatform& platform);
  ~UpdateApp();
  UpdateApp(const UpdateApp&) = delete;
  UpdateApp& operator=(const UpdateApp&) = delete;

  // Starts the worker; false (and nothing else) while a run is under way or when no thread
  // could be created.
  bool Start();
  // Overall progress 0..10000; 10000 only once the run has ended (the value computed from the
  // three parts stops at 9999). Never overwrites a published 10000.
  int32_t GetProgress();
  // True when no thread was started or the worker has ended.
  bool IsFinished() const;
  // strTestPath when a test version was accepted, else strAppPath.
  std::string GetGamePath() const;
  // The user's answer to the test offer.
  void AnswerTestOffer(bool accept);

  // Why the run failed; empty after a successful one. Read only after GetProgress() returned
  // 10000 (the worker writes it before it publishes the result).
  const UpdateReason& GetReason() const { return m_reason; }
  // Which check of a trusted update (update_key, the manifest's signature and freshness, the
  // package's size and SHA-256) ended the run; None when none did. The reason says the same in
  // words (kSettingInvalid, kSignatureInvalid, kManifestStale, kPackageMismatch). Read as the
  // reason is.
  TrustCheck FailedCheck() const { return failedCheck_; }

  // Before Start, from the thread that owns the object:
  // observer sees every line of the run's log block on the worker thread (vorbek-update
  // --verbose).
  void SetLogObserver(LogObserver observer);
  // The settings file as reasons and the log name it, when it is not setting.ini beside the
  // module (vorbek-update --settings); UTF-8.
  void SetSettingsFileName(std::string name);
  // Transfers that receive nothing for this many seconds fail (default kDownloadStallSeconds).
  void SetTransferStallLimit(long seconds);
  // The pause before the first resume of a cut package transfer (default 1 s; each further
  // resume waits twice as long as the one before).
  void SetResumePause(std::chrono::milliseconds pause);

  // Shared with the user-interface thread.
  std::atomic<int32_t> m_nProgress{0};
  std::atomic<int32_t> m_nResult{0};
  std::atomic<int32_t> m_nVersionProgress{0};
  std::atomic<int32_t> m_nPackageProgress{0};
  std::atomic<int32_t> m_nExtractProgress{0};

  // Filled by the install directory selection before Start; read-only afterwards.
  std::string strAppPath;
  std::string strTestPath;
  std::u16string wstrAppPath;
  std::u16string wstrTestPath;
  bool m_bUseW = false;

  std::atomic<bool> m_bTestOffered{false};
  std::atomic<int32_t> m_nTestAnswer{0};  // 0 none/declined, -1 waiting, 1 accepted

 private:
  enum class TestAnswer { Accepted, Declined, Abandoned };

  // Worker thread: one update run; calls Finish exactly once and touches no field after it.
  void Run();
  // Publishes the end of the run: the result first, then the progress.
  void Finish(int32_t progress, int32_t code);
  // Worker thread: records the reason, ends the log block, then Finish with progress 10000.
  void EndRun(int32_t code, UpdateReason reason);
  // EndRun after a failed check of a trusted update: also traces the check and keeps it for
  // FailedCheck.
  void EndRunFailedCheck(int32_t code, TrustCheck check, UpdateReason reason);
  // Worker thread: the reason for empty required settings.
  UpdateReason SettingsReason(bool versionUrlEmpty, bool packageFormatEmpty);
  // Worker thread: offers the test version and polls for the answer every 100 ms, without a time
  // limit; Abandoned when the object is being destroyed meanwhile.
  TestAnswer WaitForTestAnswer();

  plat::IPlatform& platform_;
  // Written by the worker before Finish, read by the owner after it.
  UpdateReason m_reason;
  TrustCheck failedCheck_ = TrustCheck::None;
  RunLog log_;
  UpdateReason installFallback_;  // from the install directory selection
  std::string settingsName_;      // empty: setting.ini beside the module
  long stallSeconds_;
  std::chrono::milliseconds resumePause_;
  std::thread m_hThread;
  std::atomic<bool> threadEnded_{true};
  // Set by the destructor so that a worker waiting for a test answer stops waiting.
  std::atomic<bool> stopRequested_{false};
};
