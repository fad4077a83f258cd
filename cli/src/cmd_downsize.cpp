// photoline downsize: shrink a photo to a longer side and write it.
#ifdef PHOTOLINE_HAS_Downsizer
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "Downsizer/Downsizer.h"
#include "DownsizerLib/DownsizerLib.h"
#include "cli.h"
#include "commands.h"
#include "common/paths.h"

namespace photoline::cli {
namespace {

int runDownsize(const Args& args) {
  const std::string& in = args.positional[0];
  if (!args.value("max-side")) throw UsageError("--max-side is required");
  const int maxSide = args.intValue("max-side", 0);
  const std::string method = args.value("method").value_or("area");
  std::wstring out = widenPath(args.positional[1]);

  int result = 0;
  if (method == "area") {
    result = Downsizer(readImage(in, cv::IMREAD_UNCHANGED), out.data(), maxSide, zkResamplingArea);
  } else if (method == "block") {
    result = AreaResampling(readImage(in, cv::IMREAD_UNCHANGED), out.data(), maxSide);
  } else if (method == "file") {
    std::wstring wideIn = widenPath(in);  // the library reads the file itself
    result = Downsizer_FreeImage(wideIn.data(), out.data(), maxSide, zkResamplingArea);
  } else {
    throw UsageError("--method must be area, block or file, not '" + method + "'");
  }
  emit(Json::object().set("result", result));
  return kExitOk;
}

}  // namespace

Command downsizeCommand() {
  return {"downsize",
          "IN OUT --max-side N [--method area|block|file]",
          "shrink a photo to a longer side of N and write it (area, block averaging, or read from file)",
          {{"max-side", true}, {"method", true}},
          2,
          2,
          runDownsize};
}

}  // namespace photoline::cli
#endif  // PHOTOLINE_HAS_Downsizer
