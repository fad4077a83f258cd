// photoline focus: the focus grade of a photo.
#include "cli.h"
#include "commands.h"

namespace photoline::cli {

// Describes the focus subcommand, which takes exactly one photo and no options. The grade itself
// comes from focusJson through the shared photo runner; this record supplies only the command line
// and help text.
Command focusCommand() {
  return {"focus", "PHOTO", "focus grade of a photo: 0 no sharp detail, 1 partly sharp, 2 sharp", {}, 1, 1,
          runPhotoCommand<inspect::focusJson>,
          {{"grade", "integer", "0 no sharp detail, 1 partly sharp, 2 sharp (from strong and weak edge maps)"}},
          "The photo is read in colour (alpha dropped, grey and 16-bit made 8-bit colour by the reader).",
          "  $ photoline focus shoe.jpg\n  {\"grade\": 2}"};
}

const CommandRegistration kFocusCommand{100, focusCommand};

}  // namespace photoline::cli
