// photoline grade: is the photo's border one plain background, its colour and
// spread, a grade for how clean it is, and the product's margins.
#include "cli.h"
#include "commands.h"

namespace photoline::cli {

// Describes the grade subcommand and its thirteen output keys; the values come from gradeJson,
// called through the shared photo runner. The key texts fix how a missing background is shown:
// found is 0 and the other measurements hold -1, a value outside their documented ranges, since
// colours start at 0, the grade at 26 and a variance cannot be negative. A reader should therefore
// test found before using the numbers.
Command gradeCommand() {
  return {"grade", "PHOTO", "plain-background grade, colour and spread, and the product's margins", {}, 1, 1,
          runPhotoCommand<inspect::gradeJson>,
          {{"found", "integer", "1 when the border is one uniform background, 0 when not (then colour, grade and "
                                "margins are -1)"},
           {"transparent", "integer", "1 when the photo has an alpha channel that it uses, else 0"},
           {"red", "integer", "mean red of the background, 0..255 (-1: none found)"},
           {"green", "integer", "mean green of the background, 0..255 (-1: none found)"},
           {"blue", "integer", "mean blue of the background, 0..255 (-1: none found)"},
           {"varianceRed", "number", "variance of the background's red (-1.0: none found)"},
           {"varianceGreen", "number", "variance of the background's green (-1.0: none found)"},
           {"varianceBlue", "number", "variance of the background's blue (-1.0: none found)"},
           {"grade", "integer", "how clean the background is, 26..100, 100 a flawless plain background (-1: none "
                                "found)"},
           {"top", "integer", "pixels from the top edge to the product (-1: not found)"},
           {"bottom", "integer", "pixels from the bottom edge to the product, 1 when it touches the edge (-1: not "
                                 "found)"},
           {"left", "integer", "pixels from the left edge to the product (-1: not found)"},
           {"right", "integer", "pixels from the right edge to the product, 1 when it touches the edge (-1: not "
                                "found)"}},
          "The library reads the file itself and works on a copy of about 500 pixels on the longer side; margins "
          "are in pixels of the photo. 0/1 values are integers, not true/false.",
          "  $ photoline grade shoe.jpg\n  {\"found\": 1, \"transparent\": 0, \"red\": 254, \"green\": 254, "
          "\"blue\": 253, \"varianceRed\": 0.4, \"varianceGreen\": 0.4, \"varianceBlue\": 0.5, \"grade\": 98, "
          "\"top\": 31, \"bottom\": 40, \"left\": 57, \"right\": 60}"};
}

// The function itself is handed over, not a finished Command. The language fixes no order between
// such objects in different source files, so nothing here may rely on another command's entry
// already existing.
const CommandRegistration kGradeCommand{70, gradeCommand};

}  // namespace photoline::cli
