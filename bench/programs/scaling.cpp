// How each single-photo command grows with the photo: whole processes at 1, 4,
// 12 and 48 megapixels, each beside a process that only decodes the photo
// (photoline_imread), with the time exponent between sizes and the peak memory
// against the decoded image.
//
//   photoline_scaling [--runs N] [--sizes 1,4,12,48] [--only cmd,cmd] [--cli PATH]
//
// --cli times another photoline (an older build, say) with the same photos.
//
// The photo is a product on a studio background (samples/plant.jpg), enlarged.
// Times are medians of N runs (default 3); the peak is the largest resident set
// of a run (the child's rusage). Pin it with taskset for steadier figures.
// The photos are made with ImageMagick's convert, so that this program links
// no image library and its own small size is all a child's peak starts from.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

struct Measure {
  double seconds = 0;  // median wall time
  double peakMiB = 0;  // largest resident set
  bool ok = true;
};

Measure run(const std::vector<std::string>& args, int runs) {
  std::vector<double> times;
  Measure m;
  for (int r = 0; r < runs; ++r) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      posix_spawn_file_actions_destroy(&actions);
      m.ok = false;
      return m;
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    m.peakMiB = std::max(m.peakMiB, usage.ru_maxrss / 1024.0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) m.ok = false;
  }
  std::sort(times.begin(), times.end());
  m.seconds = times[times.size() / 2];
  return m;
}

std::vector<std::string> split(const std::string& list) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= list.size()) {
    const std::size_t comma = list.find(',', start);
    out.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return out;
}

struct Command {
  std::string name;
  // The arguments after `photoline`, for the photo, a second photo and a scratch folder.
  std::vector<std::string> (*args)(const std::string& photo, const std::string& other, const std::string& dir);
};

const Command kCommands[] = {
    {"complexity", [](auto& p, auto&, auto&) { return std::vector<std::string>{"complexity", p}; }},
    {"plain-background", [](auto& p, auto&, auto&) { return std::vector<std::string>{"plain-background", p}; }},
    {"grade", [](auto& p, auto&, auto&) { return std::vector<std::string>{"grade", p}; }},
    {"background-rate", [](auto& p, auto&, auto&) { return std::vector<std::string>{"background-rate", p}; }},
    {"bag-margins", [](auto& p, auto&, auto&) { return std::vector<std::string>{"bag-margins", p}; }},
    {"focus", [](auto& p, auto&, auto&) { return std::vector<std::string>{"focus", p}; }},
    {"border", [](auto& p, auto&, auto&) { return std::vector<std::string>{"border", p}; }},
    {"exposure", [](auto& p, auto&, auto&) { return std::vector<std::string>{"exposure", p}; }},
    {"skin", [](auto& p, auto&, auto&) { return std::vector<std::string>{"skin", p}; }},
    {"info", [](auto& p, auto&, auto&) { return std::vector<std::string>{"info", p}; }},
    {"profile", [](auto& p, auto&, auto&) { return std::vector<std::string>{"profile", p}; }},
    {"edges", [](auto& p, auto&, auto& d) { return std::vector<std::string>{"edges", p, d}; }},
    {"watermark", [](auto& p, auto&, auto& d) { return std::vector<std::string>{"watermark", p, d + "/mark.png"}; }},
    {"downsize", [](auto& p, auto&, auto& d) {
       return std::vector<std::string>{"downsize", p, d + "/small.jpg", "--max-side", "800"};
     }},
    {"diff", [](auto& p, auto& o, auto& d) {
       return std::vector<std::string>{"diff", p, o, d + "/diff.png", "--threshold", "30"};
     }},
    {"cutout", [](auto& p, auto&, auto& d) { return std::vector<std::string>{"cutout", p, d + "/cut"}; }},
};

}  // namespace

int main(int argc, char** argv) {
  int runs = 3;
  std::vector<double> sizes = {1, 4, 12, 48};
  std::vector<std::string> only;
  std::string cli = PHOTOLINE_PROGRAM;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc) {
      runs = std::max(1, std::atoi(argv[++i]));
    } else if (a == "--sizes" && i + 1 < argc) {
      sizes.clear();
      for (const auto& s : split(argv[++i])) sizes.push_back(std::atof(s.c_str()));
    } else if (a == "--cli" && i + 1 < argc) {
      cli = argv[++i];
    } else if (a == "--only" && i + 1 < argc) {
      only = split(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: photoline_scaling [--runs N] [--sizes 1,4,12,48] [--only cmd,cmd] [--cli PATH]\n");
      return 2;
    }
  }
  if (only.empty()) {  // the cut-out runs external programs for minutes at 48 MP: only when asked
    for (const auto& c : kCommands)
      if (c.name != "cutout") only.push_back(c.name);
  }

  char pattern[] = "/tmp/photoline-scaling-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  const std::string sample = PHOTOLINE_SAMPLES "/plant.jpg";
  if (access(sample.c_str(), R_OK) != 0) {
    std::fprintf(stderr, "samples/plant.jpg is missing\n");
    return 1;
  }

  struct Row {
    std::string name;
    std::vector<Measure> at;
  };
  std::vector<Row> rows;
  Row baseline{"imread only", {}};
  for (const auto& name : only) rows.push_back({name, {}});
  std::vector<double> decodedMiB;
  for (double mp : sizes) {
    const int width = static_cast<int>(std::lround(std::sqrt(mp * 1e6 * 4 / 3)));
    const int height = width * 3 / 4;
    const std::string path = dir + "/photo.jpg", otherPath = dir + "/other.png", photoPng = dir + "/photo.png";
    const std::string geometry = std::to_string(width) + "x" + std::to_string(height) + "!";
    const std::string patch = "rectangle " + std::to_string(width / 8) + "," + std::to_string(height / 8) + " " +
                              std::to_string(width * 3 / 8) + "," + std::to_string(height * 3 / 8);
    const std::string crop = std::to_string(width / 6) + "x" + std::to_string(height / 6) + "+" +
                             std::to_string(width / 3) + "+" + std::to_string(height / 3);
    const Measure made[] = {
        run({"convert", sample, "-resize", geometry, "-quality", "95", path}, 1),
        run({"convert", path, photoPng}, 1),
        run({"convert", path, "-fill", "red", "-draw", patch, otherPath}, 1),
        run({"convert", path, "-crop", crop, "+repage", dir + "/mark.png"}, 1),
    };
    for (const Measure& m : made)
      if (!m.ok) {
        std::fprintf(stderr, "ImageMagick's convert could not make the photos\n");
        return 1;
      }
    decodedMiB.push_back(width * static_cast<double>(height) * 3 / (1024.0 * 1024.0));
    std::fprintf(stderr, "%g MP (%d x %d)...\n", mp, width, height);
    baseline.at.push_back(run({PHOTOLINE_IMREAD_PROGRAM, path}, runs));
    for (Row& row : rows) {
      for (const Command& c : kCommands) {
        if (c.name != row.name) continue;
        std::vector<std::string> args{cli};
        const bool png = c.name == "diff";
        for (const auto& a : c.args(png ? photoPng : path, otherPath, dir)) args.push_back(a);
        row.at.push_back(run(args, runs));
      }
    }
  }
  std::string rm = "rm -rf '" + dir + "'";
  if (std::system(rm.c_str()) != 0) std::fprintf(stderr, "could not remove %s\n", dir.c_str());

  // The table: time at each size, its ratio to the imread-only process, the
  // time exponent between neighbouring sizes and over the whole range, and the
  // peak at the largest size against the decoded image.
  const std::size_t n = sizes.size();
  std::printf("%-18s", "command");
  for (double mp : sizes) std::printf(" %7.0fMP", mp);
  std::printf("  x imread (per size)          ");
  for (std::size_t k = 1; k < n; ++k) std::printf(" exp%g-%g", sizes[k - 1], sizes[k]);
  std::printf(" exp%g-%g  peak MiB  x decoded\n", sizes[std::min<std::size_t>(1, n - 1)], sizes[n - 1]);
  auto print = [&](const Row& row) {
    std::printf("%-18s", row.name.c_str());
    for (const auto& m : row.at) std::printf(m.ok ? " %8.3fs" : " %7.3fs!", m.seconds);
    std::printf("  ");
    for (std::size_t k = 0; k < n; ++k) std::printf(" %6.2f", row.at[k].seconds / baseline.at[k].seconds);
    std::printf("%*s", static_cast<int>(std::max<std::size_t>(0, 4 - n) * 7), "");
    for (std::size_t k = 1; k < n; ++k)
      std::printf(" %9.2f", std::log(row.at[k].seconds / row.at[k - 1].seconds) / std::log(sizes[k] / sizes[k - 1]));
    const std::size_t from = std::min<std::size_t>(1, n - 1);
    if (from < n - 1)
      std::printf(" %7.2f", std::log(row.at[n - 1].seconds / row.at[from].seconds) / std::log(sizes[n - 1] / sizes[from]));
    else
      std::printf("       -");
    std::printf(" %9.0f %9.2f\n", row.at[n - 1].peakMiB, row.at[n - 1].peakMiB / decodedMiB[n - 1]);
  };
  print(baseline);
  for (const Row& row : rows) print(row);
  std::printf("\nbaseline: a process that only decodes the photo with OpenCV imread (colour); '!' marks a run that "
              "failed; exponents are log(time ratio) / log(size ratio); peak is the largest resident set of a "
              "run at %g MP, against the decoded image (%.0f MiB)\n",
              sizes[n - 1], decodedMiB[n - 1]);
  return 0;
}
