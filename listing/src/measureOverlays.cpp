// Text laid over the picture: strokes that stand out from the backdrop
// outside the product, grouped into lines, each line turned level and read by
// Tesseract. Only those candidate lines are read, never the whole photo; what
// is printed on the product itself lies inside its mask and is not looked at.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

#include <dlfcn.h>

#include <opencv2/imgproc.hpp>
#include <tesseract/baseapi.h>

#include "listing.h"

namespace photoline::listing {
namespace {

constexpr int kWorkingSide = 1200;      // the longer side the strokes are looked for at
constexpr int kStrokeRadius = 12;       // strokes up to about twice this wide (working pixels) stand out
constexpr double kProductCore = 0.012;  // the product's parts thinner than twice this share of the longer side
                                        // are no part of its core (letters a product measure took in with it)
constexpr int kStrokeContrast = 28;     // grey levels a stroke departs from its surroundings by, in any channel
constexpr int kProductGuard = 3;        // working pixels around the product that belong to it
constexpr int kSmallestMark = 6;        // pixels of the smallest stroke piece kept
constexpr int kSmallestLetter = 7;      // working pixels: lower pieces are no letters
constexpr int kMostPieces = 800;        // a backdrop with more stroke pieces is texture, not text
constexpr std::size_t kMostLines = 10;  // candidate lines read per photo, the largest first
constexpr int kReadingHeight = 44;      // pixels a line's letters are scaled to for reading
constexpr double kLargestPicture = 200000;  // pixels: a line picture larger than this is no line of text
constexpr float kWordConfidence = 70.f;
constexpr std::size_t kLongWord = 8;           // letters and digits of a word read at a lower confidence,
constexpr float kLongWordConfidence = 50.f;    // that one
constexpr float kAddressConfidence = 30.f;     // a long word that reads as a web or mail address
constexpr std::size_t kThickenedText = 6;  // letters and digits a line read thickened has at least
constexpr std::size_t kShortestText = 4;  // letters and digits that make a line text (three are read out of leaves)
constexpr float kLetterConfidence = 85.f;
constexpr double kMarkSide = 0.04;      // a mark's box is at least this share of the shorter side both ways,
constexpr double kLargestMark = 0.35;   // at most this share of the longer side,
constexpr double kMarkInk = 0.6;        // its strokes cover at most this share of its box (an eighth of it at least)
constexpr double kMarkApart = 0.015;    // and it stands this share of the longer side apart from the product  // lines of fewer letters count towards text only when read this surely

struct Piece {
  cv::Rect box;
  int label = 0;
  int area = 0;  // stroke pixels
};

struct Line {
  std::vector<int> pieces;
  cv::Rect box;
  int area = 0;
};

// Union-find over the pieces.
int root(std::vector<int>& parent, int i) {
  while (parent[i] != i) i = parent[i] = parent[parent[i]];
  return i;
}

// Pieces join a line when the gap between their boxes is under their height
// and their heights are alike: letters of a word, words of a line.
std::vector<Line> groupPieces(const std::vector<Piece>& pieces) {
  const int n = static_cast<int>(pieces.size());
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  for (int i = 0; i < n; ++i) {
    const cv::Rect& a = pieces[i].box;
    for (int j = i + 1; j < n; ++j) {
      const cv::Rect& b = pieces[j].box;
      const int high = std::max(a.height, b.height);
      const int low = std::min(a.height, b.height);
      if (high > 3 * low + 4) continue;
      const int gapX = std::max(a.x, b.x) - std::min(a.x + a.width, b.x + b.width);
      const int gapY = std::max(a.y, b.y) - std::min(a.y + a.height, b.y + b.height);
      const int reach = std::max(3, (high * 4) / 5);
      if (gapX <= reach && gapY <= reach) parent[root(parent, j)] = root(parent, i);
    }
  }
  std::vector<int> lineOf(n, -1);
  std::vector<Line> lines;
  for (int i = 0; i < n; ++i) {
    const int r = root(parent, i);
    if (lineOf[r] < 0) {
      lineOf[r] = static_cast<int>(lines.size());
      lines.push_back({{}, pieces[i].box, 0});
    }
    Line& line = lines[lineOf[r]];
    line.pieces.push_back(i);
    line.box |= pieces[i].box;
  }
  return lines;
}

// A web or mail address: "www." or "@" in it, or a name ending in a dot and a
// common top-level domain. Tesseract reads addresses with low confidence (no
// dictionary has them, and their dashes and dots are guessed).
bool looksLikeAddress(const std::string& word) {
  std::string w;
  for (const char c : word) w += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (w.find("www.") != std::string::npos || w.find('@') != std::string::npos) return true;
  for (const char* end : {".com", ".net", ".org", ".de", ".shop", ".store", ".co", ".uk", ".fr", ".eu", ".io", ".info"}) {
    const std::size_t at = w.rfind(end);
    if (at != std::string::npos && at > 0) {
      const std::size_t after = at + std::strlen(end);
      if (after == w.size() || !std::isalpha(static_cast<unsigned char>(w[after]))) return true;
    }
  }
  return false;
}

struct Reading {
  std::vector<std::string> words;
  std::size_t letters = 0;  // letters and digits in the words kept
  float confidence = 0;     // mean over the words kept
};

// Words Tesseract reads with confidence in a black-on-white line picture.
Reading readLine(tesseract::TessBaseAPI& api, const cv::Mat& picture, bool oneLine) {
  Reading reading;
  api.SetPageSegMode(oneLine ? tesseract::PSM_SINGLE_LINE : tesseract::PSM_SINGLE_BLOCK);
  api.SetImage(picture.data, picture.cols, picture.rows, 1, static_cast<int>(picture.step));
  if (api.Recognize(nullptr) != 0) return reading;
  std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
  if (!it) return reading;
  float sum = 0;
  do {
    const std::unique_ptr<char[]> text(it->GetUTF8Text(tesseract::RIL_WORD));
    if (!text) continue;
    const float confidence = it->Confidence(tesseract::RIL_WORD);
    std::string word;
    std::size_t letters = 0;
    for (const char* c = text.get(); *c != '\0'; ++c) {
      if (std::isalnum(static_cast<unsigned char>(*c))) ++letters;
      word += *c;
    }
    // A long word is seldom read out of a product's edge or a shadow by
    // chance: a web address, whose dashes and dots lower its confidence, is
    // kept at a lower one.
    const bool sure = confidence >= kWordConfidence || (letters >= kLongWord && confidence >= kLongWordConfidence) ||
                      (letters >= kLongWord && confidence >= kAddressConfidence && looksLikeAddress(word));
    if (!sure || letters == 0) continue;
    reading.words.push_back(word);
    reading.letters += letters;
    sum += confidence;
  } while (it->Next(tesseract::RIL_WORD));
  api.Clear();
  if (!reading.words.empty()) reading.confidence = sum / static_cast<float>(reading.words.size());
  return reading;
}

// The photo's pixels along the line (grey, full resolution), turned so that
// the line runs level, scaled so that its letters stand kReadingHeight pixels
// tall and stretched to the full grey range.
cv::Mat linePicture(const cv::Mat& grey, const cv::RotatedRect& along, double letterHeight, bool flip) {
  double angle = along.angle;
  cv::Size2f size = along.size;
  if (size.width < size.height) {
    angle += 90;
    std::swap(size.width, size.height);
  }
  if (flip) angle += 180;
  const double scale = std::clamp(kReadingHeight / std::max(1.0, letterHeight), 0.1, 4.0);
  const double pad = letterHeight * 0.5;
  const cv::Size out(static_cast<int>((size.width + 2 * pad) * scale), static_cast<int>((size.height + 2 * pad) * scale));
  if (out.width <= 8 || out.height <= 8 || static_cast<double>(out.width) * out.height > kLargestPicture) return {};
  cv::Mat turn = cv::getRotationMatrix2D(along.center, angle, scale);
  turn.at<double>(0, 2) += out.width / 2.0 - along.center.x;
  turn.at<double>(1, 2) += out.height / 2.0 - along.center.y;
  cv::Mat level;
  cv::warpAffine(grey, level, turn, out, scale < 1 ? cv::INTER_AREA : cv::INTER_CUBIC, cv::BORDER_REPLICATE);
  cv::normalize(level, level, 0, 255, cv::NORM_MINMAX);
  return level;
}

// A mark laid on the backdrop (a logo, a badge, text too faint or fancy to
// read): a group of strokes of some size standing apart from the product and
// from the picture's edges, with open space between its strokes (a blotch
// or a speck of dust is solid or small).
bool isMark(const Line& line, const cv::Mat& whole) {
  const cv::Rect& b = line.box;
  const int shortSide = std::min(whole.cols, whole.rows);
  const int longSide = std::max(whole.cols, whole.rows);
  if (std::min(b.width, b.height) < kMarkSide * shortSide || std::max(b.width, b.height) > kLargestMark * longSide)
    return false;
  if (b.x <= 1 || b.y <= 1 || b.x + b.width >= whole.cols - 1 || b.y + b.height >= whole.rows - 1) return false;
  if (line.area > kMarkInk * b.area() || line.area < kMarkInk / 8 * b.area()) return false;
  const int apart = static_cast<int>(std::lround(kMarkApart * longSide));
  const cv::Rect around = cv::Rect(b.x - apart, b.y - apart, b.width + 2 * apart, b.height + 2 * apart) &
                          cv::Rect(0, 0, whole.cols, whole.rows);
  return cv::countNonZero(whole(around)) == 0;
}

}  // namespace

// One Tesseract engine per thread, made on its first use (loading the English
// model takes a tenth of a second) and kept for the thread's later photos.
tesseract::TessBaseAPI* overlayEngine() {
  thread_local std::unique_ptr<tesseract::TessBaseAPI> api;
  thread_local bool failed = false;
  if (!api && !failed) {
    // Tesseract asks OpenMP for four threads per line, which wait by
    // spinning: on a busy machine a line then takes seconds instead of a
    // tenth. With OpenMP's dynamic adjustment on (this thread's setting)
    // the runtime gives it only the cores that are idle. OpenMP comes with
    // Tesseract; nothing else here uses it.
    using SetDynamic = void (*)(int);
    if (const auto set = reinterpret_cast<SetDynamic>(dlsym(RTLD_DEFAULT, "omp_set_dynamic"))) set(1);
    auto made = std::make_unique<tesseract::TessBaseAPI>();
    if (made->Init(nullptr, "eng", tesseract::OEM_LSTM_ONLY) == 0) {
      made->SetVariable("debug_file", "/dev/null");
      api = std::move(made);
    } else {
      failed = true;
    }
  }
  return api.get();
}

cv::Mat strokeContrast(const cv::Mat& bgr) {
  const cv::Mat kernel =
      cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kStrokeRadius + 1, 2 * kStrokeRadius + 1));
  std::vector<cv::Mat> planes;
  cv::split(bgr, planes);
  cv::Mat contrast(bgr.size(), CV_8UC1, cv::Scalar(0));
  for (const cv::Mat& plane : planes) {
    cv::Mat dark, light;
    cv::morphologyEx(plane, dark, cv::MORPH_BLACKHAT, kernel);
    cv::morphologyEx(plane, light, cv::MORPH_TOPHAT, kernel);
    contrast = cv::max(contrast, cv::max(dark, light));
  }
  return contrast;
}

// Level lines of text and marks on the backdrop.
static OverlayFacts findLevelText(const cv::Mat& bgr, const cv::Mat& productMask) {
  OverlayFacts facts;
  if (bgr.empty()) return facts;
  facts.measured = true;
  const double scale = std::min(1.0, static_cast<double>(kWorkingSide) / std::max(bgr.cols, bgr.rows));
  cv::Mat work = bgr;
  if (scale < 1.0) cv::resize(bgr, work, cv::Size(), scale, scale, cv::INTER_AREA);
  cv::Mat product(work.size(), CV_8UC1, cv::Scalar(0));
  cv::Mat whole(work.size(), CV_8UC1, cv::Scalar(0));  // all of the product
  if (!productMask.empty()) {
    cv::resize(productMask, product, work.size(), 0, 0, cv::INTER_NEAREST);
    whole = product.clone();
    // The product's core: what stays of it when its thin parts are opened away.
    const int core = std::max(1, static_cast<int>(std::lround(kProductCore * std::max(work.cols, work.rows))));
    cv::morphologyEx(product, product, cv::MORPH_OPEN,
                     cv::getStructuringElement(cv::MORPH_RECT, cv::Size(2 * core + 1, 2 * core + 1)));
    cv::dilate(product, product,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kProductGuard + 1, 2 * kProductGuard + 1)));
  }

  // Strokes on the backdrop.
  const cv::Mat allStrokes = strokeContrast(work) >= kStrokeContrast;
  cv::Mat strokes = allStrokes.clone();
  strokes.setTo(0, product);
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(strokes, labels, stats, centroids, 8, CV_32S);
  std::vector<Piece> pieces;
  cv::Mat refused(work.size(), CV_8UC1, cv::Scalar(0));
  const auto keep = [&](const cv::Mat& stat, int i, int label) {
    const cv::Rect box(stat.at<int>(i, cv::CC_STAT_LEFT), stat.at<int>(i, cv::CC_STAT_TOP),
                       stat.at<int>(i, cv::CC_STAT_WIDTH), stat.at<int>(i, cv::CC_STAT_HEIGHT));
    const int area = stat.at<int>(i, cv::CC_STAT_AREA);
    if (area < kSmallestMark) return true;
    // A frame drawn around the picture, a line along it (thinner than a
    // letter), a blotch as large as half the picture: no letters.
    const bool wide = box.width > work.cols / 2, tall = box.height > work.rows / 2;
    if ((wide && tall) || (wide && box.height < kSmallestLetter) || (tall && box.width < kSmallestLetter)) return false;
    pieces.push_back({box, label, area});
    return true;
  };
  for (int i = 1; i < count; ++i) {
    if (keep(stats, i, i)) continue;
    const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                       stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
    refused(box).setTo(255, labels(box) == i);
  }
  // A piece too large to be a letter may be letters joined to the product's
  // thin parts (a leg, a handle) left outside its core: parted where all of
  // the product ends, its pieces are looked at too.
  if (!productMask.empty() && cv::countNonZero(refused) > 0) {
    cv::Mat apart;
    cv::dilate(whole, apart,
               cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(2 * kProductGuard + 1, 2 * kProductGuard + 1)));
    cv::Mat rest = refused & ~apart;
    cv::Mat restLabels, restStats, restCentroids;
    const int parts = cv::connectedComponentsWithStats(rest, restLabels, restStats, restCentroids, 8, CV_32S);
    for (int j = 1; j < parts && static_cast<int>(pieces.size()) <= kMostPieces; ++j) {
      const std::size_t before = pieces.size();
      keep(restStats, j, count + j);
      if (pieces.size() == before) continue;
      const cv::Rect& box = pieces.back().box;
      labels(box).setTo(count + j, restLabels(box) == j);
    }
  }
  facts.candidates = 0;
  if (pieces.empty() || static_cast<int>(pieces.size()) > kMostPieces) return facts;  // nothing, or texture

  std::vector<Line> lines = groupPieces(pieces);
  for (Line& line : lines)
    for (const int i : line.pieces) line.area += pieces[i].area;
  facts.logo = std::any_of(lines.begin(), lines.end(), [&](const Line& line) { return isMark(line, whole); });
  lines.erase(std::remove_if(lines.begin(), lines.end(),
                             [&](const Line& line) {
                               // A line of letters: several pieces, or one piece long like a
                               // joined word, or one with open space in it like a badge.
                               const cv::Rect& b = line.box;
                               if (std::min(b.width, b.height) < kSmallestLetter) return true;
                               if (line.pieces.size() >= 2) return false;
                               const bool sparse = line.area * 2 < b.area() && std::min(b.width, b.height) >= 2 * kSmallestLetter;
                               return !sparse && std::max(b.width, b.height) < 2 * std::min(b.width, b.height);
                             }),
              lines.end());
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.area > b.area; });
  if (lines.size() > kMostLines) lines.resize(kMostLines);
  facts.candidates = static_cast<int>(lines.size());
  if (lines.empty()) {
    facts.found = facts.logo;
    return facts;
  }
  // What is read: the photo in grey with the product's core painted over in
  // the backdrop's grey, so that its print and edges do not mix into a line.
  cv::Mat grey;
  cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
  if (cv::countNonZero(product) > 0) {
    cv::Mat cover;
    cv::resize(product, cover, grey.size(), 0, 0, cv::INTER_NEAREST);
    const cv::Scalar backdrop = cv::mean(grey, ~cover);
    grey.setTo(backdrop, cover);
  }
  tesseract::TessBaseAPI* api = overlayEngine();
  if (api == nullptr) {
    facts.measured = false;
    return facts;
  }

  std::size_t scattered = 0;
  for (const Line& line : lines) {
    std::vector<cv::Point> points;
    std::vector<int> heights;
    // The line runs along the least rectangle around its stroke pixels.
    for (const int i : line.pieces) {
      const cv::Rect& box = pieces[i].box;
      std::vector<cv::Point> inside;
      cv::findNonZero(labels(box) == pieces[i].label, inside);
      for (const cv::Point& p : inside) points.push_back(p + box.tl());
    }
    cv::RotatedRect along = cv::minAreaRect(points);
    along.center = cv::Point2f(static_cast<float>(along.center.x / scale), static_cast<float>(along.center.y / scale));
    along.size = cv::Size2f(static_cast<float>(along.size.width / scale), static_cast<float>(along.size.height / scale));
    for (const int i : line.pieces) heights.push_back(pieces[i].box.height);
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    const double pieceHeight = heights[heights.size() / 2] / scale;
    // The letters' height: the line's thickness when it is one line of text,
    // the pieces' height in a block of several lines.
    const double thickness = std::min(along.size.width, along.size.height);
    const bool oneLine = thickness <= 2.2 * pieceHeight;
    const double letterHeight = oneLine ? thickness : pieceHeight;
    Reading best;
    // Read as it is, upside down, then (when neither reads as text) with its
    // strokes thickened: Tesseract misreads letters drawn with thin single
    // strokes, as a plotter font draws them.
    for (int attempt = 0; attempt < 4; ++attempt) {
      const bool flip = attempt % 2 == 1, thick = attempt >= 2;
      if (thick && best.letters >= kShortestText) break;
      cv::Mat picture = linePicture(grey, along, letterHeight, flip);
      if (picture.empty()) break;
      if (thick) {
        // The strokes are the side away from the picture's median (its backdrop).
        cv::Mat sorted = picture.reshape(1, 1).clone();
        std::nth_element(sorted.begin<unsigned char>(), sorted.begin<unsigned char>() + sorted.cols / 2,
                         sorted.end<unsigned char>());
        const bool darkStrokes = sorted.at<unsigned char>(0, sorted.cols / 2) >= 128;
        const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
        if (darkStrokes) cv::erode(picture, picture, square);
        else cv::dilate(picture, picture, square);
      }
      Reading reading = readLine(*api, picture, oneLine);
      // Thickened, leaves and stems read as letters too: only a sure and long
      // reading counts.
      if (thick && (reading.confidence < kLetterConfidence || reading.letters < kThickenedText)) continue;
      if (reading.letters > best.letters || (reading.letters == best.letters && reading.confidence > best.confidence))
        best = std::move(reading);
      if (best.letters >= kShortestText && best.confidence >= 85) break;
    }
    if (best.letters >= kShortestText) {
      facts.found = true;
    } else if (best.letters == 0 || best.confidence < kLetterConfidence) {
      continue;
    }
    // Letters of a large word whose middle lies over the product are read
    // apart: together they make text when they add up to a word's letters.
    scattered += best.letters;
    facts.words.insert(facts.words.end(), best.words.begin(), best.words.end());
  }
  if (scattered >= kShortestText) facts.found = true;
  if (!facts.found) facts.words.clear();
  facts.found = facts.found || facts.logo;
  return facts;
}

OverlayFacts findOverlayText(const cv::Mat& bgr, const cv::Mat& productMask) {
  OverlayFacts facts = findLevelText(bgr, productMask);
  // A mark stands on a backdrop: on a scene or a wallpaper, groups of strokes
  // that read as no text are the picture's own.
  if (facts.logo && facts.words.empty() && !plainBackdrop(bgr, nullptr)) facts.found = facts.logo = false;
  if (!facts.measured || facts.found) return facts;
  tesseract::TessBaseAPI* api = overlayEngine();
  if (api == nullptr) return facts;
  // A large word laid at a slant across the product.
  const SlantedText slanted = readSlantedText(bgr, productMask, *api);
  if (slanted.letters > 0) {
    facts.found = true;
    facts.words = slanted.words;
  }
  if (slanted.mark) facts.found = facts.logo = true;
  return facts;
}

OverlayFacts measureOverlays(const cv::Mat& bgr, const ProductFacts& product, const ListingInput&) {
  if (!product.found) return findOverlayText(bgr, cv::Mat());
  // The product's contact shadow belongs with it: no overlay lies in it.
  cv::Mat mask = product.mask;
  if (!product.shadow.empty() && product.shadow.size() == mask.size()) mask = mask | product.shadow;
  return findOverlayText(bgr, mask);
}

}  // namespace photoline::listing
