#pragma once
// The background grader: the frame along the edges of a reduced picture is cut
// into 15 x 15 blocks; flat blocks of near-identical colour are merged into
// clusters, grown pixel by pixel, checked at the four corners and graded;
// around it, the report's reduction factor and product margins.
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace photoline::background_grading {

// A block's three channel variances must sum to less than this to be flat;
// each channel variance of the winning cluster must be at most this.
constexpr double kVarianceLimit = 2.8;
// Colours closer than this (CIEDE2000) belong together.
constexpr double kColourDistanceLimit = 1.89;
constexpr int kHalfBlock = 7;
constexpr int kBlockSide = 2 * kHalfBlock + 1;
constexpr int kBlockPixels = kBlockSide * kBlockSide;
constexpr int kRings = 3;

// Label map values.
constexpr std::int16_t kFree = -1;       // frame pixel not yet in any cluster
constexpr std::int16_t kInterior = -10;  // inside the frame band: never labelled or grown into

// A colour as CIE lightness, chroma and hue (radians, as atan2 gives it).
struct Lch {
  double L = 0, C = 0, h = 0;
};
Lch toLch(double red, double green, double blue);
// CIEDE2000 difference, taking the stored chroma and hue as C' and h'.
double colourDistance(const Lch& a, const Lch& b);

// Pixel count and per-channel mean and variance (mean of squares less square of mean).
struct Stats {
  std::int64_t count = 0;
  std::array<double, 3> mean{};
  std::array<double, 3> variance{};
};
// The statistics of two sets pooled into one.
Stats pool(const Stats& a, const Stats& b);
// One pixel as a set of one with variance 0.
Stats single(int red, int green, int blue);

struct Cluster {
  Stats stats;
  Lch colour;
  std::set<int> neighbours;
};

// The grader's result: the background fields of BgGraderInfo.
struct GradeResult {
  int found = 0;
  int red = -1, green = -1, blue = -1;
  double varianceRed = -1.0, varianceGreen = -1.0, varianceBlue = -1.0;
  int grade = -1;
};

// Everything one run works on.
struct Grader {
  int w = 0, h = 0;
  std::int64_t n = 0;
  int bandRows = 0, bandCols = 0;
  bool transparent = false;
  bool failed = false;
  std::array<std::vector<std::int16_t>, 3> plane;  // red, green, blue inside the band, 0 elsewhere
  std::vector<std::int16_t> label;
  std::vector<int> seeds;  // pixel indices that start the object region
  int blockCols = 0, blockRows = 0;  // i and j of the block grid
  // Flat blocks in walk order: top-left pixel, statistics and final cluster.
  std::vector<std::array<int, 2>> flatOrigin;
  std::vector<Stats> flatStats;
  std::vector<int> flatCluster;
  std::vector<Cluster> clusters;
  std::array<int, 4> corner{-1, -1, -1, -1};  // top-left, bottom-left, bottom-right, top-right
};

// The four neighbours of pixel p in the order the growth examines them (left,
// right, above, below); -1 for a neighbour outside the picture.
inline std::array<int, 4> neighboursOf(const Grader& g, int p) {
  const int x = p % g.w, y = p / g.w;
  return {x > 0 ? p - 1 : -1, x < g.w - 1 ? p + 1 : -1, y > 0 ? p - g.w : -1, y < g.h - 1 ? p + g.w : -1};
}

// The reduced picture's w x h pixels of three bytes (red, green, blue).
GradeResult gradeBackground(const unsigned char* rgb, int w, int h, bool transparent);

// The stages, in calling order.
void splitPlanes(Grader& g, const unsigned char* rgb);
void markFrame(Grader& g);
void findFlatBlocks(Grader& g);
void mergeFlatBlocks(Grader& g);
GradeResult decideBackground(Grader& g);
void growByGrey(Grader& g);
void growByColour(Grader& g);
int checkCorners(Grader& g);
struct Vote {
  int votes = 0;
  int winner = -1;
};
std::optional<Vote> voteCorners(const Grader& g);
std::int64_t measureObjectRegion(Grader& g, int winner);

// The block grid can hold the three rings of blocks the grader walks.
bool gridHoldsRings(int w, int h);
// Cluster size at or below which the winner is too small: the pixels of the
// outermost ring of blocks, scaled down for pictures under 512 pixels.
std::int64_t ringLimit(int w, int h);
// Grade the vote's winner and decide whether it is the background; nullopt
// rejects. `objectPixels` is only read for an opaque picture.
std::optional<double> judgeWinner(const Stats& winner, int votes, bool transparent, std::int64_t pixels,
                                  std::int64_t objectPixels, std::int64_t ringLimit);

// The statistics of a pixel joined to cluster `c`, its colour recomputed.
void joinCluster(Grader& g, int c, int pixel);

// The report around the grader: how far the picture is reduced and where the
// product's margins lie.

// The factor a w x h picture is reduced by to about 500 pixels on its longer side.
float reductionFactor(int width, int height);

struct Margins {
  int top = -1, bottom = -1, left = -1, right = -1;
};

// The margins on the reduced picture (w x h pixels of red, green, blue) around
// a background of the given mean colour: top and left where the luminance first
// differs from the background's, bottom and right from the segmentation `seg`
// (its first byte of `segChannels` per pixel).
Margins measureMargins(const unsigned char* rgb, int w, int h, const unsigned char* seg, int segChannels, int red,
                       int green, int blue);

// A margin measured on the reduced picture in pixels of the original (-1 stays -1).
int scaleMargin(int margin, float factor);

}  // namespace photoline::background_grading
