// Large words laid at a slant across the product, the way stock photos are
// marked, and badges laid on the backdrop. A product measure takes such
// letters in with the product where they touch it, so they are looked for
// apart from its mask: the product's body is what stays of its mask when
// parts as thin as a large letter's stroke are opened away. A mark laid on is
// of one flat colour where it lies on the backdrop: the commonest colours
// off the body are followed over the whole picture, and pieces of one of them
// shaped like letters, of alike size and along one slanted line, make a
// word, which Tesseract reads along that line for the record.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>
#include <numeric>

#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

#include "listing.h"

namespace photoline::listing {
namespace {

constexpr int kCoarseSide = 400;          // the longer side the letters are looked for at
constexpr double kBodyRadius = 0.03;      // share of the longer side: thinner parts of the mask are no body
constexpr double kBodyPart = 0.3;         // share of the largest part of the body another part has at least
constexpr int kDeparture = 20;            // grey levels, in any channel, what is not backdrop departs from it by
constexpr double kPlainRim = 0.6;         // share of the picture's rim of the backdrop's colour at least
constexpr double kFewestPixels = 0.002;   // share of the picture a colour laid on covers at least
constexpr double kLowestLetter = 0.07;    // share of the shorter side a letter stands at least,
constexpr double kHighestLetter = 0.45;   // and at most
constexpr double kLeastSlant = 12;        // degrees off level (level lines are read by the line reader)
constexpr double kMostSlant = 70;
constexpr int kFewestLetters = 2;         // letters along one line, with the product's body between them,
constexpr int kLettersOff = 3;            // or with one of them off the body,
constexpr int kLettersOver = 4;           // or all of them over the product
constexpr float kWordConfidence = 60.f;
constexpr double kFlatLetter = 6;         // grey levels a mark's inner pixels stray from their median at most
constexpr double kSameColour = 14;        // grey levels the letters of one mark differ by at most, per channel
constexpr double kMarkSide = 0.06;        // share of the shorter side a mark's outline spans both ways at least,
constexpr double kLargestMark = 0.4;      // and at most
constexpr double kMarkInk = 0.5;          // share of its box the outline covers at most
constexpr double kMarkPiece = 0.00005;    // share of the picture a piece inside a mark covers at least
constexpr double kThinnestLetter = 0.25;  // share of its longer side a letter's box is wide at least
constexpr double kMostSolid = 0.88;       // share of its convex hull a letter with open space covers at most
constexpr double kLeastInk = 0.1;         // share of its box a letter covers at least,
constexpr double kMostInk = 0.7;          // and at most (a disc, a blotch covers more)

struct Letter {
  cv::Rect box;
  cv::Point2d centre;
  double size = 0;  // the longer side of its box
  cv::Vec3d colour;  // the median of its inner pixels
  double spread = 0; // the largest per-channel median distance from it
  int ink = 0;       // which of the colours laid on it is of
  bool offBody = false;  // it lies off the product's body
  bool solid = false;    // it fills its convex hull (a blob, or a bar of a letter)
};

// The median colour of a piece's inner pixels (its edges are blended with
// what lies around it) and how far they stray from it.
void pieceColour(const cv::Mat& coarse, const cv::Mat& piece, Letter& letter) {
  cv::Mat inner;
  cv::erode(piece, inner, cv::Mat());
  if (cv::countNonZero(inner) < 4) inner = piece;
  std::vector<cv::Point> at;
  cv::findNonZero(inner, at);
  double spread = 0;
  for (int c = 0; c < 3; ++c) {
    std::vector<int> v;
    v.reserve(at.size());
    for (const cv::Point& p : at) v.push_back(coarse(letter.box).at<cv::Vec3b>(p)[c]);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    const int median = v[v.size() / 2];
    for (int& x : v) x = std::abs(x - median);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    letter.colour[c] = median;
    spread = std::max(spread, static_cast<double>(v[v.size() / 2]));
  }
  letter.spread = spread;
}

}  // namespace

bool plainBackdrop(const cv::Mat& bgr, cv::Vec3b* colour) {
  // The backdrop's colour: the median of the picture's outer rows and columns.
  std::vector<cv::Vec3b> rim;
  for (int x = 0; x < bgr.cols; ++x) {
    rim.push_back(bgr.at<cv::Vec3b>(0, x));
    rim.push_back(bgr.at<cv::Vec3b>(bgr.rows - 1, x));
  }
  for (int y = 0; y < bgr.rows; ++y) {
    rim.push_back(bgr.at<cv::Vec3b>(y, 0));
    rim.push_back(bgr.at<cv::Vec3b>(y, bgr.cols - 1));
  }
  if (rim.empty()) return false;
  cv::Vec3b backdrop;
  for (int c = 0; c < 3; ++c) {
    std::vector<unsigned char> v;
    v.reserve(rim.size());
    for (const cv::Vec3b& p : rim) v.push_back(p[c]);
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    backdrop[c] = v[v.size() / 2];
  }
  if (colour != nullptr) *colour = backdrop;
  const auto near = std::count_if(rim.begin(), rim.end(), [&](const cv::Vec3b& p) {
    return cv::norm(cv::Vec3d(p) - cv::Vec3d(backdrop), cv::NORM_INF) <= kDeparture;
  });
  return static_cast<double>(near) >= kPlainRim * static_cast<double>(rim.size());
}

SlantedText readSlantedText(const cv::Mat& bgr, const cv::Mat& productMask, tesseract::TessBaseAPI& api) {
  SlantedText found;
  if (bgr.empty()) return found;
  const double scale = std::min(1.0, static_cast<double>(kCoarseSide) / std::max(bgr.cols, bgr.rows));
  cv::Mat coarse;
  cv::resize(bgr, coarse, cv::Size(), scale, scale, cv::INTER_AREA);
  const int longSide = std::max(coarse.cols, coarse.rows), shortSide = std::min(coarse.cols, coarse.rows);
  cv::Mat body(coarse.size(), CV_8UC1, cv::Scalar(0));
  if (!productMask.empty()) {
    cv::resize(productMask, body, coarse.size(), 0, 0, cv::INTER_AREA);
    body = body >= 128;
    const int r = std::max(1, static_cast<int>(std::lround(kBodyRadius * longSide)));
    cv::morphologyEx(body, body, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * r + 1, 2 * r + 1)));
    // The product's body is its largest part and those near its size; a
    // smaller blob the mask took in apart from it (a badge, a letter) is none.
    cv::Mat parts, partStats, partCentres;
    const int count = cv::connectedComponentsWithStats(body, parts, partStats, partCentres, 8, CV_32S);
    int largest = 0;
    for (int i = 1; i < count; ++i) largest = std::max(largest, partStats.at<int>(i, cv::CC_STAT_AREA));
    for (int i = 1; i < count; ++i)
      if (partStats.at<int>(i, cv::CC_STAT_AREA) < kBodyPart * largest) body.setTo(0, parts == i);
    cv::dilate(body, body, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5)));
  }
  // What departs from the backdrop off the product's body: letters laid on
  // the backdrop, the product's thin parts, its shadow.
  cv::Vec3b backdrop;
  if (!plainBackdrop(coarse, &backdrop)) return found;
  const auto distance = [](const cv::Mat& picture, const cv::Vec3b& colour) {
    cv::Mat d;
    cv::absdiff(picture, cv::Scalar(colour[0], colour[1], colour[2]), d);
    std::vector<cv::Mat> planes;
    cv::split(d, planes);
    return cv::Mat(cv::max(planes[0], cv::max(planes[1], planes[2])));
  };
  const cv::Mat departs = distance(coarse, backdrop) > kDeparture;
  cv::Mat off = departs & ~body;
  // The colours laid on: the commonest colours off the body, and those of the
  // whole picture apart from the backdrop (a word wholly over a product of
  // flat colour), in bins of 16 levels a channel.
  std::vector<std::pair<int, bool>> order;  // a bin, and whether it was taken off the body
  for (const cv::Mat& where : {off, departs}) {
    std::vector<int> bins(4096, 0);
    for (int y = 0; y < coarse.rows; ++y)
      for (int x = 0; x < coarse.cols; ++x)
        if (where.at<unsigned char>(y, x) != 0) {
          const cv::Vec3b p = coarse.at<cv::Vec3b>(y, x);
          ++bins[(p[0] / 16) * 256 + (p[1] / 16) * 16 + p[2] / 16];
        }
    std::vector<int> top(bins.size());
    std::iota(top.begin(), top.end(), 0);
    std::partial_sort(top.begin(), top.begin() + 3, top.end(), [&](int a, int b) { return bins[a] > bins[b]; });
    for (int k = 0; k < 3; ++k)
      if (bins[top[k]] >= kFewestPixels * coarse.total()) order.emplace_back(top[k], where.data == off.data);
  }
  std::vector<Letter> letters;
  std::vector<cv::Vec3b> colours;
  std::vector<cv::Mat> inks;  // where each colour lies
  for (const auto& [bin, offTheBody] : order) {
    const cv::Vec3b colour(static_cast<unsigned char>((bin / 256) * 16 + 8), static_cast<unsigned char>(((bin / 16) % 16) * 16 + 8),
                           static_cast<unsigned char>((bin % 16) * 16 + 8));
    // A bin beside one taken holds the same colour.
    if (std::any_of(colours.begin(), colours.end(), [&](const cv::Vec3b& c) {
          return cv::norm(cv::Vec3d(c) - cv::Vec3d(colour), cv::NORM_INF) <= 2 * kSameColour;
        }))
      continue;
    colours.push_back(colour);
    // Pixels of that colour anywhere: a mark laid on is of one colour on the
    // backdrop (and on what it covers fully).
    // A colour taken off the body is followed off it only: a product of
    // about the colour of a mark laid on (a grey mug under a grey word) would
    // join its letters into one piece.
    cv::Mat everywhere = (distance(coarse, colour) <= kSameColour) & departs;
    cv::morphologyEx(everywhere, everywhere, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)));
    const cv::Mat ink = offTheBody ? everywhere & off : everywhere;
    inks.push_back(ink);
    // A badge is looked for in the colour wherever it lies (parted where the
    // body ends, a product's stems look like an outline with pieces in it).
    cv::Mat labels, stats, centroids;
    const int count = cv::connectedComponentsWithStats(everywhere, labels, stats, centroids, 8, CV_32S);
    for (int i = 1; i < count && !found.mark; ++i) {
      // A mark: an open shape of the colour laid on (a ring, a badge's
      // outline), off the body, with pieces of the same colour inside it
      // (its letters or its figure).
      const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                         stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
      if (std::min(box.width, box.height) < kMarkSide * shortSide || std::max(box.width, box.height) > kLargestMark * shortSide)
        continue;
      if (box.x == 0 || box.y == 0 || box.br().x == coarse.cols || box.br().y == coarse.rows) continue;
      if (stats.at<int>(i, cv::CC_STAT_AREA) > kMarkInk * box.area()) continue;
      if (cv::countNonZero(body(box)) > 0) continue;
      Letter outline{box, {}, 0, {}, 0, 0};
      pieceColour(coarse, labels(box) == i, outline);
      if (outline.spread > kFlatLetter) continue;
      const cv::Rect within(box.x + box.width / 8, box.y + box.height / 8, box.width * 3 / 4, box.height * 3 / 4);
      int inside = 0;
      for (int j = 1; j < count; ++j)
        if (j != i && stats.at<int>(j, cv::CC_STAT_AREA) >= kMarkPiece * coarse.total() &&
            within.contains(cv::Point(static_cast<int>(centroids.at<double>(j, 0)), static_cast<int>(centroids.at<double>(j, 1)))))
          ++inside;
      if (inside >= 2) found.mark = true;
    }
    // The letters: pieces of the colour wherever it lies, then those off the
    // body (parted from a product of about the mark's colour) not found so.
    for (int pass = 0; pass < (offTheBody ? 2 : 1); ++pass) {
      const int pieces = pass == 0 ? count : cv::connectedComponentsWithStats(ink, labels, stats, centroids, 8, CV_32S);
      for (int i = 1; i < pieces; ++i) {
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        const double size = std::max(box.width, box.height);
        if (size < kLowestLetter * shortSide || size > kHighestLetter * shortSide) continue;
        if (box.x == 0 || box.y == 0 || box.br().x == coarse.cols || box.br().y == coarse.rows) continue;
        const double share = static_cast<double>(stats.at<int>(i, cv::CC_STAT_AREA)) / box.area();
        if (share < kLeastInk || share > kMostInk) continue;
        Letter letter{box, {centroids.at<double>(i, 0), centroids.at<double>(i, 1)}, size, {}, 0,
                      static_cast<int>(inks.size()) - 1};
        // No stick (a stem, an edge): a letter has its box's both sides. A solid
        // blob (a leaf, a dot, or a letter's bar cut off by what it crosses)
        // counts only beside a letter with open space in its outline.
        if (std::min(box.width, box.height) < kThinnestLetter * size) continue;
        const cv::Mat piece = labels(box) == i;
        std::vector<std::vector<cv::Point>> outlines;
        cv::findContours(piece.clone(), outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
        std::vector<cv::Point> all;
        for (const auto& o : outlines) all.insert(all.end(), o.begin(), o.end());
        std::vector<cv::Point> hull;
        cv::convexHull(all, hull);
        letter.solid = stats.at<int>(i, cv::CC_STAT_AREA) > kMostSolid * cv::contourArea(hull);
        pieceColour(coarse, piece, letter);
        if (letter.spread > kFlatLetter) continue;
        letter.offBody = cv::countNonZero(body(box) & (labels(box) == i)) * 2 < stats.at<int>(i, cv::CC_STAT_AREA);
        const bool seen = std::any_of(letters.begin(), letters.end(), [&](const Letter& l) {
          return std::hypot(l.centre.x - letter.centre.x, l.centre.y - letter.centre.y) < 0.3 * size &&
                 std::max(l.size, size) < 1.3 * std::min(l.size, size);
        });
        if (!seen) letters.push_back(letter);
      }
    }
  }
  if (letters.size() < kFewestLetters || letters.size() > 200) return found;

  // The slanted line through the most letters of alike size.
  struct Best {
    int votes = 0;
    double angle = 0, offset = 0, size = 0;
    cv::Point2d normal;
    int ink = 0;
  } best;
  for (std::size_t i = 0; i < letters.size(); ++i)
    for (std::size_t j = i + 1; j < letters.size(); ++j) {
      const Letter& a = letters[i];
      const Letter& b = letters[j];
      if (std::max(a.size, b.size) > 1.8 * std::min(a.size, b.size)) continue;
      if (cv::norm(a.colour - b.colour, cv::NORM_INF) > kSameColour) continue;
      const cv::Point2d d = b.centre - a.centre;
      const double apart = std::hypot(d.x, d.y);
      const double size = (a.size + b.size) / 2;
      if (apart < 0.5 * size) continue;
      const double angle = std::atan2(-d.y, d.x) * 180 / CV_PI;  // counter-clockwise, as seen
      const double slant = std::abs(std::remainder(angle, 180.0));
      if (slant < kLeastSlant || slant > kMostSlant) continue;
      const cv::Point2d normal(-d.y / apart, d.x / apart);
      const double offset = normal.dot(a.centre);
      const cv::Vec3d colour = (a.colour + b.colour) / 2;
      int votes = 0, offBody = 0, open = 0, openOff = 0;
      double low = 1e9, high = -1e9;  // where the line's letters start and end along it
      const cv::Point2d along(d.x / apart, d.y / apart);
      for (const Letter& c : letters)
        if (std::max(c.size, size) <= 1.8 * std::min(c.size, size) && std::abs(normal.dot(c.centre) - offset) < 0.3 * size &&
            cv::norm(c.colour - colour, cv::NORM_INF) <= kSameColour) {
          ++votes;
          offBody += c.offBody ? 1 : 0;
          open += c.solid ? 0 : 1;
          openOff += !c.solid && c.offBody ? 1 : 0;
          low = std::min(low, along.dot(c.centre));
          high = std::max(high, along.dot(c.centre));
        }
      // Letters all over the product count when they are many (its own print
      // is seldom a slanted line of large letters of one colour); fewer count
      // when one lies off it, two only when the product's body lies between
      // them (the middle of a word laid across it).
      bool across = votes >= kLettersOver || (votes >= kLettersOff && offBody > 0);
      if ((offBody == 0 && votes < kLettersOver) || open < std::min(2, votes - 1)) continue;
      if (votes == kFewestLetters && openOff == 0) continue;  // of two, a whole letter lies on the backdrop
      // (Between them: half a letter clear of either, so that a piece lying
      // on the body's edge does not count as lying across it.)
      for (double t = low + size / 2; !across && t <= high - size / 2 && !body.empty(); t += 1.0) {
        const cv::Point2d p = normal * offset + along * t;
        const cv::Point q(static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y)));
        across = q.inside(cv::Rect(0, 0, body.cols, body.rows)) && body.at<unsigned char>(q) != 0;
      }
      if (across && votes > best.votes) best = {votes, std::remainder(angle, 180.0), offset, size, normal, a.ink};
    }
  if (best.votes < kFewestLetters) return found;
  found.letters = best.votes;
  found.angle = best.angle;

  // The line's colour, black on white, turned level and read by Tesseract
  // for the words the record names.
  const cv::Mat grey = ~inks[best.ink];
  const cv::Point2f centre(grey.cols / 2.f, grey.rows / 2.f);
  cv::Mat turn = cv::getRotationMatrix2D(centre, -best.angle, 1.0);
  const double c = std::abs(std::cos(best.angle * CV_PI / 180)), s = std::abs(std::sin(best.angle * CV_PI / 180));
  const cv::Size out(static_cast<int>(grey.cols * c + grey.rows * s), static_cast<int>(grey.cols * s + grey.rows * c));
  turn.at<double>(0, 2) += out.width / 2.0 - centre.x;
  turn.at<double>(1, 2) += out.height / 2.0 - centre.y;
  cv::Mat level;
  cv::warpAffine(grey, level, turn, out, cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(255));
  // Where the line lands: the letters' centres, turned.
  double y = 0;
  int n = 0;
  const cv::Point2d normal = best.normal;
  for (const Letter& l : letters)
    if (std::abs(normal.dot(l.centre) - best.offset) < 0.3 * best.size) {
      y += turn.at<double>(1, 0) * l.centre.x + turn.at<double>(1, 1) * l.centre.y + turn.at<double>(1, 2);
      ++n;
    }
  y /= n;
  const int half = static_cast<int>(best.size * 0.9);
  const cv::Rect band = cv::Rect(0, static_cast<int>(y) - half, level.cols, 2 * half) & cv::Rect(0, 0, level.cols, level.rows);
  if (band.height < 8) return found;
  cv::Mat line;
  const double toReading = std::clamp(60.0 / best.size, 0.25, 3.0);
  cv::resize(level(band), line, cv::Size(), toReading, toReading, cv::INTER_AREA);
  cv::normalize(line, line, 0, 255, cv::NORM_MINMAX);
  for (const bool flip : {false, true}) {
    cv::Mat picture = line;
    if (flip) cv::rotate(line, picture, cv::ROTATE_180);
    api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api.SetImage(picture.data, picture.cols, picture.rows, 1, static_cast<int>(picture.step));
    if (api.Recognize(nullptr) != 0) {
      api.Clear();
      continue;
    }
    std::vector<std::string> words;
    int read = 0;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (it) do {
        const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
        if (!text) continue;
        const float confidence = it->Confidence(tesseract::RIL_WORD);
        int alnum = 0;
        for (const char* p = text.get(); *p != '\0'; ++p) alnum += std::isalnum(static_cast<unsigned char>(*p)) ? 1 : 0;
        if (confidence < kWordConfidence || alnum == 0) continue;
        words.emplace_back(text.get());
        read += alnum;
      } while (it->Next(tesseract::RIL_WORD));
    api.Clear();
    if (read > found.read) {
      found.read = read;
      found.words = words;
    }
  }
  return found;
}

}  // namespace photoline::listing
