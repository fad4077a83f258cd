#pragma once
// The terminal side of a batch (check, prepare): what the libraries print
// while it runs (their standard output and standard error, child programs'
// output, libpng and FreeImage warnings) is diverted at the descriptor level
// so that a progress line can be redrawn in place, and one summary line ends
// the batch. The JSON lines keep going to the real standard output.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace photoline::cli {

struct ScreenOptions {
  std::string command = "check";  // names the batch in the summary line
  std::string noun = "photos";    // what the batch counts
  std::string logPath;            // --log FILE: the libraries' text goes there
  bool verbose = false;           // --verbose: the libraries' text is shown on standard error
  bool quiet = false;             // --quiet: no progress line, no summary
  // Files a folder walk left out (not photos photoline reads): counted after
  // the summary, listed with --verbose.
  std::vector<std::string> skipped;
  // How the summary counts items with a failed step ("2 check errors").
  std::string failedWords = "check errors";
};

// The summary line of a batch, at most 100 columns: "photoline check: 40
// photos, 36 passed, 4 failed, 1 unreadable, 2 check errors, 21.4 s, 1.87/s"
// (zero counts left out; extra is what the command adds after the count).
std::string summaryLine(const ScreenOptions& options, std::size_t done, std::size_t unreadable, std::size_t failed,
                        const std::string& extra, double seconds, bool textHidden);

// Where the libraries' text goes while a batch runs:
// - with --log FILE: into FILE (created or truncated);
// - with --verbose: to standard error, whole lines, the progress line cleared
//   before each and redrawn after it;
// - otherwise nowhere, whether standard error is a terminal, a file or a
//   pipe (on a terminal the summary says so when there was any).
// The progress line (done/total, rate, time left, items with errors) is shown
// only when standard error is a terminal and --quiet is not given. The summary
// goes to standard error unless --quiet is given.
class BatchScreen {
 public:
  // Starts the diversion; InputError when the log file cannot be opened.
  BatchScreen(const ScreenOptions& options, std::size_t total);
  ~BatchScreen();  // as finish(""), without the summary when it was not called
  BatchScreen(const BatchScreen&) = delete;
  BatchScreen& operator=(const BatchScreen&) = delete;

  // One item finished: unreadable (it could not be read at all) or with a
  // failed step (some check gave an error).
  void itemDone(bool unreadable, bool failedStep);
  // End the diversion, clear the progress line and print the summary line;
  // extra (", 3 passed, 1 failed") is added before the timing.
  void finish(const std::string& extra = "");

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Every write to the real standard output goes through here, so that a JSON
// line never lands on the progress line when both are the same terminal.
void aroundStdout(const std::function<void()>& write);

}  // namespace photoline::cli
