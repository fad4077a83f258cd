// Options as people give them: short aliases, values outside their meaning
// refused with the valid range, unknown options never taken as photos.
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>

#include "cli.h"
#include "cli_test_support.h"

using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

// Calls the parser directly, without starting the program, because the option ranges tested below
// rest on it. It returns an optional, so a refused text cannot be confused with a number such as 0
// or -1.
TEST(Options, WholeNumbersAreDigitsWithAnOptionalMinus) {
  using photoline::cli::parseWholeNumber;
  EXPECT_EQ(parseWholeNumber("0"), 0);
  EXPECT_EQ(parseWholeNumber("-1"), -1);
  EXPECT_EQ(parseWholeNumber("255"), 255);
  // Each text is one that a more lenient conversion might accept in part or in full: signs, blanks
  // on either side, trailing letters, hexadecimal, exponents. The last has twenty digits and
  // exceeds the 64-bit range, so overflow has to be a refusal and not a wrapped value.
  for (const char* bad : {"", "-", "+5", " 5", "5 ", "\t5", "5x", "0x10", "1e3", "1.0", "--1", "99999999999999999999"})
    EXPECT_FALSE(parseWholeNumber(bad).has_value()) << "'" << bad << "'";
}

// Every out-of-range value is a usage error: exit 2, nothing on standard
// output, the valid range on standard error.
TEST(Options, ValuesOutsideTheirMeaningAreUsageErrorsGivingTheRange) {
  const std::string photo = samplePath("rocket.jpg");
  // The first argument has to be the command name, since the loop builds the expected help hint
  // from it. The text in says may be any part of the message, which lets some cases check the
  // range and others the quoted bad value.
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // Cases for optional commands sit behind their own build switch, since a command that is left
  // out would be answered as unknown. Where a range has ends, the cases take the first value
  // outside it, such as 256 for 0 to 255 or 251 for 0 to 250.
  const Case cases[] = {
#ifdef PHOTOLINE_HAS_FlatSurround
      {{"plain-background", "--legacy", "--tolerance", "256", photo}, "--tolerance must be a whole number from 0 to 255"},
      {{"plain-background", "--legacy", "--tolerance", "-1", photo}, "from 0 to 255, not '-1'"},
      {{"plain-background", "--legacy", "--tolerance", " 10", photo}, "not ' 10'"},
#endif
#ifdef PHOTOLINE_HAS_ReadyScan
      {{"background-rate", photo, "--tolerance", "6"}, "--tolerance must be a whole number from 0 to 5"},
      {{"background-rate", photo, "--tolerance", "+1"}, "from 0 to 5, not '+1'"},
      {{"background-rate", photo, "--color", "256,0,0"}, "--color must be R,G,B with each a whole number from 0 to 255"},
      {{"background-rate", photo, "--color", "1,-2,3"}, "not '1,-2,3'"},
      {{"background-rate", photo, "--color", "1, 2,3"}, "not '1, 2,3'"},
#endif
#ifdef PHOTOLINE_HAS_libPairCompare
      {{"diff", photo, photo, "out.png", "--threshold", "-1"}, "--threshold must be a whole number of at least 0"},
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
      {{"bag-margins", photo, "--margin", "251"}, "--margin must be -1 or a whole number from 0 to 250 (half of --width)"},
      {{"bag-margins", photo, "--margin", "-2"}, "--margin must be -1 or"},
      {{"bag-margins", photo, "--width", "0"}, "--width must be a whole number of at least 1"},
#endif
      {{"check", photo, "--jobs", "0"}, "--jobs must be a whole number from 1 to 1024"},
      {{"check", photo, "-j", "four"}, "not 'four'"},
      {{"check", photo, "--format", "xml"}, "--format must be jsonl or csv"},
      {{"check", "-j", "4", "-x", photo}, "unknown option -x"},
      {{"check", "--frobnicate", photo}, "unknown option --frobnicate"},
      {{"check", "-0", photo}, "-0 needs --files-from"},
      {{"check"}, "missing input"},
  };
  for (const auto& c : cases) {
    const auto run = runCli(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.says;
    EXPECT_TRUE(run.out.empty()) << c.says << "\n" << run.out;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    // The hint must name the command that was used, so the user is led to the right help page and
    // not to the general one.
    EXPECT_NE(run.err.find("Try 'photoline " + c.args[0] + " --help'"), std::string::npos) << run.err;
  }
}

TEST(Options, ShortAliasesAndTheEdgesOfEachRange) {
  const std::string photo = samplePath("rocket.jpg");
  // -j 4 is the job count, never two photos named "-j" and "4".
  for (const auto& args : {std::vector<std::string>{"check", "-j", "4", photo},
                                              {"check", "-j4", photo}, {"check", "--jobs=4", photo}}) {
    const auto run = runCli(args);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Exactly one line shows that the 4 was taken as the option's value; read as a photo it would
    // add a second line. The assertion also guards the index below.
    ASSERT_EQ(run.lines().size(), 1u) << run.out;
    EXPECT_EQ(run.lines()[0]["path"].get<std::string>(), photo);
  }
#ifdef PHOTOLINE_HAS_FlatSurround
  ScratchDir dir;
  const auto mask = runCli({"plain-background", photo, "-o", dir.file("mask.png")});
  EXPECT_EQ(mask.exitCode, 0) << mask.err;
  // Reading the file back proves that a decodable image was written under the name given with -o,
  // not merely that the command reported success.
  EXPECT_FALSE(cv::imread(dir.file("mask.png"), cv::IMREAD_UNCHANGED).empty());
#endif
#ifdef PHOTOLINE_HAS_ReadyScan
  // 5 is the highest tolerance accepted, the neighbour of the 6 refused above.
  EXPECT_EQ(runCli({"background-rate", photo, "--color", "0,255,0", "--tolerance", "5"}).exitCode, 0);
#endif
#ifdef PHOTOLINE_HAS_BagPlacer
  // 250 is the top of the margin range when no width is given.
  EXPECT_EQ(runCli({"bag-margins", photo, "--margin", "250"}).exitCode, 0);
  // Here -1 passes together with the smallest width: it is a value of its own, outside the range
  // that depends on the width.
  EXPECT_EQ(runCli({"bag-margins", photo, "--margin", "-1", "--width", "1"}).exitCode, 0);
#endif
#ifdef PHOTOLINE_HAS_Downsizer
  ScratchDir out;
  const auto small = runCli({"downsize", photo, "-o", out.file("small.jpg"), "--max-side", "100"});
  EXPECT_EQ(small.exitCode, 0) << small.err;
  EXPECT_EQ(small.json()["result"].get<long long>(), 1);
  // Naming the output twice, once by position and once with -o, is a usage error; neither name
  // silently wins.
  EXPECT_EQ(runCli({"downsize", photo, out.file("a.jpg"), "-o", out.file("b.jpg"), "--max-side", "9"}).exitCode, 2);
#endif
  // A photo whose name starts with '-' comes after "--".
  const auto dashed = runCli({"check", "--", "-not-an-option.jpg"});
  // Exit code 1 rather than 2 is the point: after "--" the name was accepted as a photo, and only
  // the file is missing.
  EXPECT_EQ(dashed.exitCode, 1);
  EXPECT_EQ(dashed.json()["error"].get<std::string>(), "cannot read -not-an-option.jpg: no such file");
}
