#pragma once
// Run the photoline binary the way a user does and read what it printed.
#include <string>
#include <vector>

#include "common/run_program.h"
#include "common/temp_file.h"
#include "json.h"
#include "test_support.h"

namespace photoline::testkit {

struct CliRun {
  int exitCode = -1;
  std::string out;  // standard output: the JSON lines
  std::string err;  // standard error: usage and library diagnostics
  // Standard output parsed line by line.
  std::vector<cli::Json> lines() const {
    std::vector<cli::Json> result;
    std::size_t start = 0;
    while (start < out.size()) {
      std::size_t end = out.find('\n', start);
      if (end == std::string::npos) end = out.size();
      if (end > start) result.push_back(cli::Json::parse(out.substr(start, end - start)));
      start = end + 1;
    }
    return result;
  }
  // The single JSON object of a one-input command.
  cli::Json json() const {
    const auto all = lines();
    return all.size() == 1 ? all[0] : cli::Json();
  }
};

inline CliRun runCli(const std::vector<std::string>& args) {
  auto out = TempFile::create("photoline-cli-out-");
  auto err = TempFile::create("photoline-cli-err-");
  CliRun run;
  if (!out || !err) return run;
  std::vector<std::string> argv{PHOTOLINE_PROGRAM};
  argv.insert(argv.end(), args.begin(), args.end());
  RunOptions options;
  options.stdoutFile = out->path();
  options.stderrFile = err->path();
  const RunResult r = runProgram(argv, options);
  run.exitCode = r.started ? r.exitCode : -1;
  run.out = readFile(out->path());
  run.err = readFile(err->path());
  return run;
}

}  // namespace photoline::testkit
