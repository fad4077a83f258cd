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

namespace photoline::cli {

struct ScreenOptions {
  std::string command = "check";  // names the batch in the summary line
  std::string noun = "photos";    // what the batch counts
  std::string logPath;            // --log FILE: the libraries' text goes there
  bool verbose = false;           // --verbose: the libraries' text is shown on standard error
  bool quiet = false;             // --quiet: no progress line, no summary
  std::string failedWords = "with a failed check";  // how the summary counts items with a failed step
};

// Where the libraries' text goes while a batch runs:
// - with --log FILE: into FILE (created or truncated);
// - with --verbose: to standard error, whole lines, the progress line cleared
//   before each and redrawn after it;
// - on a terminal: nowhere (the summary says so when there was any);
// - otherwise (standard error is a file or a pipe): to standard error, as
//   every other command does.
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
