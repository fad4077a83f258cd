// Output for scripts and spreadsheets: every command's JSON validates against
// its installed schema, check --format csv, float precision, and the man page
// and completion made from the command table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "cli.h"
#include "cli_test_support.h"

using photoline::Json;
using photoline::testkit::readFile;
using photoline::testkit::runCli;
using photoline::testkit::samplePath;
using photoline::testkit::ScratchDir;

namespace {

// Root of the shared files that the tests below read: schemas, man page and completion script.
const std::string kShare = PHOTOLINE_CLI_SHARE;

// Tells whether this build registered the command, so that one list of runs can serve builds with
// different sets of commands.
bool built(const std::string& command) {
  for (const auto& c : photoline::cli::commandTable())
    if (command == c.name) return true;
  return false;
}

}  // namespace

// Real output of every command, good and failed, checked by Debian's
// python3-jsonschema against the schema files the build installs.
TEST(Output, EveryCommandsOutputValidatesAgainstItsSchema) {
  ScratchDir dir;
  const std::string photo = samplePath("rocket.jpg");
  const std::string alpha = samplePath("plant_trimap.png");
  // A 16-bit single-channel photo, to have a batch line for a pixel format other than the usual
  // 8-bit colour.
  cv::imwrite(dir.file("grey16.png"), cv::Mat(60, 80, CV_16UC1, cv::Scalar(30000)));
  std::ofstream(dir.file("notes.jpg")) << "text";
  // Failures are included on purpose: the schemas have to accept error output as well as results.
  // Runs of commands absent from this build are skipped in the loop, so new ones can be added here
  // without a build switch.
  std::vector<std::vector<std::string>> runs = {
      {"check", photo, alpha, dir.file("notes.jpg"), dir.file("grey16.png"), "--mark", samplePath("skimage_logo.png")},
      {"complexity", photo}, {"plain-background", alpha}, {"plain-background", "--legacy", photo}, {"grade", alpha},
      {"background-rate", alpha}, {"bag-margins", photo}, {"focus", photo}, {"border", photo}, {"exposure", alpha},
      {"skin", samplePath("astronaut.png")}, {"info", photo}, {"info", dir.file("notes.jpg")}, {"profile", photo},
      {"watermark", photo, samplePath("skimage_logo.png")}, {"downsize", photo, dir.file("s.jpg"), "--max-side", "50"},
      {"diff", photo, photo, dir.file("d.png"), "-t", "3"}, {"edges", photo, dir.file("edges")},
      {"focus", dir.file("notes.jpg")}};
  if (built("profiles")) runs.push_back({"check", photo, "--profile", "marketplace-main"});
  if (built("report")) {
    // The report needs check lines as its input, so a check runs first and its output is saved
    // before the report run is queued.
    std::ofstream(dir.file("lines.jsonl")) << runCli({"check", "-q", photo}).out;
    runs.push_back({"report", dir.file("lines.jsonl"), "-o", dir.file("site")});
  }
  int checked = 0;
  for (const auto& args : runs) {
    if (!built(args[0])) continue;
    const auto run = runCli(args);
    // Empty output has to fail here: the validator below loops over lines, and with no lines it
    // would succeed without having checked anything.
    ASSERT_FALSE(run.out.empty()) << args[0] << ": " << run.err;
    // The counter makes the name unique when a command runs more than once: with everything built,
    // the two plain-background runs write files ending in -2 and -3.
    const std::string lines = dir.file(args[0] + "-" + std::to_string(checked++) + ".jsonl");
    std::ofstream(lines) << run.out;
    const std::string schema = kShare + "/photoline/schema/" + args[0] + ".schema.json";
    ASSERT_TRUE(std::filesystem::exists(schema)) << schema;
    // The schema itself is checked first, since a malformed one could let wrong output pass. Then
    // each line is parsed on its own, so every line of output must be a complete JSON document.
    // Any exception ends Python with a non-zero exit code. After -c, argv[1] is the schema and
    // argv[2] the output file.
    const auto result = photoline::testkit::runCaptured(
        {"/usr/bin/python3", "-c",
         "import json, sys, jsonschema\n"
         "schema = json.load(open(sys.argv[1]))\n"
         "jsonschema.Draft202012Validator.check_schema(schema)\n"
         "for line in open(sys.argv[2]):\n"
         "    jsonschema.validate(json.loads(line), schema, cls=jsonschema.Draft202012Validator)\n",
         schema, lines});
    EXPECT_EQ(result.exitCode, 0) << args[0] << " output does not match " << schema << "\n" << run.out << result.err;
  }
  // Fails if every run was skipped, which would otherwise look like success.
  EXPECT_GT(checked, 0);
}

#if defined(PHOTOLINE_HAS_SurroundScore) && defined(PHOTOLINE_HAS_PersonaFinder)
TEST(Output, CheckAsCsvHasOneHeaderAndOneRowPerPhoto) {
  ScratchDir dir;
  // The comma in the name forces quoting, and the text content gives a row that carries an error.
  std::ofstream(dir.file("notes, draft.jpg")) << "text";
  const std::string photo = samplePath("astronaut.png");
  const auto csv = runCli({"check", "-q", "--format", "csv", photo, dir.file("notes, draft.jpg")});
  EXPECT_EQ(csv.exitCode, 1);
  std::vector<std::string> rows;
  // Splits at line ends: "a\nb\n" gives two rows and no empty third, because start has then
  // reached the size.
  for (std::size_t start = 0, end; start < csv.out.size(); start = end + 1) {
    end = csv.out.find('\n', start);
    rows.push_back(csv.out.substr(start, end - start));
  }
  // One header, one row for the photo and one for the unreadable file. The rows are indexed from
  // here on, so the count must hold first.
  ASSERT_EQ(rows.size(), 3u) << csv.out;
  EXPECT_EQ(rows[0].rfind("path,error,", 0), 0u) << rows[0];
  EXPECT_NE(rows[0].find(",grade.found,grade.transparent,"), std::string::npos) << rows[0];
  EXPECT_NE(rows[0].find(",skin.blobs,"), std::string::npos);
  EXPECT_NE(rows[0].find(",info.profile.status,info.profile.name,"), std::string::npos);
  EXPECT_EQ(rows[0].find("watermark."), std::string::npos);  // only with --mark
  // The same values as the JSON line, flattened; skin blobs as their count.
  const Json line = runCli({"check", "-q", photo}).json();
  // Finds a column by its header name, so these checks do not depend on column positions. The
  // splitting is plain and knows nothing of quotes, which suits the header and the first photo's
  // row; the row with the quoted name is compared as text further down.
  auto column = [&](const std::string& name) {
    std::vector<std::string> header, fields;
    // When no comma is left, e becomes npos, substr takes the rest of the row and the loop ends
    // after storing it: "a,b" gives "a" and then "b". An empty field is kept as an empty string,
    // so header and fields stay aligned.
    for (std::size_t s = 0, e = 0; e != std::string::npos; s = e + 1) header.push_back(rows[0].substr(s, (e = rows[0].find(',', s)) - s));
    for (std::size_t s = 0, e = 0; e != std::string::npos; s = e + 1) fields.push_back(rows[1].substr(s, (e = rows[1].find(',', s)) - s));
    for (std::size_t i = 0; i < header.size(); ++i)
      if (header[i] == name) return fields.at(i);
    // An unknown column gives a text that matches none of the expected values, so a renamed header
    // shows up as a failure.
    return std::string("?");
  };
  EXPECT_EQ(column("path"), photo);
  EXPECT_EQ(column("grade.found"), photoline::jsonText(line["grade"]["found"]));
  EXPECT_EQ(column("backgroundRate.rate"), photoline::jsonText(line["backgroundRate"]["rate"]));
  EXPECT_EQ(column("backgroundRate.isTrans"), "false");
  EXPECT_EQ(column("skin.blobs"), std::to_string(line["skin"]["blobs"].size()));
  EXPECT_EQ(column("error"), "");
  // A field holding a comma or a quote is quoted.
  EXPECT_EQ(rows[2].rfind("\"" + dir.file("notes, draft.jpg") + "\",\"cannot read " + dir.file("notes, draft.jpg") +
                              ": not an image (text)\",",
                          0),
            0u)
      << rows[2];
}
#endif

// What the completion offers where a user presses Tab: the built-in profile
// names (and files) after --profile and `profiles`, the variants, the formats;
// never the placeholders of the usage.
TEST(Output, CompletionOffersProfileNamesVariantsAndWords) {
  ScratchDir dir;
  std::ofstream(dir.file("completion.bash")) << readFile(kShare + "/bash-completion/completions/photoline");
  std::ofstream(dir.file("mine.json")) << "{}";
  // Acts out a Tab press: it fills the variables bash would set, calls the completion function and
  // returns the offers sorted, each followed by a blank. The words go into the script as written,
  // so '' stands for an empty word under the cursor. For "check --profile ''" the array has four
  // words and COMP_CWORD is 3, the last one.
  auto offered = [&](const std::string& words) {
    const std::string script = "cd '" + dir.path() + "' && source ./completion.bash && COMP_WORDS=('" +
                               std::string(PHOTOLINE_PROGRAM) + "' " + words +
                               ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && _photoline && "
                               "printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
    return photoline::testkit::runCaptured({"bash", "-c", script}).out;
  };
  // The two files come from the scratch folder the script changes into; they are listed because a
  // profile may also be given as a file.
  EXPECT_EQ(offered("check --profile ''"), "catalogue-plain completion.bash marketplace-main mine.json ");
  // Only names starting with m remain, from the built-in profiles and the files alike.
  EXPECT_EQ(offered("check --profile m"), "marketplace-main mine.json ");
  EXPECT_EQ(offered("profiles ''"), "catalogue-plain completion.bash marketplace-main mine.json ");
  EXPECT_EQ(offered("prepare --variant ''"), "1 2 3 4 auto none ");
  EXPECT_EQ(offered("cutout --engine ''"), "classic learned studio ");
  // The engines offered depend on the command: auto appears for prepare but not for cutout.
  EXPECT_EQ(offered("prepare --engine ''"), "auto classic learned studio ");
  EXPECT_EQ(offered("check --format ''"), "csv jsonl ");
  // A finished option and its value in front must not keep the next option from being completed.
  EXPECT_EQ(offered("check --profile marketplace-main --fo"), "--format ");
}

// Walks the command table and looks up each command and option in the man page, the completion and
// the help, so a text that was not regenerated after a table change is noticed here.
TEST(Output, ManPageCompletionAndHelpCoverTheCommandTable) {
  const std::string man = readFile(kShare + "/man/man1/photoline.1");
  const std::string completion = readFile(kShare + "/bash-completion/completions/photoline");
  ASSERT_EQ(man.rfind(".TH PHOTOLINE 1", 0), 0u) << man.substr(0, 200);
  auto roff = [](std::string text) {  // as the man page writes it: '-' as "\-"
    // Each insertion moves the hyphen to at + 1, so the search resumes at at + 2; starting earlier
    // would find the same hyphen again and never end. "--x" becomes "\-\-x".
    for (std::size_t at = text.find('-'); at != std::string::npos; at = text.find('-', at + 2)) text.insert(at, "\\");
    return text;
  };
  for (const auto& c : photoline::cli::commandTable()) {
    // The closing blank makes the name match as a whole word; without it, the entry for profiles
    // would also satisfy the search for profile.
    EXPECT_NE(man.find(".SS \"photoline " + roff(c.name) + " "), std::string::npos) << c.name;
    EXPECT_NE(completion.find("\n    " + std::string(c.name) + ")\n"), std::string::npos) << c.name;
    const auto help = runCli({c.name, "--help"});
    EXPECT_EQ(help.exitCode, 0) << c.name;
    for (const auto& o : c.options) {
      EXPECT_NE(help.out.find("--" + o.name), std::string::npos) << c.name << " --" << o.name;
      EXPECT_NE(completion.find("--" + o.name), std::string::npos) << c.name << " --" << o.name;
      EXPECT_NE(man.find(roff("--" + o.name)), std::string::npos) << c.name << " --" << o.name;
    }
    // Output keys are expected in the help as an indented name followed by an opening bracket, so
    // a mere mention in running text does not count.
    for (const auto& k : c.keys) EXPECT_NE(help.out.find(std::string("  ") + k.name + " ("), std::string::npos) << k.name;
  }
  // The completion is a script bash reads without error.
  ScratchDir dir;
  std::ofstream(dir.file("completion.bash")) << completion;
  // With -n bash parses the script without running it, so this finds syntax errors only; what it
  // offers is tested above.
  EXPECT_EQ(photoline::testkit::runCaptured({"bash", "-n", dir.file("completion.bash")}).exitCode, 0);
  // These two man pages belong to no entry in the command table, so the loop above does not reach
  // them.
  for (const char* program : {"alphaverdict.1", "cornertally.1"})
    EXPECT_FALSE(readFile(std::string(PHOTOLINE_SAMPLES) + "/../cli/share/man/" + program).empty()) << program;
}
