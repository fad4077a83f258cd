// The commands of photoline, in the order `photoline --help` lists them, and
// the checks that `photoline check` runs on every photo. Each entry compiles
// in when its library is built (PHOTOLINE_HAS_<library>).
#include "cli.h"
#include "commands.h"

namespace photoline::cli {

const std::vector<Command>& commandTable() {
  static const std::vector<Command> table = {
      checkCommand(),
#ifdef PHOTOLINE_HAS_ReadyFrame
      prepareCommand(),
#endif
#ifdef PHOTOLINE_HAS_SceneLift
      cutoutCommand(),
#endif
#ifdef PHOTOLINE_HAS_photoline_contours
      edgesCommand(),
#endif
#ifdef PHOTOLINE_HAS_IntricacyGauge
      complexityCommand(),
#endif
#ifdef PHOTOLINE_HAS_FlatSurround
      plainBackgroundCommand(),
#endif
#ifdef PHOTOLINE_HAS_SurroundScore
      gradeCommand(),
#endif
#ifdef PHOTOLINE_HAS_ReadyScan
      backgroundRateCommand(),
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
      bagMarginsCommand(),
#endif
#ifdef PHOTOLINE_HAS_SharpnessProbe
      focusCommand(),
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
      watermarkCommand(),
#endif
#ifdef PHOTOLINE_HAS_FrameSense
      borderCommand(),
#endif
#ifdef PHOTOLINE_HAS_LightMeter
      exposureCommand(),
#endif
#ifdef PHOTOLINE_HAS_PersonaFinder
      skinCommand(),
#endif
#ifdef PHOTOLINE_HAS_PictureFacts
      infoCommand(),
      profileCommand(),
#endif
#ifdef PHOTOLINE_HAS_Downsizer
      downsizeCommand(),
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
      diffCommand(),
#endif
#ifdef PHOTOLINE_HAS_RuleBook
      profilesCommand(),
#endif
#ifdef PHOTOLINE_HAS_BatchReport
      reportCommand(),
#endif
  };
  return table;
}

// In the order of the keys of a `photoline check` line.
const std::vector<BatchCheck>& batchChecks() {
  static const std::vector<BatchCheck> checks = {
#ifdef PHOTOLINE_HAS_IntricacyGauge
      complexityCheck(),
#endif
#ifdef PHOTOLINE_HAS_FlatSurround
      plainBackgroundCheck(),
#endif
#ifdef PHOTOLINE_HAS_SurroundScore
      gradeCheck(),
#endif
#ifdef PHOTOLINE_HAS_ReadyScan
      backgroundRateCheck(),
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
      bagMarginsCheck(),
#endif
#ifdef PHOTOLINE_HAS_SharpnessProbe
      focusCheck(),
#endif
#ifdef PHOTOLINE_HAS_FrameSense
      borderCheck(),
#endif
#ifdef PHOTOLINE_HAS_LightMeter
      exposureCheck(),
#endif
#ifdef PHOTOLINE_HAS_PersonaFinder
      skinCheck(),
#endif
#ifdef PHOTOLINE_HAS_PictureFacts
      infoCheck(),
#endif
#ifdef PHOTOLINE_HAS_OverlaySpotter
      watermarkCheck(),  // only with --mark
#endif
#ifdef PHOTOLINE_HAS_SceneLift
      cutoutCheck(),  // only with --cutout
#endif
  };
  return checks;
}

}  // namespace photoline::cli
