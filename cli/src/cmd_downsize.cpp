// photoline downsize: shrink a photo to a longer side and write it.
#include <climits>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "Downsizer/Downsizer.h"
#include "DownsizerLib/DownsizerLib.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {
namespace {

// Shrinks one photo through one of three library entry points and prints the library's result code
// as JSON. The size option and the output path are settled first; then the method name decides who
// reads the input: area and block receive an image decoded here, while file hands over the path.
// The result code does not influence the exit code, so a refusal by the library still returns
// kExitOk and a caller has to look at the record.
int runDownsize(const Args& args) {
  const std::string& in = args.positional[0];
  if (!args.value("max-side")) throw UsageError("--max-side is required");
  // Any whole number: the resampler itself refuses 0 and less (result -2).
  const int maxSide = args.intValue("max-side", 0, INT_MIN, INT_MAX);
  const std::string method = args.value("method").value_or("area");
  // Held in a local because the library calls get a raw pointer into it, which must stay valid
  // until they return. The path comes from --output or from the second positional argument.
  std::wstring out = widenPath(outputPath(args, 1));

  // The zero is never printed: each branch below either assigns the result or throws.
  int result = 0;
  if (method == "area") {
    result = Downsizer(readImage(in, cv::IMREAD_UNCHANGED), out.data(), maxSide, zkResamplingArea);
  } else if (method == "block") {
    result = AreaResampling(readImage(in, cv::IMREAD_UNCHANGED), out.data(), maxSide);
  } else if (method == "file") {
    std::wstring wideIn = widenPath(in);  // the library reads the file itself
    // Success is 0 on this path but 1 for area and block, so a result can only be judged together
    // with the method.
    result = Downsizer_FreeImage(wideIn.data(), out.data(), maxSide, zkResamplingArea);
  } else {
    // An unknown method ends here before the input has been read, since reading happens inside the
    // branches.
    throw UsageError("--method must be area, block or file, not '" + method + "'");
  }
  emit(Json{{"result", result}});
  return kExitOk;
}

}  // namespace

// One positional argument is enough because OUT may come through --output instead; two is the
// limit.
Command downsizeCommand() {
  return {"downsize",
          "IN OUT --max-side N [--method area|block|file]",
          "shrink a photo to a longer side of N pixels and write it",
          {{"max-side", true, 'n', "N", "longer side of the result in pixels; required; 0 or less, or more than the "
                                        "photo's own, is refused (result -2)"},
           {"method", true, 0, "area|block|file", "area (default): area resampling; block: block averaging, JPEG "
                                                  "quality 85; file: the library reads IN itself"},
           {"output", true, 'o', "OUT", "the file to write, instead of the second argument; its extension picks the "
                                        "format"}},
          1,
          2,
          runDownsize,
          {{"result", "integer", "area and block: 1 written; file: 0 written, 1 unsupported, 5 IN unreadable; all: -2 "
                                 "refused (a target of 0, larger than the photo, samples wider than 8 bits, or an "
                                 "output path that does not fit), nothing written"}},
          "",
          "  $ photoline downsize shoe.jpg -o shoe-small.jpg --max-side 800\n  {\"result\": 1}"};
}

const CommandRegistration kDownsizeCommand{170, downsizeCommand};

}  // namespace photoline::cli
