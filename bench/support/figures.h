// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The benchmarks' main: runs them with the usual console output, keeps one
// counter of every benchmark (the median of its repetitions when there are
// several) and hands them to a function that prints them side by side, as
// ratios to an anchor of the same run.
#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace figures {

class Reporter : public benchmark::ConsoleReporter {
 public:
  explicit Reporter(std::string counter) : counter_(std::move(counter)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const auto it = run.counters.find(counter_);
      if (it == run.counters.end() || run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Iteration || median) values_[run.run_name.function_name] = it->second.value;
    }
  }

  // The counter of the benchmark function `name`, when it ran.
  std::optional<double> Figure(const std::string& name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? std::nullopt : std::optional<double>(it->second);
  }
  const std::map<std::string, double>& All() const { return values_; }

 private:
  std::string counter_;
  std::map<std::string, double> values_;
};

// Runs the benchmarks selected on the command line, then `print`.
inline int Main(int argc, char** argv, const std::string& counter, const std::function<void(const Reporter&)>& print) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Reporter reporter(counter);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print(reporter);
  benchmark::Shutdown();
  return 0;
}

}  // namespace figures
