// photoline bag-margins: how far a bag's outline lies from the four image edges.
#include <climits>
#include <optional>
#include <string>

#include "cli.h"
#include "commands.h"

namespace photoline::cli {
namespace {

constexpr int kDefaultMargin = inspect::kBagMarginsDefaultMargin;  // the library's own default (15)
// The help text below spells out 15 and 500 as plain text, so a change of either library constant
// needs a change there too.
constexpr int kDefaultWidth = inspect::kBagMarginsDefaultWidth;

int runBagMargins(const Args& args) {
  // Read before the margin, whose upper limit depends on it.
  const int width = args.intValue("width", kDefaultWidth, 1, INT_MAX);
  // -1 stands for the library's 15; a margin wider than half the working
  // width would leave nothing to measure.
  const auto text = args.value("margin");
  const auto margin = text ? parseWholeNumber(*text) : std::optional<long long>(kDefaultMargin);
  // An unparsed margin is tested first, since *margin needs a value. The half is a whole-number
  // division: width 500 allows 0 to 250, width 5 allows 0 to 2, and width 1 only 0 or -1. This
  // limit also makes the cast to int below lossless.
  if (!margin || (*margin != -1 && (*margin < 0 || *margin > width / 2)))
    throw UsageError("--margin must be -1 or a whole number from 0 to " + std::to_string(width / 2) +
                     " (half of --width), not '" + text.value_or("") + "'");
  Photo photo(args.positional[0]);
  // eightBit() is called inside the body, so an OpenCV error during the conversion gets the same
  // layout wording as one from the measurement.
  emit(onPhoto("bag-margins", photo,
               [&] { return inspect::bagMarginsJson(photo.eightBit(), static_cast<int>(*margin), width); }));
  // The exit code does not follow the measurement: a refused photo, with "result" 1 and null
  // distances, still ends in kExitOk.
  return kExitOk;
}

}  // namespace

Command bagMarginsCommand() {
  return {"bag-margins",
          "PHOTO [--margin M] [--width W]",
          "distances from a bag's outline to the four image edges",
          {{"margin", true, 0, "M", "extra room kept around the outline while it is found, in working pixels: -1 "
                                    "(default) means 15, else 0 to half of --width"},
           {"width", true, 0, "W", "working width: wider photos are reduced to it first; 1 or more, default 500"}},
          1,
          1,
          runBagMargins,
          {{"result", "integer", "0 measured; 1 refused (no pixels): the four distances are then null"},
           {"left", "integer|null", "pixels from the left image edge to the bag"},
           {"top", "integer|null", "pixels from the top image edge to the bag"},
           {"right", "integer|null", "pixels from the right image edge to the bag"},
           {"bottom", "integer|null", "pixels from the bottom image edge to the bag"}},
          "The photo is read as stored; a transparent surround counts as white, a grey photo is made colour and "
          "16-bit samples are divided by 257. Distances are in pixels of the photo.",
          "  $ photoline bag-margins bag.png --width 500\n  {\"result\": 0, \"left\": 100, \"top\": 60, "
          "\"right\": 96, \"bottom\": 51}"};
}

const CommandRegistration kBagMarginsCommand{90, bagMarginsCommand};

}  // namespace photoline::cli
