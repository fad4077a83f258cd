#pragma once
// How many CPUs this process may use: the CPUs of its affinity mask (taskset,
// cpusets), lowered to a cgroup's CPU quota where one is set (containers,
// systemd's CPUQuota=), at least one.
namespace photoline {

unsigned usableCpus();

// The same from given facts, for the tests: the affinity mask's count (0:
// unknown), and a cgroup quota and period in microseconds (quota <= 0: none).
unsigned usableCpusFrom(unsigned affinityCount, unsigned hardwareCount, long long quotaMicros,
                        long long periodMicros);

}  // namespace photoline
