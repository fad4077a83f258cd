// photoline complexity: how intricate a product's outline is.
#include "cli.h"
#include "commands.h"

namespace photoline::cli {

// Describes the complexity subcommand as one record: usage, summary, an empty option list, exactly
// one positional argument, the handler and the text for its output keys. The handler is the shared
// runPhotoCommand template instantiated with complexityJson, so no measuring happens here; when
// that function's keys change, the key texts here must follow.
Command complexityCommand() {
  return {"complexity",
          "PHOTO",
          "corner score of the product outline and its background holes (null when no product is found)",
          {},
          1,
          1,
          runPhotoCommand<inspect::complexityJson>,
          {{"result", "integer", "0 done; 2 the photo holds no pixels"},
           {"cornerScore", "integer|null", "corners of the simplified outline and of the background holes on strong "
                                           "edges: 1 or more, higher is more intricate; -1 with result 2; null when "
                                           "no product outline was found"}},
          "The photo is read in colour. The gauge prints debug values (to standard error).",
          "  $ photoline complexity bag.jpg\n  {\"result\": 0, \"cornerScore\": 37}"};
}

const CommandRegistration kComplexityCommand{50, complexityCommand};

}  // namespace photoline::cli
