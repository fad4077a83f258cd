// The bagMargins key: how far a bag's outline lies from the four image edges.
#include "BagPlacer/BagPlacer.h"
#include "inspect.h"

namespace photoline::inspect {

Json bagMarginsJson(const cv::Mat& image, int margin, int width) {
  RECT rect{};
  const int result = AligmentForBags(image, nullptr, margin, width, rect);
  // The library writes the rectangle only when it measured.
  const bool written = result == 0;
  return Json{{"result", result},
              {"left", written ? Json(rect.left) : Json()},
              {"top", written ? Json(rect.top) : Json()},
              {"right", written ? Json(rect.right) : Json()},
              {"bottom", written ? Json(rect.bottom) : Json()}};
}

namespace {

// Read as stored (alpha kept), grey made colour and 16-bit made 8-bit: the
// export takes 8-bit colour only.
Json bagMarginsOnPhoto(Photo& photo, const BatchOptions&) {
  return bagMarginsJson(photo.eightBit(), kBagMarginsDefaultMargin, kBagMarginsDefaultWidth);
}

BatchCheck bagMarginsCheck() { return {"bagMargins", bagMarginsOnPhoto, false, PhotoForm::kUnchanged}; }

}  // namespace

const CheckRegistration kBagMarginsCheck{50, bagMarginsCheck};

}  // namespace photoline::inspect
