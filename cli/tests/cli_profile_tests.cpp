// check --profile and photoline profiles, on composed product shots.
#include <gtest/gtest.h>

#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli_test_support.h"
#include "product_shots.h"

using photoline::Json;
using photoline::testkit::drawProductShot;
using photoline::testkit::ProductShot;
using photoline::testkit::runCli;
using photoline::testkit::ScratchDir;

namespace {

// Joins the failed rules' names with commas in the order of the verdict, giving an empty string
// when none failed. Comparing the result with a single name therefore also proves that no second
// rule failed.
std::string failedRules(const Json& line) {
  std::string names;
  for (const auto& f : line["verdict"]["failed"]) names += (names.empty() ? "" : ",") + f["rule"].get<std::string>();
  return names;
}

// The five shots of a marketplace main image: one good, four each breaking one rule.
struct Shots {
  // Tests reach this folder through the struct to put further files beside the shots, as the
  // broken.jpg of the next test.
  ScratchDir dir;
  std::string good, grey, wide, framed, small;
  Shots() {
    good = dir.file("good.png");
    cv::imwrite(good, drawProductShot({}));
    ProductShot g;
    g.background = cv::Scalar(235, 235, 235);
    grey = dir.file("grey.png");
    cv::imwrite(grey, drawProductShot(g));
    ProductShot w;
    w.fill = 0.5;
    wide = dir.file("wide.png");
    cv::imwrite(wide, drawProductShot(w));
    ProductShot f;
    f.framed = true;
    framed = dir.file("framed.png");
    cv::imwrite(framed, drawProductShot(f));
    cv::Mat s;
    // The size is width by height, so the longest side is 480, the value the "longest side"
    // failure must report. INTER_AREA averages the source pixels when shrinking, which keeps the
    // small shot free of aliasing.
    cv::resize(drawProductShot({}), s, {480, 384}, 0, 0, cv::INTER_AREA);
    small = dir.file("small.png");
    cv::imwrite(small, s);
  }
};

}  // namespace

// Output lines are matched to photos by position, so the order of the arguments, of the lines and
// of the expected names must stay the same.
TEST(CliCheckProfile, MarketplaceMainPassesTheGoodShotAndNamesEachBrokenRule) {
  Shots shots;
  const auto run = runCli({"check", "--profile", "marketplace-main", shots.good, shots.grey, shots.wide,
                           shots.framed, shots.small});
  // Code 3 means every photo was read but at least one failed its profile. The good shot alone, at
  // the end of this test, gives 0.
  EXPECT_EQ(run.exitCode, 3) << run.err;
  const auto lines = run.lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_TRUE(lines[0]["verdict"]["pass"].get<bool>()) << lines[0]["verdict"].dump();
  EXPECT_EQ(lines[0]["verdict"]["profile"].get<std::string>(), "marketplace-main");
  const char* expected[] = {"", "white background", "product fills the frame", "no border", "longest side"};
  // Starts at 1 because the good shot was checked above; its empty entry only keeps the indexes
  // aligned.
  for (std::size_t i = 1; i < 5; ++i) {
    EXPECT_FALSE(lines[i]["verdict"]["pass"].get<bool>());
    EXPECT_EQ(failedRules(lines[i]), expected[i]) << lines[i]["verdict"].dump();
  }
  // Each failure says what was measured against which limit.
  const Json& grey = lines[1]["verdict"]["failed"][0];
  // The backdrop of 235 earns no partial credit for being nearly white: the measured value is
  // exactly 0.0 against the limit of 0.2.
  EXPECT_EQ(grey["value"].get<double>(), 0.0);
  EXPECT_EQ(grey["limit"].get<double>(), 0.2);
  EXPECT_FALSE(grey["reason"].get<std::string>().empty());
  EXPECT_LT(lines[2]["verdict"]["failed"][0]["value"].get<double>(), 0.6);
  EXPECT_EQ(lines[4]["verdict"]["failed"][0]["value"].get<long long>(), 480);
  // The profile measures the frame against pure white.
  EXPECT_EQ(lines[1]["backgroundRate"]["R"].get<long long>(), 255);
  EXPECT_EQ(lines[1]["backgroundRate"]["G"].get<long long>(), 255);

  const auto good = runCli({"check", "--profile", "marketplace-main", shots.good});
  EXPECT_EQ(good.exitCode, 0) << good.out;
}

// Runs the same two files with and without a profile, so that the lines can be compared pair by
// pair.
TEST(CliCheckProfile, AddsOnlyTheVerdictAndAnUnreadablePhotoFailsWithExitOne) {
  Shots shots;
  const std::string broken = shots.dir.file("broken.jpg");
  // The temporary stream is closed at the end of this statement, so the text is on disk before the
  // command starts.
  std::ofstream(broken) << "not an image";
  const auto plain = runCli({"check", shots.good, broken});
  const auto judged = runCli({"check", "--profile", "catalogue-plain", shots.good, broken});
  // The unreadable photo also has a failing verdict, yet the exit code is 1 and not 3: a read
  // error outranks a failed profile.
  EXPECT_EQ(judged.exitCode, 1) << judged.err;
  const auto a = plain.lines(), b = judged.lines();
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    // Copies the judged line without its verdict and compares the dumped text, so a changed value
    // or an additional key in either line fails the test.
    Json without = Json::object();
    for (const auto& [key, value] : b[i].items())
      if (key != "verdict") without[key] = value;
    EXPECT_EQ(without.dump(), a[i].dump());
  }
  EXPECT_TRUE(b[0]["verdict"]["pass"].get<bool>()) << b[0].dump();
  EXPECT_FALSE(b[1]["verdict"]["pass"].get<bool>());
  // A photo that cannot be read has no measurement, so its first failure carries the line's error
  // message as the value.
  EXPECT_EQ(b[1]["verdict"]["failed"][0]["value"].get<std::string>(), b[1]["error"].get<std::string>());
}

TEST(CliProfiles, ListsPrintsAndRefusesWithTheFileAndRule) {
  const auto list = runCli({"profiles"});
  EXPECT_EQ(list.exitCode, 0);
  const auto names = list.lines();
  // The count and the order of the built-in profiles are both fixed here; adding one means
  // changing this test.
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0]["name"].get<std::string>(), "marketplace-main");
  EXPECT_EQ(names[1]["name"].get<std::string>(), "catalogue-plain");

  const auto one = runCli({"profiles", "catalogue-plain"});
  EXPECT_EQ(one.exitCode, 0);
  const Json printed = photoline::parseJson(one.out);
  EXPECT_EQ(printed["name"].get<std::string>(), "catalogue-plain");
  EXPECT_GE(printed["rules"].size(), 4u);

  // What `profiles` prints is a profile file of one's own.
  ScratchDir dir;
  std::ofstream(dir.file("mine.json")) << one.out;
  // The round trip is compared as text: loading the printed profile and printing it again must
  // give the same bytes.
  EXPECT_EQ(runCli({"profiles", dir.file("mine.json")}).out, one.out);

  std::ofstream(dir.file("bad.json"))
      << R"({"name": "bad", "rules": [{"rule": "sharp", "measure": "focus.sharpness", "compare": ">=", "limit": 1, "reason": "r"}]})";
  // Both commands must refuse the profile in the same way. For check, mine.json stands where a
  // photo belongs, but the run ends with code 2 and an empty standard output, so no line is
  // printed for it.
  for (const auto& args : {std::vector<std::string>{"profiles", dir.file("bad.json")},
                           std::vector<std::string>{"check", "--profile", dir.file("bad.json"), dir.file("mine.json")}}) {
    const auto bad = runCli(args);
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.out.empty()) << bad.out;
    // The message leads from the file to the rule, counted from 1 and quoted by name, and then to
    // the measure that is not known.
    EXPECT_NE(bad.err.find(dir.file("bad.json") + ": rule 1 (\"sharp\"): unknown measure \"focus.sharpness\""),
              std::string::npos)
        << bad.err;
  }
  // A profile name that cannot be resolved is also a usage error, and the message must repeat the
  // name as it was typed.
  const auto unknown = runCli({"check", "--profile", "no-such-profile", dir.file("mine.json")});
  EXPECT_EQ(unknown.exitCode, 2);
  EXPECT_NE(unknown.err.find("no-such-profile"), std::string::npos);
}
