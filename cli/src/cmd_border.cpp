// photoline border: does a photo carry a large, centred border outline?
#include "cli.h"
#include "commands.h"

namespace photoline::cli {

// Needs no run function of its own: runPhotoCommand is instantiated with borderJson, prints what
// it returns and ends in kExitOk. A photo without a border is therefore told by "found" alone, not
// by the exit code.
Command borderCommand() {
  return {"border", "PHOTO", "whether the photo carries a large, convex, centred border outline", {}, 1, 1,
          runPhotoCommand<inspect::borderJson>,
          {{"result", "integer", "always 0"},
           {"found", "boolean", "true when a large, convex, centred outline (a frame drawn around the photo) was found"}},
          "The photo is read as stored (alpha kept); a grey photo is made colour and 16-bit samples are divided "
          "by 257 first, so every ordinary photo gets an answer.",
          "  $ photoline border framed.png\n  {\"result\": 0, \"found\": true}"};
}

const CommandRegistration kBorderCommand{120, borderCommand};

}  // namespace photoline::cli
