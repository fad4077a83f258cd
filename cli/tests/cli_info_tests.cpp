/*
 * Runs the info and profile commands on sample photos and pins what they print: the full record,
 * the profile alone, and the record's place in a batch line. Debug output and failures are
 * followed as well, since scripts read standard output as JSON and must get it whole in both
 * cases. The expected values are facts of the sample files, so replacing a sample means updating
 * them here.
 */
#ifdef PHOTOLINE_HAS_PictureFacts
#include <gtest/gtest.h>

#include <fstream>

#include "cli_test_support.h"

using photoline::testkit::readFile;
using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

TEST(CliInfo, EveryFieldOfTheRecordInOrder) {
  const auto run = runCli({"info", samplePath("rocket.jpg")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Comparing the whole text, not parsed fields, fixes the key order, the spacing and the -1 and 0
  // placeholders along with the values.
  EXPECT_EQ(run.out,
            "{\"width\": 640, \"height\": 427, \"channels\": 3, \"interlace\": -1, \"jpegProbeValue\": 0, "
            "\"bitDepth\": -1, \"bitsPerPixel\": 24, \"reserved1\": -1, \"colorType\": 2, "
            "\"profile\": {\"status\": 0, \"name\": \"Adobe RGB (1998)\"}, \"reserved2\": -1, "
            "\"transparent\": false, \"status\": 0}\n");

  const auto png = runCli({"info", samplePath("plant_trimap.png")}).json();
  EXPECT_EQ(png["colorType"].get<long long>(), 6);
  EXPECT_TRUE(png["transparent"].get<bool>());
  EXPECT_EQ(png["profile"]["name"].get<std::string>(), "Generic RGB Profile");
}

TEST(CliInfo, GuessDebugLinesStayOffTheJsonOutput) {
  const auto run = runCli({"info", "--verbose", samplePath("text_defocus.jpg")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.json()["profile"]["name"].get<std::string>(), "sRGB IEC61966-2.1");
  EXPECT_NE(run.err.find("LINE-> [EXIF] ColorSpace"), std::string::npos) << run.err;
  // Without --verbose the guess's lines go nowhere; --log keeps them.
  photoline::testkit::ScratchDir dir;
  const auto quiet = runCli({"info", samplePath("text_defocus.jpg"), "--log", dir.file("info.log")});
  // Standard output has to match the verbose run byte for byte: the switches may only change where
  // the debug lines go.
  EXPECT_EQ(quiet.out, run.out);
  EXPECT_EQ(quiet.err, "");
  EXPECT_NE(photoline::testkit::readFile(dir.file("info.log")).find("LINE-> [EXIF] ColorSpace"), std::string::npos);
  EXPECT_EQ(runCli({"info", samplePath("text_defocus.jpg")}).err, "");
}

TEST(CliInfo, ProfileNameAlone) {
  const auto run = runCli({"profile", samplePath("astronaut.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "{\"status\": 0, \"name\": \"sRGB IEC61966-2.1\"}\n");
}

TEST(CliInfo, UndecodableFileIsAStatusMissingFileAnInputError) {
  ScratchDir dir;
  {
    // The inner block closes the stream, so all bytes are written before the program opens the
    // file. Binary mode keeps the PNG data unchanged.
    std::ofstream out(dir.file("png named.jpg"), std::ios::binary);
    out << readFile(samplePath("smarties.png"));
  }
  // The record still comes, with why it could not be decoded, and the exit code says so.
  const auto mislabelled = runCli({"info", dir.file("png named.jpg")});
  // Exit code 1 comes together with a full record: fields that could not be read hold -1, status
  // says which kind of failure it was, and error puts it in words.
  EXPECT_EQ(mislabelled.exitCode, 1) << mislabelled.err;
  EXPECT_EQ(mislabelled.json()["status"].get<long long>(), 5);
  EXPECT_EQ(mislabelled.json()["width"].get<long long>(), -1);
  EXPECT_EQ(mislabelled.json()["error"].get<std::string>(),
            "cannot read " + dir.file("png named.jpg") + ": PNG data under a JPEG name");
  const auto profile = runCli({"profile", dir.file("png named.jpg")});
  EXPECT_EQ(profile.exitCode, 1);
  EXPECT_EQ(profile.json()["status"].get<long long>(), 5);
  EXPECT_TRUE(profile.json().contains("error"));
}

TEST(CliInfo, BatchCheckUnderItsKey) {
  const auto run = runCli({"check", samplePath("rocket.jpg"), samplePath("astronaut.png")});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const auto lines = run.lines();
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0]["info"]["profile"]["name"].get<std::string>(), "Adobe RGB (1998)");
  EXPECT_EQ(lines[1]["info"]["width"].get<long long>(), 512);
  // The PNG reports 0 here while the JPEG in the first test reports -1, so the two values must
  // stay distinct.
  EXPECT_EQ(lines[1]["info"]["interlace"].get<long long>(), 0);
}
#endif
