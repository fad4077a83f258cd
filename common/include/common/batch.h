#pragma once
// Running many checks over many items (photos) on a few worker threads.
//
// Every item has a few preparation steps (decoding it in the forms the checks
// need) and a list of checks; each step and each check is a task of its own.
// A check runs once the item's first step (the gate) and the step it needs
// are done; a worker never waits on another task while any other task of the
// batch can run. Tasks of earlier items go first (within an item, the checks
// that have taken longest so far), and only a window of items is open at
// once, so decoded images do not pile up. Results are delivered
// on the calling thread in item order.
#include <cstddef>
#include <functional>
#include <vector>

namespace photoline {

struct BatchCheckPlan {
  // The step the check needs besides the gate (step 0); kGateOnly for none.
  static constexpr std::size_t kGateOnly = static_cast<std::size_t>(-1);
  std::size_t needs = kGateOnly;
  // The check keeps module-wide state: never run by two threads at once.
  bool serial = false;
};

struct BatchPlan {
  std::size_t items = 0;
  unsigned jobs = 1;  // worker threads (at least one)
  // Items open at once (admitted and not yet released); 0 means twice the jobs.
  std::size_t window = 0;
  // Preparation steps per item. Step 0 is the gate: when it returns false the
  // item failed, and none of its checks run. Later steps return true.
  std::size_t steps = 0;
  std::function<bool(std::size_t item, std::size_t step)> prepare;
  std::vector<BatchCheckPlan> checks;
  std::function<void(std::size_t item, std::size_t check)> run;
  // After the item's last task, on the worker that ran it: drop its images.
  std::function<void(std::size_t item)> release;
  // On the calling thread. finished: as soon as the item is released, in any
  // order; deliver: in item order, once the item and all before it are done.
  // `ok` is false when the item's gate failed.
  std::function<void(std::size_t item, bool ok)> finished;
  std::function<void(std::size_t item, bool ok)> deliver;
};

// Runs the whole plan and returns once every item has been delivered. The
// callbacks must not throw.
void runBatch(const BatchPlan& plan);

}  // namespace photoline
