// photoline bag-margins: how far a bag's outline lies from the four image edges.
#ifdef PHOTOLINE_HAS_BagPlacer
#include <opencv2/imgcodecs.hpp>

#include "BagPlacer/BagPlacer.h"
#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

constexpr int kDefaultMargin = -1;  // the library's own default (15)
constexpr int kDefaultWidth = 500;

Json bagMarginsJson(const cv::Mat& image, int margin, int width) {
  RECT rect{};
  const int result = AligmentForBags(image, nullptr, margin, width, rect);
  Json json = Json::object().set("result", result);
  // The library writes the rectangle only when it measured.
  const bool written = result == 0;
  json.set("left", written ? Json(rect.left) : Json());
  json.set("top", written ? Json(rect.top) : Json());
  json.set("right", written ? Json(rect.right) : Json());
  json.set("bottom", written ? Json(rect.bottom) : Json());
  return json;
}

int runBagMargins(const Args& args) {
  const int margin = args.intValue("margin", kDefaultMargin);
  const int width = args.intValue("width", kDefaultWidth);
  emit(bagMarginsJson(readImage(args.positional[0], cv::IMREAD_UNCHANGED), margin, width));
  return kExitOk;
}

Json bagMarginsOnPhoto(Photo& photo, const BatchOptions&) {
  return bagMarginsJson(photo.unchanged(), kDefaultMargin, kDefaultWidth);
}

}  // namespace

Command bagMarginsCommand() {
  return {"bag-margins",
          "PHOTO [--margin M] [--width W]",
          "distances from a bag's outline to the four image edges (margin -1: 15; width 500)",
          {{"margin", true}, {"width", true}},
          1,
          1,
          runBagMargins};
}

BatchCheck bagMarginsCheck() { return {"bagMargins", bagMarginsOnPhoto, false, PhotoForm::kUnchanged}; }

}  // namespace photoline::cli
#endif
