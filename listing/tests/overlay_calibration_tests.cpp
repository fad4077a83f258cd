// Calibration of the overlaid-text measure (run by scripts/calibrate-overlays,
// disabled in the suite): studio photos and drawn cartons with and without
// overlays, every shot JPEG-compressed once as a studio would deliver it.
// Shots of even seeds calibrate, odd seeds are held out; each half's
// accuracy, precision and recall is printed with the misses.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "listing.h"
#include "overlay_shots.h"

using namespace photoline::listing;

namespace {

// One composed shot and its true answer. The last word of the name is the kind of overlay, which
// HeldOutHalves cuts off at the last space to group its tallies, so a new kind needs a single-word
// suffix.
struct Case {
  std::string name;
  cv::Mat photo;
  bool overlay = false;
};

// Indexed by pick(6) and by (seed + i) % 6, so the length must stay in step with those sixes. The
// four-entry lists below are tied to pick(4) in the same way.
const char* kFonts[] = {"DejaVuSans-Bold.ttf", "NimbusSans-Bold.otf", "DejaVuSerif.ttf", "NimbusRoman-Regular.otf",
                        "DejaVuSansCondensed.ttf", "URWGothic-Demi.otf"};
const char* kCopyrights[] = {"© 2024 Northlight Studio", "Copyright Anna Berg Photography", "(c) 2023 PixelHouse",
                             "© Studio Lumen 2025"};
const char* kAddresses[] = {"www.shop-example.com", "bestdeals.store", "www.kitchenhaus.de", "shop.fotofix.net"};
// SAMPLE stands twice on purpose of weight: pick(4) returns it in half of the draws, the other two
// words in a quarter each.
const char* kSamples[] = {"SAMPLE", "PREVIEW", "DRAFT", "SAMPLE"};

// Called after the overlay is drawn, so mark and photo share the same compression artefacts and
// the mark is not given away by cleaner pixels.
cv::Mat compressed(const cv::Mat& photo, int quality) {
  std::vector<unsigned char> bytes;
  cv::imencode(".jpg", photo, bytes, {cv::IMWRITE_JPEG_QUALITY, quality});
  return cv::imdecode(bytes, cv::IMREAD_COLOR);
}

std::vector<std::pair<std::string, cv::Mat>> bases(unsigned seed) {
  std::vector<std::pair<std::string, cv::Mat>> out;
  const char* given = std::getenv("PHOTOLINE_CALIBRATION_IMAGES");
  // The fallback is relative to the working directory. directory_iterator throws when the folder
  // does not exist, which ends the test instead of calibrating on cartons alone.
  const std::string folder = given != nullptr ? given : "../shared/images";
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("studio_", 0) == 0) names.push_back(name);
  }
  // Directory order is unspecified, and composeCases spends its random draws base by base. Without
  // the sort, the same seed could put different overlays on a photo from one machine to another.
  std::sort(names.begin(), names.end());
  for (const auto& name : names) out.emplace_back(name, cv::imread(folder + "/" + name, cv::IMREAD_COLOR));
  // Studio photos are the same for every seed, while the cartons change with it. The last argument
  // cannot repeat between seeds, because i stays below 7: seed 0 gives 0 to 3, seed 1 gives 7 to
  // 10.
  for (unsigned i = 0; i < 4; ++i)
    out.emplace_back("carton" + std::to_string(i),
                     shots::drawLabelledCarton(1600 + 200 * i, 1600 - 100 * i, kFonts[(seed + i) % 6], seed * 7 + i));
  return out;
}

std::vector<Case> composeCases(unsigned seed) {
  // All choices for a seed come from this one engine in sequence, so adding, removing or moving a
  // draw changes every later shot. The standard leaves the distributions' algorithms and the order
  // of argument evaluation open, so figures are best compared between builds of the same
  // toolchain.
  std::mt19937 random(seed);
  const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  const auto between = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(random); };
  std::vector<Case> cases;
  for (const auto& [name, base] : bases(seed)) {
    const int shortSide = std::min(base.cols, base.rows);
    cases.push_back({name + " clean", compressed(base, 92), false});
    {
      cv::Mat p = base.clone();
      const cv::Scalar colours[] = {{128, 128, 128}, {0, 0, 0}, {40, 40, 200}, {200, 200, 200}};
      const double angle = between(20, 45) * (pick(2) ? 1 : -1);
      // Across most of the picture's diagonal, as a proof mark is laid.
      const std::string word = kSamples[pick(4)];
      const double length = std::hypot(p.cols, p.rows) * between(0.6, 0.95);
      // Turns the wanted length into a letter size, taking a letter as about 0.75 of that size
      // wide. On a 1600 x 1600 base the diagonal is 2263; at a share of 0.8 the word spans 1810,
      // and six letters give 1810 / 4.5 = 402.
      shots::drawText(p, word, kFonts[pick(6)], static_cast<int>(length / (0.75 * word.size())), colours[pick(4)],
                      between(0.3, 1.0), angle, cv::Point(p.cols / 2, p.rows / 2));
      cases.push_back({name + " diagonal", compressed(p, 90), true});
    }
    for (int kind = 0; kind < 2; ++kind) {
      // A fresh clone for each kind, so that a shot carries one mark only and its label stays
      // true.
      cv::Mat p = base.clone();
      const std::string text = kind == 0 ? kCopyrights[pick(4)] : kAddresses[pick(4)];
      const int height = static_cast<int>(shortSide * between(0.018, 0.04));
      const int corner = pick(5);
      const int mx = static_cast<int>(p.cols * 0.2), my = static_cast<int>(height * 2.5);
      // Four corners and the bottom middle, matching pick(5). The inset grows with the letters to
      // leave room for the text: at 1600 px wide and a height of 40, mx is 320 and my is 100, so
      // the left centres lie at x = 440 and the right ones at 1160.
      const cv::Point centres[] = {{mx + height * 3, my}, {p.cols - mx - height * 3, my}, {mx + height * 3, p.rows - my},
                                   {p.cols - mx - height * 3, p.rows - my}, {p.cols / 2, p.rows - my}};
      const cv::Scalar colour = pick(2) ? cv::Scalar(60, 60, 60) : cv::Scalar(150, 150, 150);
      shots::drawText(p, text, kFonts[pick(6)], height, colour, between(0.5, 1.0), 0, centres[corner]);
      cases.push_back({name + (kind == 0 ? " copyright" : " address"), compressed(p, 90), true});
    }
    {
      cv::Mat p = base.clone();
      const int diameter = static_cast<int>(shortSide * between(0.12, 0.2));
      // The point lies one diameter in from a side and from the top or bottom, each chosen on its
      // own, so all four corners occur.
      const cv::Point at(pick(2) ? diameter : p.cols - diameter, pick(2) ? diameter : p.rows - diameter);
      shots::drawLogo(p, pick(2) ? "LOGO" : "BRAND", diameter, cv::Scalar(90, 90, 90), between(0.3, 0.6), at);
      cases.push_back({name + " logo", compressed(p, 90), true});
    }
  }
  return cases;
}

struct Tally {
  int tp = 0, fp = 0, tn = 0, fn = 0;
  // The nested choice yields the counter itself, which the trailing ++ then raises: truth true and
  // said false adds one to fn.
  void add(bool truth, bool said) { (truth ? (said ? tp : fn) : (said ? fp : tn))++; }
  void print(const char* title) const {
    const int n = tp + fp + tn + fn;
    // Empty denominators get fixed values: accuracy 0 without shots, precision 1 when nothing was
    // reported, recall 1 when no shot had an overlay. A 1.000 can thus mean that there was nothing
    // to judge, so read it beside the counts.
    std::printf("%s: %d shots, accuracy %.3f, precision %.3f, recall %.3f (tp %d fp %d tn %d fn %d)\n", title, n,
                n ? double(tp + tn) / n : 0.0, tp + fp ? double(tp) / (tp + fp) : 1.0,
                tp + fn ? double(tp) / (tp + fn) : 1.0, tp, fp, tn, fn);
  }
};

}  // namespace

TEST(DISABLED_OverlayCalibration, HeldOutHalves) {
  {
    // Busy pictures, flowers with thin stems, sweets: nothing laid over them.
    const char* given = std::getenv("PHOTOLINE_CALIBRATION_IMAGES");
    const std::string folder = given != nullptr ? given : "../shared/images";
    Tally tally;
    for (const char* name : {"plant.jpg", "yellow_rose.png", "smarties.png", "bluebells_lin.jpg", "rocket.jpg",
                             "astronaut.png", "go-turns-two-280x360.jpeg"}) {
      const cv::Mat photo = cv::imread(folder + "/" + name, cv::IMREAD_COLOR);
      // A photo that cannot be read is passed over. The printed number of shots shows how many
      // were judged, two for each photo that loaded.
      if (photo.empty()) continue;
      for (const double turn : {0.0, 30.0}) {
        cv::Mat shot = photo;
        if (turn != 0) {
          const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(photo.cols / 2.f, photo.rows / 2.f), turn, 1.0);
          // Replicating the border fills the corners that turning uncovers with stretched edge
          // pixels; a constant fill would add straight, high-contrast edges that are not in the
          // picture.
          cv::warpAffine(photo, shot, m, photo.size(), cv::INTER_LINEAR, cv::BORDER_REPLICATE);
        }
        const ProductFacts product = measureProduct(shot, ListingInput{});
        const OverlayFacts facts = findOverlayText(shot, product.found ? product.mask : cv::Mat());
        // The truth is false throughout, so only fp and tn can grow. Accuracy is then the share of
        // pictures rightly left alone, and recall stays at its default of 1.
        tally.add(false, facts.found);
        if (facts.found) {
          std::string words;
          for (const auto& w : facts.words) words += w + " ";
          std::printf("  miss %s turned %.0f: found, logo %d, words [%s]\n", name, turn, facts.logo, words.c_str());
        }
      }
    }
    tally.print("other pictures, no overlay");
  }
  for (const unsigned half : {0u, 1u}) {
    Tally tally;
    std::map<std::string, Tally> byKind;
    double seconds = 0;
    int shots = 0;
    // Half 0 takes seeds 0, 2 and 4, half 1 takes 1, 3 and 5.
    for (unsigned seed = half; seed < 6; seed += 2) {
      for (const Case& c : composeCases(seed)) {
        // The product as the listing measures find it on the shot (overlay and all).
        const ProductFacts product = measureProduct(c.photo, ListingInput{});
        const cv::Mat mask = product.found ? product.mask : cv::Mat();
        // The clock covers findOverlayText alone; finding the product and its mask is done
        // beforehand and does not count in the average.
        const auto start = std::chrono::steady_clock::now();
        const OverlayFacts facts = findOverlayText(c.photo, mask);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++shots;
        tally.add(c.overlay, facts.found);
        byKind[c.name.substr(c.name.rfind(' ') + 1)].add(c.overlay, facts.found);
        if (facts.found != c.overlay) {
          std::string words;
          for (const auto& w : facts.words) words += w + " ";
          std::printf("  miss seed %u %s: found %d candidates %d words [%s]\n", seed, c.name.c_str(), facts.found,
                      facts.candidates, words.c_str());
        }
      }
    }
    tally.print(half == 0 ? "calibration (even seeds)" : "held out (odd seeds)");
    for (const auto& [kind, t] : byKind) t.print(("  " + kind).c_str());
    // shots cannot be 0 here, since bases adds four cartons for every seed even when the folder
    // holds no studio photo.
    std::printf("  %.1f ms a shot\n", 1000 * seconds / shots);
  }
}

// The cost of the overlay, colour and decode measures per photo, beside the
// photo's decode (second run of each, one thread): run with the calibration.
TEST(DISABLED_OverlayCalibration, CostBesideTheDecode) {
  const char* given = std::getenv("PHOTOLINE_CALIBRATION_IMAGES");
  const std::string folder = given != nullptr ? given : "../shared/images";
  for (const char* name : {"studio_bulb_large_white.jpg", "studio_kettle_white.jpg", "studio_mixer_white.png"}) {
    const std::string path = folder + "/" + name;
    ListingInput input;
    // measureColour and measureDecode receive no pixels, only this input, so the path is what
    // leads them to the file.
    input.path = path;
    double decode = 0, overlays = 0, file = 0, slanted = 0;
    // The second run overwrites the figures of the first, which leaves out one-time costs such as
    // a cold file cache.
    for (int run = 0; run < 2; ++run) {
      auto t0 = std::chrono::steady_clock::now();
      const cv::Mat photo = cv::imread(path, cv::IMREAD_COLOR);
      auto t1 = std::chrono::steady_clock::now();
      const ProductFacts product = measureProduct(photo, input);
      auto t2 = std::chrono::steady_clock::now();
      measureOverlays(photo, product, input);
      auto t3 = std::chrono::steady_clock::now();
      measureColour(input);
      measureDecode(input);
      auto t4 = std::chrono::steady_clock::now();
      // Timed by a separate call after t4, so this repeat is not part of the overlay time. The
      // time for measureProduct, t2 - t1, is not reported, and without a product the slanted
      // figure is close to zero.
      if (product.found) readSlantedText(photo, product.mask, *overlayEngine());
      slanted = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t4).count();
      decode = std::chrono::duration<double, std::milli>(t1 - t0).count();
      overlays = std::chrono::duration<double, std::milli>(t3 - t2).count();
      file = std::chrono::duration<double, std::milli>(t4 - t3).count();
    }
    std::printf("%s: decode %.1f ms, overlays %.1f ms (of which slanted marks %.1f ms), colour and decode walk %.2f ms\n",
                name, decode, overlays, slanted, file);
  }
}


// The overlay measure on a folder of composed shots with known answers (the
// truth.jsonl that tools/listing_shots writes): PHOTOLINE_SHOTS names the
// folder. Prints the rule's accuracy, precision and recall and every miss.
TEST(DISABLED_OverlayCalibration, ComposedShots) {
  const char* folder = std::getenv("PHOTOLINE_SHOTS");
  // Must come before folder is used, because building a std::string from a null pointer is
  // undefined. GTEST_SKIP also returns from the test.
  if (folder == nullptr) GTEST_SKIP() << "PHOTOLINE_SHOTS names no folder";
  std::ifstream truth(std::string(folder) + "/truth.jsonl");
  Tally tally;
  std::map<std::string, Tally> byKind;
  // Each line is parsed as a JSON document of its own; a blank or broken line makes parse throw
  // and ends the run.
  for (std::string text; std::getline(truth, text);) {
    const nlohmann::json line = nlohmann::json::parse(text);
    const std::string file = line["file"];
    bool overlay = false;
    // A shot counts as overlaid only if its list of failed rules holds exactly this text. If the
    // rule's wording changes in truth.jsonl but not here, every shot is taken as clean and correct
    // finds turn into false positives.
    for (const auto& rule : line["fails"]) overlay = overlay || rule == "no overlaid text or logo";
    const cv::Mat photo = cv::imread(std::string(folder) + "/" + file, cv::IMREAD_COLOR);
    if (photo.empty()) continue;  // a cut file, or a format OpenCV does not read
    ListingInput input;
    input.path = std::string(folder) + "/" + file;
    // Runs the whole listing measure, whereas HeldOutHalves calls findOverlayText directly, so the
    // product search and the input's path are part of what is judged here.
    const OverlayFacts facts = measureListing(photo, input).overlays;
    tally.add(overlay, facts.found);
    const auto& kind = line["kind"];
    // The overlay's own name is the label when there is one. Otherwise an explicit null decides:
    // {"product": null} becomes "no product", while a missing key falls back to the string "none",
    // which is not null, and lands in "no overlay".
    byKind[kind.contains("overlay") ? kind["overlay"].get<std::string>()
                                    : kind.value("product", nlohmann::json("none")).is_null()
                                          ? "no product"
                                          : "no overlay"]
        .add(overlay, facts.found);
    if (facts.found != overlay) std::printf("  miss %s: found %d %s\n", file.c_str(), facts.found, kind.dump().c_str());
  }
  tally.print("composed shots");
  for (const auto& [kind, t] : byKind) t.print(("  " + kind).c_str());
}
