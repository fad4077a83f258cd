// Rule profiles: parsing and its refusals, the built-in profiles, and the
// verdict of rules on check lines.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "RuleBook/RuleBook.h"
#include "test_support.h"

namespace photoline::verdict {
namespace {

// A check line as `photoline check` prints it, with the values that matter here.
Json line(const std::string& extra = "{}") {
  // The cases below lean on these values and on what is left out: there is no watermark, grade or
  // listing key, so a rule on one of those meets a check that did not run unless the case adds it.
  Json l = Json::parse(R"({"path": "shots/bag.jpg",
    "plainBackground": {"score": 80},
    "backgroundRate": {"result": 0, "setParams": true, "rate": 0.75, "R": 255, "G": 255, "B": 255, "isTrans": false},
    "bagMargins": {"result": 0, "left": 100, "top": 300, "right": 95, "bottom": 310},
    "focus": {"grade": 2}, "border": {"result": 0, "found": false},
    "exposure": {"result": 0, "over": 100, "under": 3},
    "info": {"width": 2000, "height": 1600, "profile": {"status": 0, "name": "sRGB IEC61966-2.1"}}})");
  // A merge patch works key by key: {"bagMargins": {"right": -3}} changes one margin and keeps the
  // other three. A null in a patch removes the key, so {"under": null} leaves exposure without
  // "under".
  l.merge_patch(Json::parse(extra));
  return l;
}

// The helper returns a value, so it cannot use ASSERT; after a refused profile the test carries on
// with whatever the load holds, and load.error is in the output.
Profile profileOf(const std::string& rules) {
  const ProfileLoad load = parseProfile(R"({"name": "t", "rules": )" + rules + "}", "t.json");
  EXPECT_TRUE(load.ok) << load.error;
  return load.profile;
}

// One row of the table. The value is read only for rows that fail, so passing rows leave it empty.
struct RuleCase {
  const char* rule;   // the rule's measure, comparison and limit
  const char* patch;  // merged into the line
  bool pass;
  const char* value;  // the failed rule's value as JSON
};

// Test names show the case, not its bytes.
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.rule << " on " << c.patch; }

class RuleTable : public ::testing::TestWithParam<RuleCase> {};

// Builds a one-rule profile from the row, judges the patched line and checks the verdict together
// with the details of the failed rule.
TEST_P(RuleTable, JudgesTheLine) {
  const RuleCase& c = GetParam();
  // The row holds bare JSON members that are spliced into the rule object, which lets a row add
  // "skipWhenAbsent" without a field for it.
  const Profile p = profileOf(std::string(R"([{"rule": "r", "reason": "why", )") + c.rule + "}]");
  const Verdict v = evaluateVerdict(p, line(c.patch));
  EXPECT_EQ(v.pass, c.pass);
  // An ASSERT, because the checks below index failed[0] and would read past the end of an empty
  // list.
  ASSERT_EQ(v.failed.size(), c.pass ? 0u : 1u);
  // The guard also keeps Json::parse away from the empty value of a passing row, which it would
  // reject by throwing.
  if (!c.pass) {
    EXPECT_EQ(v.failed[0].rule, "r");
    EXPECT_EQ(v.failed[0].reason, "why");
    EXPECT_EQ(v.failed[0].value, Json::parse(c.value));
    EXPECT_EQ(v.failed[0].limit, p.rules[0].limit);
  }
}

// Each row is rule members, patch, outcome and reported value. Rows at the limit pin the
// comparisons: 0.75 fails "> 0.75" and passes "<= 0.75", and grade 2 equals 2.0. The plain fill is
// 0.903 because across (0.903) beats down (1 - 610/1600, about 0.619). With the right margin at -3
// it is 1 - 100/2000 = 0.95. The format comes from the last part of the path: "a.b/shot.TIF" is
// tiff, while the folder in "a.tiff/shot" does not count.
INSTANTIATE_TEST_SUITE_P(
    Verdict, RuleTable,
    ::testing::Values(
        RuleCase{R"("measure": "focus.grade", "compare": ">=", "limit": 2)", "{}", true, ""},
        RuleCase{R"("measure": "focus.grade", "compare": ">=", "limit": 2)", R"({"focus": {"grade": 1}})", false, "1"},
        RuleCase{R"("measure": "focus.grade", "compare": "==", "limit": 2.0)", "{}", true, ""},
        RuleCase{R"("measure": "backgroundRate.rate", "compare": ">", "limit": 0.75)", "{}", false, "0.75"},
        RuleCase{R"("measure": "backgroundRate.rate", "compare": "<=", "limit": 0.75)", "{}", true, ""},
        RuleCase{R"("measure": "border.found", "compare": "==", "limit": false)", R"({"border": {"found": true}})", false, "true"},
        RuleCase{R"("measure": "info.profile.name", "compare": "!=", "limit": "")", "{}", true, ""},
        // derived measures
        RuleCase{R"("measure": "longestSide", "compare": ">=", "limit": 1000)", R"({"info": {"width": 480, "height": 640}})", false, "640"},
        RuleCase{R"("measure": "shortestSide", "compare": ">=", "limit": 1600)", "{}", true, ""},
        // across: 1 - 195/2000 = 0.9025 -> 0.903 (rounded); down: 1 - 610/1600
        RuleCase{R"("measure": "fill", "compare": ">=", "limit": 0.91)", "{}", false, "0.903"},
        RuleCase{R"("measure": "fill", "compare": ">=", "limit": 0.9)", "{}", true, ""},
        // the product touches the right edge: a negative margin counts as 0
        RuleCase{R"("measure": "fill", "compare": "==", "limit": 0.95)", R"({"bagMargins": {"right": -3}})", true, ""},
        // the background grading's margins come first (its right and bottom count the edge as 1):
        // across 1 - (100 + 100) / 2000; down 1 - (300 + 300) / 1600
        RuleCase{R"("measure": "fill", "compare": "==", "limit": 0.9)",
                 R"({"grade": {"found": 1, "left": 100, "top": 300, "right": 101, "bottom": 301}})", true, ""},
        RuleCase{R"("measure": "fill", "compare": "==", "limit": 0.903)",
                 R"({"grade": {"found": 0, "left": -1, "top": -1, "right": -1, "bottom": -1}})", true, ""},
        RuleCase{R"("measure": "fill", "compare": "==", "limit": 0.903)", R"({"grade": {"error": "x"}})", true, ""},
        // no product found: all four margins 0
        RuleCase{R"("measure": "fill", "compare": ">=", "limit": 0.5)",
                 R"({"bagMargins": {"left": 0, "top": 0, "right": 0, "bottom": 0}})", false, "null"},
        RuleCase{R"("measure": "colourProfile", "compare": "contains", "limit": ["srgb", "none"])", "{}", true, ""},
        RuleCase{R"("measure": "colourProfile", "compare": "contains", "limit": ["sRGB", "none"])",
                 R"({"info": {"profile": {"name": ""}}})", true, ""},
        RuleCase{R"("measure": "colourProfile", "compare": "contains", "limit": ["sRGB", "none"])",
                 R"x({"info": {"profile": {"name": "Adobe RGB (1998)"}}})x", false, R"x("Adobe RGB (1998)")x"},
        RuleCase{R"("measure": "format", "compare": "in", "limit": ["jpeg", "png"])", "{}", true, ""},
        RuleCase{R"("measure": "format", "compare": "in", "limit": ["jpeg", "png"])", R"({"path": "a.b/shot.TIF"})", false, R"("tiff")"},
        RuleCase{R"("measure": "format", "compare": "not-in", "limit": ["tiff"])", R"({"path": "a.tiff/shot"})", true, ""},
        // a check that errored fails with its error; a value the check left null fails with null
        RuleCase{R"("measure": "focus.grade", "compare": ">=", "limit": 0)", R"({"focus": {"error": "OpenCV: empty"}})", false, R"("OpenCV: empty")"},
        RuleCase{R"("measure": "fill", "compare": ">=", "limit": 0)", R"({"info": {"error": "cannot read"}})", false, R"("cannot read")"},
        RuleCase{R"("measure": "exposure.under", "compare": "<=", "limit": 50)", R"({"exposure": {"result": 1, "under": null}})", false, "null"},
        RuleCase{R"("measure": "exposure.under", "compare": "<=", "limit": 50, "skipWhenAbsent": true)",
                 R"({"exposure": {"result": 1, "under": null}})", true, ""},
        RuleCase{R"("measure": "exposure.under", "compare": "<=", "limit": 50, "skipWhenAbsent": true)",
                 R"({"exposure": {"error": "OpenCV: bad"}})", false, R"("OpenCV: bad")"},
        // a check that did not run: fails, unless the rule allows it
        RuleCase{R"("measure": "watermark.result", "compare": "<", "limit": 10)", "{}", false, "null"},
        RuleCase{R"("measure": "watermark.result", "compare": "<", "limit": 10, "skipWhenAbsent": true)", "{}", true, ""},
        RuleCase{R"("measure": "watermark.result", "compare": "<", "limit": 10, "skipWhenAbsent": true)",
                 R"({"watermark": {"result": 12}})", false, "12"}));

// A {key path} in a reason is replaced by the value on the line. Braces around anything that is
// not a measure stay as written, so ordinary text in braces survives.
TEST(Verdict, AReasonQuotesWhatWasMeasured) {
  const Profile p = profileOf(R"x([
    {"rule": "white background", "measure": "listing.backdrop.atLeast253", "compare": ">=", "limit": 0.7,
     "reason": "{listing.backdrop.summary}: pure white, please ({not a measure}, {listing.sharpness.value})"}])x");
  const Json grey = line(R"({"listing": {"backdrop": {"atLeast253": 0.0, "summary": "backdrop 246 \u00b1 3, 0 % pure white"},
                                         "sharpness": {"value": 3.5}}})");
  const Verdict v = evaluateVerdict(p, grey);
  ASSERT_EQ(v.failed.size(), 1u);
  EXPECT_EQ(v.failed[0].reason, "backdrop 246 \u00b1 3, 0 % pure white: pure white, please ({not a measure}, 3.5)");
  // The value is the measured 0.0, which misses the limit of 0.7; the text quoted in the reason
  // does not replace it.
  EXPECT_EQ(v.failed[0].value, 0.0);
  // A line without the measure says so.
  const Verdict none = evaluateVerdict(p, line());
  // The plain line has no listing key and the rule does not set skipWhenAbsent, so the rule fails,
  // and both placeholders read "not measured".
  ASSERT_EQ(none.failed.size(), 1u);
  EXPECT_EQ(none.failed[0].reason, "not measured: pure white, please ({not a measure}, not measured)");
}

TEST(Verdict, UnreadablePhotoFailsEveryRule) {
  const Profile p = profileOf(R"([
    {"rule": "a", "measure": "focus.grade", "compare": ">=", "limit": 1, "reason": "x"},
    {"rule": "b", "measure": "watermark.result", "compare": "<", "limit": 1, "reason": "y", "skipWhenAbsent": true}])");
  // The whole line carries the error and holds no checks, unlike the rows above where a single
  // check failed.
  const Verdict v = evaluateVerdict(p, Json::parse(R"({"path": "x.jpg", "error": "cannot read image x.jpg"})"));
  EXPECT_FALSE(v.pass);
  ASSERT_EQ(v.failed.size(), 2u);
  // Rule b sets skipWhenAbsent and its check is missing, yet it fails: the photo's error takes
  // precedence over the permission to skip.
  EXPECT_EQ(v.failed[1].value, "cannot read image x.jpg");
  // Compared as text rather than as Json, so the order of the keys and the compact spacing are
  // held fixed too.
  EXPECT_EQ(verdictJson(v).dump(),
            R"({"profile":"t","pass":false,"failed":[{"rule":"a","value":"cannot read image x.jpg","limit":1,"reason":"x"},)"
            R"({"rule":"b","value":"cannot read image x.jpg","limit":1,"reason":"y"}]})");
}

// A profile that must be refused, with the part of the message that matters for the case.
struct BadProfile {
  const char* text;
  const char* message;  // expected in the error, after the file name
};

void PrintTo(const BadProfile& c, std::ostream* os) { *os << c.message; }

class ProfileErrors : public ::testing::TestWithParam<BadProfile> {};

// Checks that a refusal starts with the source name and contains the expected fault somewhere
// after it.
TEST_P(ProfileErrors, NameFileRuleAndFault) {
  const ProfileLoad load = parseProfile(GetParam().text, "mine.json");
  EXPECT_FALSE(load.ok);
  // rfind with position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(load.error.rfind("mine.json: ", 0), 0u) << load.error;
  EXPECT_NE(load.error.find(GetParam().message), std::string::npos) << load.error;
}

// Puts a valid rule in front of the faulty one, so the expected "rule 2" shows that positions are
// counted from 1 and that the first rule was accepted. The body is joined by literal concatenation
// and must itself be a string literal.
#define RULE(body) R"({"name": "p", "rules": [{"rule": "ok", "measure": "focus.grade", "compare": ">=", "limit": 1, "reason": "r"}, )" body "]}"

// The cases with faulty options use "rules": [1], which would be refused as well; getting the
// options message shows that options are read first. In the same way {"rules": []} reports the
// missing name, not the empty list. A limit of 0 for a true-or-false measure is refused, as
// numbers are not taken for booleans. Tolerance 6 and size 0 lie one step outside their ranges.
INSTANTIATE_TEST_SUITE_P(
    Verdict, ProfileErrors,
    ::testing::Values(
        BadProfile{R"({"name": "p", "rules": [)", "not valid JSON"},
        BadProfile{R"([1, 2])", "a profile must be a JSON object"},
        BadProfile{R"({"rules": []})", "\"name\" is missing"},
        BadProfile{R"({"name": "p", "rules": []})", "\"rules\" must be a non-empty list"},
        BadProfile{R"({"name": "p", "rulez": []})", "unknown key \"rulez\""},
        BadProfile{RULE(R"({"rule": "sharp", "measure": "focus.grad", "compare": ">=", "limit": 1, "reason": "r"})"),
                   "rule 2 (\"sharp\"): unknown measure \"focus.grad\""},
        BadProfile{RULE(R"({"rule": "sharp", "measure": "focus.grade", "compare": "=>", "limit": 1, "reason": "r"})"),
                   "rule 2 (\"sharp\"): unknown comparison \"=>\""},
        BadProfile{RULE(R"({"rule": "sharp", "measure": "focus.grade", "compare": ">=", "limit": "2", "reason": "r"})"),
                   "rule 2 (\"sharp\"): the limit of '>=' must be a number"},
        BadProfile{RULE(R"({"rule": "frame", "measure": "border.found", "compare": "==", "limit": 0, "reason": "r"})"),
                   "rule 2 (\"frame\"): the limit must be true or false"},
        BadProfile{RULE(R"({"rule": "frame", "measure": "border.found", "compare": "<", "limit": 1, "reason": "r"})"),
                   "'<' compares numbers, and this measure is true or false"},
        BadProfile{RULE(R"({"rule": "icc", "measure": "colourProfile", "compare": "in", "limit": [], "reason": "r"})"),
                   "must be a non-empty list"},
        BadProfile{RULE(R"({"rule": "sharp", "measure": "focus.grade", "compare": ">=", "limit": 1})"),
                   "rule 2 (\"sharp\"): \"reason\" is missing"},
        BadProfile{RULE(R"({"measure": "focus.grade", "compare": ">=", "limit": 1, "reason": "r"})"),
                   "rule 2: \"rule\" is missing"},
        BadProfile{RULE(R"({"rule": "x", "measure": 3, "compare": ">=", "limit": 1, "reason": "r"})"),
                   "rule 2 (\"x\"): \"measure\" must be a string"},
        BadProfile{R"({"name": "p", "options": {"backgroundRate": {"tolerance": 6}}, "rules": [1]})",
                   "options.backgroundRate: \"tolerance\" must be a whole number from 0 to 5"},
        BadProfile{R"({"name": "p", "options": {"backgroundRate": {"color": [255, 255]}}, "rules": [1]})",
                   "\"color\" must be [R, G, B]"},
        BadProfile{R"({"name": "p", "options": {"prepare": {"fill": 1.5}}, "rules": [1]})",
                   "options.prepare: \"fill\" must be a number above 0 and at most 1"},
        BadProfile{R"({"name": "p", "options": {"prepare": {"size": 0}}, "rules": [1]})",
                   "options.prepare: \"size\" must be a whole number from 1 to 30000"},
        BadProfile{R"({"name": "p", "options": {"listing": {"allowShadow": 1}}, "rules": [1]})",
                   "options.listing: \"allowShadow\" must be true or false"},
        BadProfile{R"({"name": "p", "options": {"listing": {"shadow": true}}, "rules": [1]})",
                   "options.listing: unknown key \"shadow\""}));

// Sends each built-in profile through parsing, printing and parsing again, which ties parseProfile
// and profileJson together: an option added to one and not the other shows up here once a built-in
// profile uses it.
TEST(Profiles, BuiltinsParseAndPrintBackTheSame) {
  const auto names = builtinProfileNames();
  // The vectors are compared in order, so adding, removing or reordering a built-in profile means
  // changing this list.
  ASSERT_EQ(names, (std::vector<std::string>{"marketplace-main", "catalogue-plain"}));
  for (const auto& name : names) {
    const ProfileLoad load = loadProfile(name);
    ASSERT_TRUE(load.ok) << load.error;
    EXPECT_EQ(load.profile.name, name);
    // Goes through dump, so the second read starts from text just as a saved file would.
    const ProfileLoad again = parseProfile(profileJson(load.profile).dump(), "again");
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_EQ(profileJson(again.profile), profileJson(load.profile));
    // The shipped text must hold just what profileJson prints. Spelling out something it leaves
    // out, such as "skipWhenAbsent": false, would break this although the profile still loads.
    EXPECT_EQ(profileJson(load.profile), Json::parse(builtinProfileText(name)));
  }
  const Profile main = loadProfile("marketplace-main").profile;
  EXPECT_TRUE(main.options.backgroundColorSet);
  // readOptions caps each channel at 255, so the sum reaches 765 only when all three are 255.
  EXPECT_EQ(main.options.backgroundColor[0] + main.options.backgroundColor[1] + main.options.backgroundColor[2], 3 * 255);
  EXPECT_EQ(main.options.prepareSize, 2000);
  // Exact equality is sound here, because the parsed 0.9 and the literal both become the nearest
  // double.
  EXPECT_EQ(main.options.prepareFill, 0.9);
  // marketplace-main accepts a natural contact shadow; a profile can refuse it.
  EXPECT_TRUE(main.options.listingShadowSet);
  EXPECT_TRUE(main.options.listingAllowShadow);
  const ProfileLoad strict = parseProfile(
      R"({"name": "p", "options": {"listing": {"allowShadow": false}}, "rules": [{"rule": "ok", "measure": "focus.grade", "compare": ">=", "limit": 1, "reason": "r"}]})",
      "strict.json");
  ASSERT_TRUE(strict.ok) << strict.error;
  EXPECT_FALSE(strict.profile.options.listingAllowShadow);
  // A false member alone would not prove that the key was read. profileJson prints the listing
  // section only when listingShadowSet is true, so this shows that the refusal was recorded, and
  // that no other option was.
  EXPECT_EQ(profileJson(strict.profile)["options"], (Json{{"listing", {{"allowShadow", false}}}}));
}

TEST(Profiles, LoadsAFileAndNamesOneThatIsMissing) {
  testkit::ScratchDir dir;
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before loadProfile opens it.
  std::ofstream(dir.file("mine.json")) << R"({"name": "mine", "rules": [{"rule": "sharp", "measure": "focus.grade", "compare": ">=", "limit": 1, "reason": "r"}]})";
  const ProfileLoad load = loadProfile(dir.file("mine.json"));
  ASSERT_TRUE(load.ok) << load.error;
  EXPECT_EQ(load.profile.rules.at(0).name, "sharp");
  const ProfileLoad missing = loadProfile(dir.file("none.json"));
  EXPECT_FALSE(missing.ok);
  // Only the path is looked for, which leaves the wording of the message free to change.
  EXPECT_NE(missing.error.find(dir.file("none.json")), std::string::npos);
}

// A profile nested without end is refused before it is parsed (it took the
// stack down), and a FIFO named as the profile never holds the command.
TEST(Profiles, DeepNestingAndSpecialFilesAreRefusedWithAReason) {
  // The nested lists go in as the limit of this rule, so everything around them is a valid
  // profile.
  const std::string rule = R"({"rule": "x", "measure": "colourProfile", "compare": "in", "limit": )";
  // One depth just inside the limit, one just past it, and one far beyond it.
  for (const std::size_t depth : {std::size_t{96}, std::size_t{101}, std::size_t{75000}}) {
    SCOPED_TRACE(depth);
    const std::string text = R"({"name": "p", "rules": [)" + rule + std::string(depth, '[') + "\"sRGB\"" +
                             std::string(depth, ']') + R"(, "reason": "r"}]})";
    const ProfileLoad load = parseProfile(text, "deep.json");
    // Refused at every depth: at 96 the nesting is allowed, but lists within lists are still no
    // limit for this rule.
    EXPECT_FALSE(load.ok);
    // The 3 counts the levels around the limit: the profile object, the rules list and the rule
    // object. Depth 96 gives 99 and is within 100; depth 101 gives 104 and is not.
    const bool tooDeep = depth + 3 > 100;
    // Checks both directions: the nesting message must appear when the text is too deep and must
    // not appear when it is not.
    EXPECT_EQ(load.error.find("deep.json: nested deeper than 100 levels") == 0, tooDeep) << load.error;
  }
  testkit::ScratchDir dir;
  // Nothing ever writes to this FIFO, so a plain blocking open for reading would wait without end.
  ASSERT_EQ(::mkfifo(dir.file("profile.json").c_str(), 0600), 0);
  ::alarm(60);  // a regression blocks in open: end the test instead of the suite
  const ProfileLoad fifo = loadProfile(dir.file("profile.json"));
  ::alarm(0);
  EXPECT_FALSE(fifo.ok);
  // The whole message is compared, so the refusal has to come from the check of the file's type
  // and not from a failed parse of empty text.
  EXPECT_EQ(fifo.error, dir.file("profile.json") + ": not a regular file");
}

}  // namespace
}  // namespace photoline::verdict
