/*
 * Runs a batch plan on worker threads while the calling thread reports the results. Workers loop
 * over one shared table of item states: under a single mutex they choose a task and mark it
 * running, then unlock for the callback and lock again to record the outcome. The worker that
 * brings an item's count of remaining tasks to zero releases it and queues its index for the
 * calling thread. That thread passes on finished items as they come and holds back deliveries
 * until all earlier items are released.
 */
#include "common/batch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <numeric>
#include <limits>
#include <mutex>
#include <thread>

namespace photoline {
namespace {

enum class TaskState : unsigned char { kWaiting, kRunning, kDone };

struct ItemState {
  std::vector<TaskState> steps;
  std::vector<TaskState> checks;
  bool gateOk = true;
  std::size_t remaining = 0;  // tasks not done
  // Set after the release callback has returned, so until then the item still takes up a place in
  // the window.
  bool released = false;
};

struct Task {
  std::size_t item = 0;
  bool isStep = false;
  std::size_t index = 0;
};

// The mutex guards all the changing state here, and the plan's callbacks run with it unlocked.
class Scheduler {
 public:
  explicit Scheduler(const BatchPlan& plan)
      : plan_(plan),
        jobs_(std::max(1u, plan.jobs)),
        window_(std::max<std::size_t>(plan.window != 0 ? plan.window : 2 * std::size_t{jobs_}, 1)),
        items_(plan.items),
        serialBusy_(plan.checks.size(), false),
        checkSeconds_(plan.checks.size(), 0.0),
        checkRuns_(plan.checks.size(), 0),
        checkOrder_(plan.checks.size()) {
    // Counts tasks of items not yet admitted too, so zero means that no worker will find anything
    // more to start.
    undispatched_ = plan.items * (plan.steps + plan.checks.size());
    std::iota(checkOrder_.begin(), checkOrder_.end(), std::size_t{0});
  }

  void run() {
    if (plan_.items == 0) return;
    // Without tasks no worker would ever complete an item, and report() would wait forever.
    if (plan_.steps + plan_.checks.size() == 0) {  // nothing to run: every item is done at once
      for (std::size_t i = 0; i < plan_.items; ++i) {
        if (plan_.release) plan_.release(i);
        if (plan_.finished) plan_.finished(i, true);
        if (plan_.deliver) plan_.deliver(i, true);
      }
      return;
    }
    const std::size_t tasks = std::max<std::size_t>(plan_.steps + plan_.checks.size(), 1);
    // No more threads than tasks: 2 items of 3 tasks with 8 jobs start 6 threads.
    const std::size_t threadCount = std::min<std::size_t>(jobs_, plan_.items * tasks);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back([this] { work(); });
    report();
    for (auto& t : threads) t.join();
  }

 private:
  // Open an item: its steps become ready (or its checks, when there are none).
  void admit() {
    ItemState& item = items_[admitted_++];
    ++open_;
    item.steps.assign(plan_.steps, TaskState::kWaiting);
    item.checks.assign(plan_.checks.size(), TaskState::kWaiting);
    item.remaining = plan_.steps + plan_.checks.size();
  }

  bool ready(const ItemState& item, std::size_t check) const {
    if (item.checks[check] != TaskState::kWaiting) return false;
    const BatchCheckPlan& c = plan_.checks[check];
    // A needed step beyond the plan's steps is ignored, which leaves the check waiting for the
    // gate alone.
    if (c.needs != BatchCheckPlan::kGateOnly && c.needs < item.steps.size() &&
        item.steps[c.needs] != TaskState::kDone)
      return false;
    // The busy flag belongs to one check across all items, so two different serial checks may
    // still overlap.
    return !(c.serial && serialBusy_[check]);
  }

  // An item's checks are offered longest first, as far as the items so far
  // tell (checks not yet timed first of all, in their own order): the last
  // items then end on short checks instead of one long one on a single worker.
  // Only the order of running changes; results and lines do not.
  void learn(std::size_t check, double seconds) {
    checkSeconds_[check] += seconds;
    ++checkRuns_[check];
    auto mean = [this](std::size_t j) {
      // An untimed check has an infinite mean and sorts first; the stable sort keeps equal means
      // in their previous order.
      return checkRuns_[j] == 0 ? std::numeric_limits<double>::infinity() : checkSeconds_[j] / checkRuns_[j];
    };
    std::stable_sort(checkOrder_.begin(), checkOrder_.end(),
                     [&](std::size_t a, std::size_t b) { return mean(a) > mean(b); });
  }

  // The first runnable task of the earliest open item; a new item only when
  // nothing open can run. Called with the lock held.
  bool pick(Task& task) {
    for (;;) {
      for (std::size_t i = firstOpen_; i < admitted_; ++i) {
        ItemState& item = items_[i];
        if (item.released) continue;
        // Steps are offered without waiting for the gate, so a later step may already be running,
        // or done, when the gate fails.
        for (std::size_t k = 0; k < item.steps.size(); ++k)
          if (item.steps[k] == TaskState::kWaiting) {
            task = {i, true, k};
            return true;
          }
        if (!item.steps.empty() && item.steps[0] != TaskState::kDone) continue;
        for (std::size_t j : checkOrder_)
          if (ready(item, j)) {
            task = {i, false, j};
            return true;
          }
      }
      // The item is opened under the same lock and the scan repeated, which then finds its first
      // task.
      if (admitted_ >= plan_.items || open_ >= window_) return false;
      admit();
    }
  }

  void work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      Task task;
      while (!pick(task)) {
        // Tasks may still be running elsewhere, but none is left to hand out, so this worker can
        // end.
        if (undispatched_ == 0) return;
        workReady_.wait(lock);
      }
      --undispatched_;
      ItemState& item = items_[task.item];
      if (task.isStep) {
        item.steps[task.index] = TaskState::kRunning;
      } else {
        item.checks[task.index] = TaskState::kRunning;
        if (plan_.checks[task.index].serial) serialBusy_[task.index] = true;
      }
      lock.unlock();
      bool ok = true;
      const auto started = std::chrono::steady_clock::now();
      if (task.isStep) {
        ok = !plan_.prepare || plan_.prepare(task.item, task.index);
      } else if (plan_.run) {
        plan_.run(task.item, task.index);
      }
      const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
      lock.lock();
      if (!task.isStep) learn(task.index, took.count());
      std::size_t finished = 1;
      if (task.isStep) {
        item.steps[task.index] = TaskState::kDone;
        // Only the gate's result counts. With 2 steps and 3 checks, a gate failing while step 1
        // runs closes the 3 checks: finished is 4, remaining drops from 5 to 1, and step 1's
        // worker releases the item.
        if (task.index == 0 && !ok) {
          // The gate failed: nothing else of this item runs.
          item.gateOk = false;
          for (auto* states : {&item.steps, &item.checks})
            for (TaskState& s : *states)
              if (s == TaskState::kWaiting) {
                s = TaskState::kDone;
                ++finished;
                --undispatched_;
              }
        }
      } else {
        item.checks[task.index] = TaskState::kDone;
        if (plan_.checks[task.index].serial) serialBusy_[task.index] = false;
      }
      item.remaining -= finished;
      if (item.remaining == 0) {
        // Remaining reaches zero once per item, so one worker alone gets here and can release
        // without the lock.
        lock.unlock();
        if (plan_.release) plan_.release(task.item);
        lock.lock();
        item.released = true;
        --open_;
        while (firstOpen_ < admitted_ && items_[firstOpen_].released) ++firstOpen_;
        newlyReleased_.push_back(task.item);
        itemDone_.notify_one();
      }
      // Wakes all workers, since one finished task can make several ready: checks that needed a
      // step, a serial check, or a new item in the window. Idle workers also need it to notice
      // that nothing is left and return.
      workReady_.notify_all();
    }
  }

  // On the calling thread: the hooks, finished items as they come and lines in order.
  void report() {
    std::size_t next = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    while (next < plan_.items) {
      itemDone_.wait(lock, [this] { return !newlyReleased_.empty(); });
      std::vector<std::size_t> released;
      released.swap(newlyReleased_);
      std::vector<std::pair<std::size_t, bool>> done;
      for (std::size_t i : released) done.emplace_back(i, items_[i].gateOk);
      std::vector<std::pair<std::size_t, bool>> inOrder;
      while (next < plan_.items && next < admitted_ && items_[next].released) {
        inOrder.emplace_back(next, items_[next].gateOk);
        ++next;
      }
      // Unlocked so that a slow callback here does not hold up the workers.
      lock.unlock();
      if (plan_.finished)
        for (const auto& [i, ok] : done) plan_.finished(i, ok);
      if (plan_.deliver)
        for (const auto& [i, ok] : inOrder) plan_.deliver(i, ok);
      lock.lock();
    }
  }

  const BatchPlan& plan_;
  const unsigned jobs_;
  const std::size_t window_;
  std::mutex mutex_;
  std::condition_variable workReady_, itemDone_;
  // Sized once in the constructor and never resized, so a worker's reference to its item stays
  // valid while the lock is released.
  std::vector<ItemState> items_;
  std::vector<bool> serialBusy_;
  std::vector<double> checkSeconds_;
  std::vector<std::size_t> checkRuns_, checkOrder_;
  std::vector<std::size_t> newlyReleased_;
  // Items from firstOpen_ up to admitted_ may include released ones, which open_ leaves out: with
  // 2 and 5, and item 3 released, open_ is 2.
  std::size_t admitted_ = 0, firstOpen_ = 0, open_ = 0;
  std::size_t undispatched_ = 0;
};

}  // namespace

void runBatch(const BatchPlan& plan) { Scheduler(plan).run(); }

}  // namespace photoline
