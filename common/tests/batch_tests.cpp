#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "common/batch.h"

using namespace photoline;

namespace {

void napMicros(unsigned seed, int maxMicros) {
  std::this_thread::sleep_for(std::chrono::microseconds(std::minstd_rand(seed)() % maxMicros));
}

// Raise `high` to `value` when it is higher.
void raise(std::atomic<int>& high, int value) {
  int seen = high.load();
  while (value > seen && !high.compare_exchange_weak(seen, value)) {
  }
}

}  // namespace

// Every check of every readable item runs once, after its gate and the step it
// needs; the serial check never runs twice at once; an item's images are
// released after its last check and before its line; lines come in order and
// failed gates give no checks.
TEST(Batch, RunsEveryTaskOnceInOrderWithSerialChecksAlone) {
  constexpr std::size_t kItems = 40, kSteps = 3;
  const std::vector<BatchCheckPlan> checks = {{BatchCheckPlan::kGateOnly, false}, {1, false}, {2, true}, {1, true},
                                              {BatchCheckPlan::kGateOnly, false}};
  for (unsigned jobs : {1u, 3u, 8u}) {
    SCOPED_TRACE(jobs);
    std::vector<std::atomic<int>> stepsDone(kItems * kSteps), checkRuns(kItems * checks.size());
    std::vector<std::atomic<int>> checksLeft(kItems);
    std::vector<std::atomic<bool>> released(kItems);
    for (auto& c : checksLeft) c = static_cast<int>(checks.size());
    std::atomic<int> misordered{0}, inSerial2{0}, inSerial3{0}, serialHigh{0}, running{0}, runningHigh{0};
    std::vector<std::size_t> delivered;
    std::vector<bool> deliveredOk;
    std::size_t finishedCount = 0;

    BatchPlan plan;
    plan.items = kItems;
    plan.jobs = jobs;
    plan.steps = kSteps;
    plan.checks = checks;
    plan.prepare = [&](std::size_t item, std::size_t step) {
      napMicros(static_cast<unsigned>(item * 7 + step), 800);
      stepsDone[item * kSteps + step] = 1;
      return !(step == 0 && item % 7 == 3);  // every seventh item cannot be read
    };
    plan.run = [&](std::size_t item, std::size_t check) {
      const int now = ++running;
      raise(runningHigh, now);
      std::atomic<int>* serial = check == 2 ? &inSerial2 : check == 3 ? &inSerial3 : nullptr;
      if (serial != nullptr) raise(serialHigh, ++*serial);
      if (!stepsDone[item * kSteps] || (checks[check].needs != BatchCheckPlan::kGateOnly &&
                                        !stepsDone[item * kSteps + checks[check].needs]))
        ++misordered;
      napMicros(static_cast<unsigned>(item * 13 + check), 1500);
      ++checkRuns[item * checks.size() + check];
      if (serial != nullptr) --*serial;
      --running;
      --checksLeft[item];
    };
    plan.release = [&](std::size_t item) {
      if (item % 7 != 3 && checksLeft[item] != 0) ++misordered;
      released[item] = true;
    };
    plan.finished = [&](std::size_t, bool) { ++finishedCount; };
    plan.deliver = [&](std::size_t item, bool ok) {
      if (!released[item]) ++misordered;
      delivered.push_back(item);
      deliveredOk.push_back(ok);
    };
    runBatch(plan);

    EXPECT_EQ(misordered, 0);
    EXPECT_EQ(serialHigh, 1);
    if (jobs > 1) {
      EXPECT_GT(runningHigh, 1);
    }
    EXPECT_EQ(finishedCount, kItems);
    ASSERT_EQ(delivered.size(), kItems);
    for (std::size_t i = 0; i < kItems; ++i) {
      EXPECT_EQ(delivered[i], i);
      const bool readable = i % 7 != 3;
      EXPECT_EQ(deliveredOk[i], readable);
      for (std::size_t j = 0; j < checks.size(); ++j)
        EXPECT_EQ(checkRuns[i * checks.size() + j], readable ? 1 : 0) << "item " << i << " check " << j;
    }
  }
}

// A photo whose decode is slow holds no worker but its own: the next photo is
// decoded and checked meanwhile, and at most `window` photos are open at once.
// The slow decode waits for the next photo with a generous bound, so a loaded
// machine that starts the second worker late does not fail the test.
TEST(Batch, SlowGateHoldsNoOtherWorkerAndWindowBoundsOpenItems) {
  std::mutex m;
  std::condition_variable cv;
  bool secondDone = false;
  bool gateTimedOut = false;
  std::atomic<int> open{0}, openHigh{0};
  std::vector<std::size_t> finishedOrder;

  BatchPlan plan;
  plan.items = 12;
  plan.jobs = 2;
  plan.window = 3;
  plan.steps = 1;
  plan.checks = {{}, {}, {}};
  plan.prepare = [&](std::size_t item, std::size_t) {
    raise(openHigh, ++open);
    if (item == 0) {
      std::unique_lock<std::mutex> lock(m);
      gateTimedOut = !cv.wait_for(lock, std::chrono::seconds(120), [&] { return secondDone; });
    }
    return true;
  };
  plan.release = [&](std::size_t) { --open; };
  plan.finished = [&](std::size_t item, bool) {
    finishedOrder.push_back(item);
    if (item == 1) {
      const std::lock_guard<std::mutex> lock(m);
      secondDone = true;
      cv.notify_all();
    }
  };
  std::vector<std::size_t> delivered;
  plan.deliver = [&](std::size_t item, bool) { delivered.push_back(item); };
  runBatch(plan);

  EXPECT_FALSE(gateTimedOut);
  ASSERT_EQ(finishedOrder.size(), 12u);
  EXPECT_NE(finishedOrder.front(), 0u);
  EXPECT_LE(openHigh, 3);
  for (std::size_t i = 0; i < delivered.size(); ++i) EXPECT_EQ(delivered[i], i);
}

// Once a check has shown itself slow, later items start with it, so the batch
// does not end on one long check while the other workers stand idle.
TEST(Batch, SlowestCheckSoFarStartsFirst) {
  BatchPlan plan;
  plan.items = 4;
  plan.jobs = 1;
  plan.steps = 1;
  plan.checks = {{}, {}, {}};
  std::vector<std::vector<std::size_t>> started(plan.items);
  plan.run = [&](std::size_t item, std::size_t check) {
    started[item].push_back(check);
    if (check == 2) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  };
  runBatch(plan);
  EXPECT_EQ(started[0], (std::vector<std::size_t>{0, 1, 2}));  // nothing timed yet: in order
  for (std::size_t i = 1; i < plan.items; ++i) {
    ASSERT_EQ(started[i].size(), 3u);
    EXPECT_EQ(started[i][0], 2u) << "item " << i;
  }
}

TEST(Batch, EmptyPlans) {
  int calls = 0;
  BatchPlan plan;
  plan.deliver = [&](std::size_t, bool) { ++calls; };
  runBatch(plan);  // no items
  EXPECT_EQ(calls, 0);
  plan.items = 3;  // items without tasks are delivered at once
  runBatch(plan);
  EXPECT_EQ(calls, 3);
}
