// Runs every benchmark and, for each group "<group>/<case>", prints the ratio
// of each case's time to the "<group>/baseline" measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      // With repetitions the library also reports aggregates such as mean and median; these and
      // failed cases are left out so that only measured times enter the ratios.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name;  // without the "/iterations:..." suffixes
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      // The time comes in the case's own display unit, so the cases of a group must share one Unit
      // for their ratio to mean anything.
      const double perIteration = run.GetAdjustedRealTime();
      times_[name.substr(0, slash)].emplace_back(name.substr(slash + 1), perIteration);
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nratios to the baseline of each group (lower is faster; each baseline names itself in its label):\n");
    for (const auto& [group, cases] : times_) {
      double baseline = 0;
      for (const auto& c : cases)
        if (c.first == "baseline") baseline = c.second;
      // A group whose baseline was filtered out or failed has nothing to divide by and prints no
      // ratios.
      if (baseline <= 0) continue;
      // A case at 50 ms against a baseline of 20 ms prints 2.50 x baseline (0.40 x as fast).
      for (const auto& c : cases)
        if (c.first != "baseline")
          std::printf("  %-48s %8.2f x baseline (%.2f x as fast)\n", (group + "/" + c.first).c_str(),
                      c.second / baseline, baseline / c.second);
    }
  }

 private:
  std::map<std::string, std::vector<std::pair<std::string, double>>> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has already removed the flags it knows from argv, so a leftover argument ends the
  // program before anything is measured.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
