// Counting the distinct colours of the border frame. The cost follows the
// number of frame pixels, not the 2^24 possible keys: one pass files the low
// 16 bits of every key under its high byte (in chains of fixed-size blocks,
// so no counting pass is needed first), then each high byte's values are
// counted on their own, either by sorting them or, when there are many, in a
// 65536-entry table that is read back and cleared.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "background_rate.h"

namespace photoline::background_rate {
namespace {

constexpr int kLowBits = 16;
constexpr int kBuckets = 1 << (24 - kLowBits);
constexpr int kLowValues = 1 << kLowBits;
constexpr int kLowMask = kLowValues - 1;
// Slots per block of a bucket's chain; a power of two, so that a cursor on a
// block boundary means "full".
constexpr std::size_t kBlockSlots = 1024;
// Independent sets of chains the pixels are filed into in turn.
constexpr int kStreams = 2;
// A bucket with fewer values than this is sorted; a larger one is counted in
// the table, whose read-back then costs at most a few steps per value.
constexpr std::size_t kSortBelow = kLowValues / 64;

void appendSortedRuns(std::vector<std::uint16_t>& values, int high, FrameColors& out) {
  std::sort(values.begin(), values.end());
  for (std::size_t i = 0; i < values.size();) {
    std::size_t j = i + 1;
    while (j < values.size() && values[j] == values[i]) ++j;
    out.colors.push_back(high | values[i]);
    out.counts.push_back(static_cast<int>(j - i));
    i = j;
  }
}

}  // namespace

FrameColors countFrameColors(const cv::Mat& bgr) {
  FrameColors result;
  forEachFrameRun(bgr, [&](const uchar*, int count) { result.framePixels += count; });
  const std::size_t pixels = static_cast<std::size_t>(result.framePixels);

  // Pixels are filed alternately into two independent sets of chains, so that
  // consecutive pixels of one colour do not wait on each other's cursor.
  // Every chain wastes at most its last block; block 0 is never handed out,
  // so a cursor of 0 means "no block yet".
  const std::size_t blocks = pixels / kBlockSlots + kStreams * std::min<std::size_t>(pixels, kBuckets) + 2;
  std::unique_ptr<std::uint16_t[]> pool(new std::uint16_t[blocks * kBlockSlots]);
  std::vector<std::size_t> cursor(kStreams * kBuckets, 0);
  std::vector<std::vector<std::size_t>> chain(kStreams * kBuckets);  // first slot of each block, in order
  std::size_t nextBlock = 1;
  std::uint16_t* slots = pool.get();
  auto file = [&](const uchar* p, int stream) {
    const int key = colorKey(p);
    const int index = stream * kBuckets + (key >> kLowBits);
    std::size_t slot = cursor[index];
    if (slot % kBlockSlots == 0) {
      slot = nextBlock++ * kBlockSlots;
      chain[index].push_back(slot);
    }
    slots[slot] = static_cast<std::uint16_t>(key & kLowMask);
    cursor[index] = slot + 1;
  };
  forEachFrameRun(bgr, [&](const uchar* p, int count) {
    int i = 0;
    for (; i + 1 < count; i += 2, p += 6) {
      file(p, 0);
      file(p + 3, 1);
    }
    if (i < count) file(p, 0);
  });

  // Buckets in key order, each read back in ascending order: the whole list
  // ends up ascending. The table is all zero again after every bucket.
  std::vector<std::uint32_t> table(kLowValues, 0);
  std::vector<std::uint16_t> small;
  small.reserve(kSortBelow);
  for (int bucket = 0; bucket < kBuckets; ++bucket) {
    // The filled part of each block of the bucket, over both sets of chains.
    auto forEachBlock = [&](auto&& visit) {
      for (int stream = 0; stream < kStreams; ++stream) {
        const int index = stream * kBuckets + bucket;
        const std::vector<std::size_t>& blocksOf = chain[index];
        for (std::size_t b = 0; b < blocksOf.size(); ++b) {
          const std::size_t fill = b + 1 == blocksOf.size() ? cursor[index] - blocksOf[b] : kBlockSlots;
          visit(slots + blocksOf[b], fill);
        }
      }
    };
    std::size_t size = 0;
    forEachBlock([&](const std::uint16_t*, std::size_t fill) { size += fill; });
    if (size == 0) continue;
    const int high = bucket << kLowBits;
    if (size < kSortBelow) {
      small.clear();
      forEachBlock([&](const std::uint16_t* s, std::size_t fill) { small.insert(small.end(), s, s + fill); });
      appendSortedRuns(small, high, result);
      continue;
    }
    forEachBlock([&](const std::uint16_t* s, std::size_t fill) {
      for (std::size_t i = 0; i < fill; ++i) ++table[s[i]];
    });
    // Read back four entries at a time, skipping empty stretches quickly.
    for (int low = 0; low < kLowValues; low += 4) {
      if ((table[low] | table[low + 1] | table[low + 2] | table[low + 3]) == 0) continue;
      for (int v = low; v < low + 4; ++v)
        if (table[v] != 0) {
          result.colors.push_back(high | v);
          result.counts.push_back(static_cast<int>(table[v]));
          table[v] = 0;
        }
    }
  }
  return result;
}

}  // namespace photoline::background_rate
