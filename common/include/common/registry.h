#pragma once
// Entries that files register while the program (or a library) starts, each
// with an order key, listed by those keys: the commands of photoline, the
// checks of a photo's line.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace photoline {

template <typename Entry>
class Registry {
 public:
  void add(int order, Entry (*make)()) { entries_.push_back({order, make}); }

  // The entries by their order keys. Two entries with one key would be listed
  // in whatever order the files happened to start in: that is a mistake in the
  // code, said at the first use of the table.
  std::vector<Entry> inOrder(const char* what) const {
    std::vector<Registered> sorted = entries_;
    std::sort(sorted.begin(), sorted.end(), [](const Registered& a, const Registered& b) { return a.order < b.order; });
    std::vector<Entry> made;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      if (i > 0 && sorted[i].order == sorted[i - 1].order) {
        std::fprintf(stderr, "photoline: two %s registered with the order key %d\n", what, sorted[i].order);
        std::abort();
      }
      made.push_back(sorted[i].make());
    }
    return made;
  }

 private:
  struct Registered {
    int order;
    Entry (*make)();
  };
  std::vector<Registered> entries_;
};

}  // namespace photoline
