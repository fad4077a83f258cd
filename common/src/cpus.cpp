#include "common/cpus.h"

#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace photoline {
namespace {

// The CPU quota of the cgroup this process runs in: cgroup v2's cpu.max
// ("max 100000" or "150000 100000"), else v1's cfs quota and period.
// quota <= 0 when there is none or it cannot be read.
void cgroupQuota(long long& quota, long long& period) {
  quota = -1;
  period = 0;
  std::string group;
  {
    std::ifstream self("/proc/self/cgroup");
    std::string line;
    while (std::getline(self, line)) {
      if (line.rfind("0::", 0) == 0) group = line.substr(3);  // cgroup v2's one hierarchy
    }
  }
  if (!group.empty()) {
    // The quota may be set on the group or on any group above it: the lowest wins.
    std::string dir = group;
    while (true) {
      std::ifstream max("/sys/fs/cgroup" + (dir == "/" ? std::string() : dir) + "/cpu.max");
      std::string q;
      long long p = 0;
      if (max >> q >> p && q != "max" && p > 0) {
        const long long value = std::atoll(q.c_str());
        if (value > 0 && (quota <= 0 || static_cast<double>(value) / p < static_cast<double>(quota) / period)) {
          quota = value;
          period = p;
        }
      }
      if (dir.empty() || dir == "/") break;
      const auto slash = dir.find_last_of('/');
      dir = slash == 0 || slash == std::string::npos ? "/" : dir.substr(0, slash);
    }
    if (quota > 0) return;
  }
  std::ifstream q1("/sys/fs/cgroup/cpu/cpu.cfs_quota_us"), p1("/sys/fs/cgroup/cpu/cpu.cfs_period_us");
  long long q = -1, p = 0;
  if (q1 >> q && p1 >> p && q > 0 && p > 0) {
    quota = q;
    period = p;
  }
}

}  // namespace

unsigned usableCpusFrom(unsigned affinityCount, unsigned hardwareCount, long long quotaMicros,
                        long long periodMicros) {
  unsigned cpus = affinityCount > 0 ? affinityCount : std::max(1u, hardwareCount);
  if (quotaMicros > 0 && periodMicros > 0) {
    // A quota of 1.5 CPUs keeps two workers busy part of the time: round up.
    const long long quotaCpus = (quotaMicros + periodMicros - 1) / periodMicros;
    cpus = std::min<unsigned>(cpus, static_cast<unsigned>(std::max(1LL, quotaCpus)));
  }
  return std::max(1u, cpus);
}

unsigned usableCpus() {
  unsigned affinity = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) affinity = static_cast<unsigned>(CPU_COUNT(&set));
  long long quota = -1, period = 0;
  cgroupQuota(quota, period);
  return usableCpusFrom(affinity, std::thread::hardware_concurrency(), quota, period);
}

}  // namespace photoline
