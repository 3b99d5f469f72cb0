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
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "common/update_status.h"
#include "loader/install/install_directory.h"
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
  // Worker thread: offers the test version and polls for the answer every 100 ms, without a time
  // limit; Abandoned when the object is being destroyed meanwhile.
  TestAnswer WaitForTestAnswer();

  plat::IPlatform& platform_;
  std::thread m_hThread;
  std::atomic<bool> threadEnded_{true};
  // Set by the destructor so that a worker waiting for a test answer stops waiting.
  std::atomic<bool> stopRequested_{false};
};
