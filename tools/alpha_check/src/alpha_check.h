#pragma once
// The trimap check of alphaverdict: an alpha mask against a red/blue trimap.
#include <string>

#include <opencv2/core.hpp>

namespace photoline::alpha_check {

// Exit code of a run that did not work.
constexpr int kFailed = -1;

// Labels of a trimap.
constexpr uchar kLabelBackground = 0;
constexpr uchar kLabelUncertain = 128;
constexpr uchar kLabelForeground = 255;

// Alpha below kAlphaClear is clear and above kAlphaSolid solid in the
// transition zone; the foreground and background checks include both bounds.
constexpr int kAlphaClear = 13;
constexpr int kAlphaSolid = 242;

// The six verdicts, each 0 or 1.
struct Verdicts {
  int wrongTrimap = 0;        // weight 1
  int reallyWrongTrimap = 0;  // weight 2
  int wrongForeground = 0;    // weight 4
  int wrongBackground = 0;    // weight 8
  int blankAlpha = 0;         // weight 16
  int trimapTooWide = 0;      // weight 32
};

// Red marks uncertain, green and blue without red foreground, the rest background.
cv::Mat trimapToLabels(const cv::Mat& trimapBgr);

// Intermediate alpha plus the pixels that touch clear or solid alpha without being so.
cv::Mat transitionZone(const cv::Mat& alpha);

// True when the alpha is all 0 or all 255.
bool isBlankAlpha(const cv::Mat& alpha);

// The verdicts' sum of weights, and their eight-line JSON text.
int verdictSum(const Verdicts& v);
std::string verdictJson(const Verdicts& v);

// The usage lines printed before an argument error, and by --help.
extern const char* const kUsage;
// What --help adds after them: the verdict weights and exit codes.
extern const char* const kHelpDetails;

// Checks the pair, writes the verdicts to outputPath and returns their sum;
// kFailed (with a message) when the inputs cannot be used or the verdicts
// cannot be written. Never throws: an image the decoder refuses reads as one
// that cannot be decoded, and a check that runs out of memory is a failure.
int checkTrimap(const std::string& alphaPath, const std::string& trimapPath, const std::string& outputPath);

// The whole program: arguments, messages, exit code.
int runAlphaverdict(int argc, char** argv);

}  // namespace photoline::alpha_check
