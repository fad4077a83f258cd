// Area resampling with fractional pixel weights: every source pixel adds its
// share of area to the target pixels it overlaps, one target row at a time.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "downsampling.h"

namespace photoline::downsampling {
namespace {

// Where the source columns of a row go, worked out once from the column
// boundaries f = sx, 2 sx, ... (the same for every row): runs of columns that
// add wholly into one target column, each ended by the column that crosses
// the next boundary.
struct ColumnRun {
  int begin = 0, end = 0;  // columns [begin, end) add wholly into target
  int target = 0;
  bool boundary = false;   // column `end` crosses boundary f: b goes into target, 1 - b into target + 1
  bool last = false;       // that split reaches the last target column: the row ends there
  double b = 0;            // f - floor(f)
};

std::vector<ColumnRun> planColumns(int sourceCols, int targetCols, double sx) {
  std::vector<ColumnRun> runs;
  double f = sx;
  int k = static_cast<int>(f);
  ColumnRun run;
  for (int s = 0; s < sourceCols; ++s) {
    if (s != k) continue;
    run.end = s;
    run.boundary = true;
    run.b = f - std::floor(f);
    run.last = run.target + 1 == targetCols;
    runs.push_back(run);
    if (run.last) return runs;  // later columns are not used
    const int next = run.target + 1;
    run = ColumnRun();
    run.begin = s + 1;
    run.target = next;
    f += sx;
    k = static_cast<int>(f);
  }
  run.end = sourceCols;
  runs.push_back(run);
  return runs;
}

// Horizontal pass of one source row with weight w; each addition is truncated
// to an integer, as the accumulator holds integers (for w = 1 a plain integer
// addition). N is the channel count of the common photo layouts, else 0.
template <int N>
void addRow(const uchar* row, int channels, double w, const std::vector<ColumnRun>& runs,
            std::vector<std::int64_t>& acc) {
  const int n = N > 0 ? N : channels;
  const bool whole = w == 1.0;
  for (const ColumnRun& run : runs) {
    std::int64_t* a = acc.data() + static_cast<std::size_t>(run.target) * n;
    const uchar* v = row + static_cast<std::size_t>(run.begin) * n;
    const uchar* stop = row + static_cast<std::size_t>(run.end) * n;
    if (whole) {
      if constexpr (N > 0) {
        std::int64_t sum[N > 0 ? N : 1] = {};
        for (; v < stop; v += N)
          for (int c = 0; c < N; ++c) sum[c] += v[c];
        for (int c = 0; c < N; ++c) a[c] += sum[c];
      } else {
        for (; v < stop; v += n)
          for (int c = 0; c < n; ++c) a[c] += v[c];
      }
    } else {
      for (; v < stop; v += n)
        for (int c = 0; c < n; ++c) a[c] = static_cast<std::int64_t>(v[c] * w + a[c]);
    }
    if (!run.boundary) continue;
    // v now points at the boundary column. A zero share adds nothing: (int)(0 + acc) is acc.
    if (run.b != 0)
      for (int c = 0; c < n; ++c) a[c] = static_cast<std::int64_t>(v[c] * run.b * w + a[c]);
    if (run.last) return;
    std::int64_t* next = a + n;
    if (whole && run.b == 0) {
      for (int c = 0; c < n; ++c) next[c] += v[c];
    } else {
      for (int c = 0; c < n; ++c) next[c] = static_cast<std::int64_t>(v[c] * (1 - run.b) * w + next[c]);
    }
  }
}

using AddRow = void (*)(const uchar*, int, double, const std::vector<ColumnRun>&, std::vector<std::int64_t>&);

AddRow addRowFor(int channels) {
  switch (channels) {
    case 3: return addRow<3>;
    case 4: return addRow<4>;
    default: return addRow<0>;
  }
}

// One target row: each sample is acc x norm, rounded (or truncated), kept as its low byte.
void emitRow(const std::vector<std::int64_t>& acc, double norm, bool round, uchar* out) {
  const double half = round ? 0.5 : 0.0;
  for (std::size_t k = 0; k < acc.size(); ++k) out[k] = static_cast<uchar>(static_cast<std::int64_t>(acc[k] * norm + half));
}

// The source rows of one target row, in the order they are added: the rest of
// the row that crossed the previous boundary (weight 1 - a), whole rows, and
// the row that crosses this row's boundary (weight a).
struct RowSpan {
  int leadRow = -1;
  double lead = 0;
  int first = 0, end = 0;  // whole rows [first, end)
  int tailRow = -1;
  double tail = 0;
  bool round = true;       // false: the last boundary fell on the end of the source, truncate
};

// Walk the row boundaries h = sy, 2 sy, ... exactly as one pass down the
// source would, noting what each target row sums.
std::vector<RowSpan> planRows(int sourceRows, int targetRows, double sy) {
  std::vector<RowSpan> spans;
  spans.reserve(static_cast<std::size_t>(targetRows));
  double h = sy;                // next row boundary
  int g = static_cast<int>(h);  // the source row that crosses it
  RowSpan span;
  for (int j = 0; j < sourceRows; ++j) {
    if (j != g) continue;
    const double a = h - std::floor(h);
    span.end = j;
    if (a != 0) {
      span.tailRow = j;
      span.tail = a;
    }
    spans.push_back(span);
    if (static_cast<int>(spans.size()) == targetRows) return spans;
    h += sy;
    g = static_cast<int>(h);
    span = RowSpan();
    if (1 - a != 0) {
      span.leadRow = j;
      span.lead = 1 - a;
    }
    span.first = j + 1;
  }
  // The boundary was never met: the row ends with the source and is truncated.
  span.end = sourceRows;
  span.round = false;
  spans.push_back(span);
  return spans;
}

}  // namespace

bool areaResample(const cv::Mat& source, cv::Size target, cv::Mat& dst) {
  const int tC = target.width;
  const int tR = target.height;
  const double sx = tC > 0 ? static_cast<double>(source.cols) / tC : 0;
  const double sy = tR > 0 ? static_cast<double>(source.rows) / tR : 0;
  if (!canResample(source, target, sx, sy)) return false;

  const int channels = source.channels();
  // Zeroed, so a row the boundaries never reach holds zeros, not stale memory.
  cv::Mat out = cv::Mat::zeros(tR, tC, source.type());
  const double norm = 1 / (sy * sx);
  const std::vector<ColumnRun> columns = planColumns(source.cols, tC, sx);
  const std::vector<RowSpan> rows = planRows(source.rows, tR, sy);
  const AddRow addRow = addRowFor(channels);

  // Every target row depends only on its own span, so rows are summed on
  // OpenCV's worker pool; each sums in exactly the order of a single pass.
  cv::parallel_for_(cv::Range(0, static_cast<int>(rows.size())), [&](const cv::Range& range) {
    // 64-bit sums: a 32-bit row would overflow for blocks of more than about 8 million pixels.
    std::vector<std::int64_t> acc(static_cast<std::size_t>(tC) * channels);
    for (int i = range.start; i < range.end; ++i) {
      const RowSpan& span = rows[static_cast<std::size_t>(i)];
      std::fill(acc.begin(), acc.end(), 0);
      if (span.leadRow >= 0) addRow(source.ptr<uchar>(span.leadRow), channels, span.lead, columns, acc);
      for (int j = span.first; j < span.end; ++j) addRow(source.ptr<uchar>(j), channels, 1.0, columns, acc);
      if (span.tailRow >= 0) addRow(source.ptr<uchar>(span.tailRow), channels, span.tail, columns, acc);
      emitRow(acc, norm, span.round, out.ptr<uchar>(i));
    }
  });
  dst = out;
  return true;
}

}  // namespace photoline::downsampling
