// Benchmark driver: runs the viewer's batch conversion and the two peer decoders on each
// input, interleaved run after run, and reports median wall times, peak resident memory,
// Mpixel/s and the ratios against the goals (memory: a line fitted over the inputs' sizes).
// Before timing it runs each command once and compares the pictures, since the speed of a
// wrong result means nothing.
//
//   qw_bench_driver [--runs N] [--out DIR] [--check] [--window CMD] [--animation IN.gif]...
//                   [--steady IN.gif]... [--small IN.gif]... [--floor CMD]
//                   --viewer CMD --giflib CMD --stb CMD IN.gif...
//
// --floor names a program that reads the file and writes a BMP of its size without decoding:
// what every converter pays whatever its decoder. It is timed with the others; where it
// lies above a time goal, the goal is the floor plus a tenth.
//
// An --animation input is checked and timed like the others but left out of the memory fit:
// its peak memory follows how each decoder holds its many frames, not the screen's size.
// A --steady input is judged like the others and also on the spread of the viewer's runs:
// the slowest within a factor of the fastest (a picture so large that how the kernel hands
// out its memory shows in the time). A --small input is timed and in the memory fit, where
// it shows the fixed cost best, but its time is not judged: a conversion that short is
// mostly the start of a process, which its instruction count judges better.
// Each CMD is a program with optional arguments separated by spaces; the driver appends
// OUT.bmp IN.gif. With --window, the first input is also opened in the viewer's window
// (CMD is the viewer with its headless backend; the driver appends --script=S IN.gif): how
// soon its first rows are on the screen, and how long the whole session takes against the
// batch conversion. It exits 0 after reporting, unless --check is given and a goal is
// missed, a picture differs or a command fails (exit 1). Usage errors exit 2.
#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The goals: the viewer's median time as a fraction of a peer's.
constexpr double kGoalTimeVsGiflib = 0.5;
constexpr double kGoalTimeVsStb = 0.45;
// A --steady input: the viewer's slowest run against its fastest.
constexpr double kGoalSpread = 1.5;
// Memory: the peak resident memory of every input against its size in pixels, fitted with a
// straight line (least squares). The slope, what each further pixel costs, is at most this
// multiple of giflib's; the intercept, what a run costs whatever the picture (program,
// libraries, fonts), is at most this.
constexpr double kGoalPerPixelVsGiflib = 1.1;
constexpr double kGoalFixedMiB = 8.0;
// The windowed session against the batch conversion of the same file, and how soon after the
// process started the first snapshot (with rows of the picture) is written.
constexpr double kGoalWindowVsBatch = 0.6;
constexpr double kGoalFirstSnapshotMs = 10.0;

enum Tool { kViewer, kGiflib, kStb, kFloor, kToolCount };
constexpr std::array<const char*, kToolCount> kToolNames = {"viewer", "giflib", "stb", "floor"};
// A goal below the floor becomes the floor plus a tenth.
constexpr double kFloorMargin = 1.1;

struct RunResult {
  bool ok = false;       // exited with status 0
  int status = -1;       // exit status, or 128 + signal
  double seconds = 0;    // wall time from fork to reaping
  long max_rss_kib = 0;  // the child's peak resident set
};

struct ToolStats {
  std::vector<double> seconds;
  long max_rss_kib = 0;
  int failures = 0;
  int last_status = 0;
};

struct Options {
  int runs = 11;
  bool check = false;
  fs::path out_dir = "bench-out";
  std::array<std::vector<std::string>, kToolCount> commands;
  std::vector<std::string> window;  // empty: no windowed session
  std::vector<fs::path> inputs;
  std::vector<fs::path> animations;  // timed, not in the memory fit
  std::vector<fs::path> steady;      // judged also on the spread of the viewer's runs
  std::vector<fs::path> small;       // timed and in the memory fit, time not judged
};

std::vector<std::string> SplitCommand(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Runs ARGV with OUT and IN appended; standard output is discarded and standard error goes
// to ERR_PATH so a failure can be shown.
RunResult RunArgs(std::vector<std::string> args, const fs::path& err_path,
                  std::chrono::system_clock::time_point* started = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  RunResult result;
  if (started) *started = std::chrono::system_clock::now();
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    int null_fd = open("/dev/null", O_WRONLY);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (null_fd >= 0) dup2(null_fd, STDOUT_FILENO);
    if (err_fd >= 0) dup2(err_fd, STDERR_FILENO);
    execvp(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) return result;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  result.max_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.status = 128 + WTERMSIG(status);
  }
  result.ok = result.status == 0;
  return result;
}

RunResult RunOnce(const std::vector<std::string>& command, const fs::path& out,
                  const fs::path& in, const fs::path& err_path) {
  std::vector<std::string> args = command;
  args.push_back(out.string());
  args.push_back(in.string());
  return RunArgs(std::move(args), err_path);
}

// The rows of the picture in a PNG screenshot of the client area: those from the top down to
// the first row of one colour throughout, which is where the window's background (the
// screen's fill, not necessarily black) still shows; -1 when the file cannot be read.
int DrawnRows(const fs::path& path) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return -1;
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return -1;
  const std::size_t row_bytes = std::size_t(image.width) * 3;
  int rows = 0;
  for (; rows < int(image.height); ++rows) {
    const png_byte* row = pixels.data() + std::size_t(rows) * row_bytes;
    bool flat = true;
    for (std::size_t i = 3; i < row_bytes && flat; ++i) flat = row[i] == row[i % 3];
    if (flat) break;
  }
  return rows;
}

std::optional<std::vector<uint8_t>> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le16(const std::vector<uint8_t>& b, size_t at) { return b[at] | (b[at + 1] << 8); }
uint32_t Le32(const std::vector<uint8_t>& b, size_t at) { return Le16(b, at) | (Le16(b, at + 2) << 16); }

// A decoded picture: width * height blue-green-red triples, top row first.
struct Picture {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> bgr;
};

// Reads an uncompressed BMP of 8, 24 or 32 bits per pixel, bottom-up or top-down, ignoring
// anything after the pixel array (the viewer's file may carry a few bytes of slack).
std::optional<Picture> ReadBmp(const fs::path& path, std::string& why) {
  auto file = ReadFile(path);
  if (!file) {
    why = "cannot read " + path.string();
    return std::nullopt;
  }
  const std::vector<uint8_t>& b = *file;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') {
    why = path.string() + " is not a BMP file";
    return std::nullopt;
  }
  uint32_t offset = Le32(b, 10), info_size = Le32(b, 14);
  int32_t width = static_cast<int32_t>(Le32(b, 18)), height = static_cast<int32_t>(Le32(b, 22));
  uint32_t bits = Le16(b, 28), compression = Le32(b, 30), colours_used = Le32(b, 46);
  bool top_down = height < 0;
  if (top_down) height = -height;
  if (info_size < 40 || width <= 0 || height <= 0 || compression != 0 ||
      (bits != 8 && bits != 24 && bits != 32)) {
    why = path.string() + ": unsupported BMP (" + std::to_string(bits) + " bits, compression " +
          std::to_string(compression) + ")";
    return std::nullopt;
  }
  size_t stride = ((static_cast<size_t>(width) * bits + 31) / 32) * 4;
  if (offset > b.size() || stride * height > b.size() - offset) {
    why = path.string() + ": pixel array runs past the end of the file";
    return std::nullopt;
  }
  size_t palette_at = 14 + info_size;
  size_t palette_size = bits == 8 ? (colours_used ? colours_used : 256) : 0;
  if (bits == 8 && (palette_size > 256 || palette_at + palette_size * 4 > offset)) {
    why = path.string() + ": bad colour table";
    return std::nullopt;
  }
  Picture p;
  p.width = static_cast<uint32_t>(width);
  p.height = static_cast<uint32_t>(height);
  p.bgr.resize(static_cast<size_t>(p.width) * p.height * 3);
  for (uint32_t y = 0; y < p.height; ++y) {
    size_t row = offset + stride * (top_down ? y : p.height - 1 - y);
    uint8_t* dst = &p.bgr[static_cast<size_t>(y) * p.width * 3];
    for (uint32_t x = 0; x < p.width; ++x, dst += 3) {
      const uint8_t* src;
      if (bits == 8) {
        uint8_t index = b[row + x];
        if (index >= palette_size) {
          why = path.string() + ": pixel index outside the colour table";
          return std::nullopt;
        }
        src = &b[palette_at + index * 4u];
      } else {
        src = &b[row + x * (bits / 8)];
      }
      std::copy(src, src + 3, dst);
    }
  }
  return p;
}

// Compares two BMP files pixel by pixel; an empty result means they agree.
std::string ComparePictures(const fs::path& got_path, const fs::path& want_path) {
  std::string why;
  auto got = ReadBmp(got_path, why);
  if (!got) return why;
  auto want = ReadBmp(want_path, why);
  if (!want) return why;
  if (got->width != want->width || got->height != want->height) {
    return "size " + std::to_string(got->width) + "x" + std::to_string(got->height) +
           ", expected " + std::to_string(want->width) + "x" + std::to_string(want->height);
  }
  size_t differ = 0, first = 0;
  for (size_t i = 0; i < got->bgr.size(); i += 3) {
    if (!std::equal(&got->bgr[i], &got->bgr[i] + 3, &want->bgr[i])) {
      if (differ++ == 0) first = i / 3;
    }
  }
  if (differ == 0) return {};
  char text[160];
  const uint8_t* g = &got->bgr[first * 3];
  const uint8_t* w = &want->bgr[first * 3];
  std::snprintf(text, sizeof text,
                "%zu pixels differ; first at (%zu,%zu): #%02x%02x%02x, expected #%02x%02x%02x",
                differ, first % got->width, first / got->width, g[2], g[1], g[0], w[2], w[1],
                w[0]);
  return text;
}

// Compares the pictures in a child process and returns its verdict. A child's peak resident
// memory, as wait4 reports it, starts from the memory of the parent it was forked from, so
// the driver never holds the pictures itself: that would inflate every later measurement.
std::string ComparePicturesApart(const fs::path& got_path, const fs::path& want_path) {
  int fds[2];
  if (pipe(fds) != 0) return "cannot compare: no pipe";
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return "cannot compare: no process";
  }
  if (pid == 0) {
    close(fds[0]);
    std::string verdict = ComparePictures(got_path, want_path);
    size_t done = 0;
    while (done < verdict.size()) {
      ssize_t n = write(fds[1], verdict.data() + done, verdict.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    _exit(verdict.empty() ? 0 : 1);
  }
  close(fds[1]);
  std::string verdict;
  char buffer[256];
  for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    verdict.append(buffer, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status)) return "cannot compare: the comparing process crashed";
  if (WEXITSTATUS(status) != 0 && verdict.empty()) return "cannot compare";
  return verdict;
}

// The logical screen size from the GIF header, or nothing when the file is not a GIF.
std::optional<std::pair<uint32_t, uint32_t>> GifScreenSize(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, 10> h{};
  if (!in.read(h.data(), h.size()) || std::memcmp(h.data(), "GIF8", 4) != 0) return std::nullopt;
  auto u8 = [&](int i) { return static_cast<uint32_t>(static_cast<uint8_t>(h[i])); };
  return std::pair{u8(6) | (u8(7) << 8), u8(8) | (u8(9) << 8)};
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

const char* Verdict(bool met) { return met ? "met" : "MISSED"; }

struct InputReport {
  std::string name;
  double mpixels = 0;
  std::array<double, kToolCount> median{};
  std::array<long, kToolCount> rss{};
  bool skipped = false;  // not a GIF file
  bool pictures_agree = false;
  bool all_ran = false;
  bool in_memory_fit = true;
  bool time_judged = true;     // false for a --small input
  bool spread_judged = false;  // a --steady input
};

// Checks the pictures, then times the three commands in rotating order. Returns the row for
// the summary and whether every goal was met.
bool BenchInput(const Options& opt, const fs::path& input, InputReport& report) {
  report.name = input.filename().string();
  auto size = GifScreenSize(input);
  if (!size) {
    std::printf("%s: not a GIF file, skipped\n\n", input.c_str());
    report.skipped = true;
    return false;
  }
  report.mpixels = static_cast<double>(size->first) * size->second / 1e6;
  std::printf("%s  %ux%u  %.1f Mpixel\n", report.name.c_str(), size->first, size->second,
              report.mpixels);

  std::array<fs::path, kToolCount> out, err;
  for (int t = 0; t < kToolCount; ++t) {
    // One dot only: the viewer sees its output path as a DOS name.
    std::string stem = input.stem().string() + "-" + kToolNames[t];
    out[t] = opt.out_dir / (stem + ".bmp");
    err[t] = opt.out_dir / (stem + ".stderr");
  }

  // One untimed run each: warms the page cache and gives the pictures to compare.
  std::array<ToolStats, kToolCount> stats;
  auto used = [&](int t) { return !opt.commands[t].empty(); };
  for (int t = 0; t < kToolCount; ++t) {
    if (!used(t)) continue;
    fs::remove(out[t]);
    RunResult r = RunOnce(opt.commands[t], out[t], input, err[t]);
    if (!r.ok) {
      std::printf("  %-6s failed (exit %d): %s\n", kToolNames[t], r.status,
                  FirstLine(err[t]).c_str());
      ++stats[t].failures;
    }
  }
  bool agree = true;
  for (int t : {kViewer, kStb}) {
    std::string diff = ComparePicturesApart(out[t], out[kGiflib]);
    std::printf("  pixels %s vs giflib: %s\n", kToolNames[t],
                diff.empty() ? "identical" : diff.c_str());
    if (!diff.empty()) agree = false;
  }
  report.pictures_agree = agree;

  for (int run = 0; run < opt.runs; ++run) {
    for (int k = 0; k < kToolCount; ++k) {
      int t = (run + k) % kToolCount;
      if (!used(t)) continue;
      RunResult r = RunOnce(opt.commands[t], out[t], input, err[t]);
      if (!r.ok) {
        ++stats[t].failures;
        stats[t].last_status = r.status;
        continue;
      }
      stats[t].seconds.push_back(r.seconds);
      stats[t].max_rss_kib = std::max(stats[t].max_rss_kib, r.max_rss_kib);
    }
  }

  std::printf("  %-8s %10s %10s %10s %12s %9s\n", "", "median ms", "min ms", "max ms",
              "Mpixel/s", "peak MiB");
  report.all_ran = true;
  for (int t = 0; t < kToolCount; ++t) {
    if (!used(t)) continue;
    const ToolStats& s = stats[t];
    report.median[t] = Median(s.seconds);
    report.rss[t] = s.max_rss_kib;
    if (s.seconds.empty()) {
      std::printf("  %-8s no successful run (last exit %d)\n", kToolNames[t], s.last_status);
      report.all_ran = false;
      continue;
    }
    if (s.failures) report.all_ran = false;
    auto [lo, hi] = std::minmax_element(s.seconds.begin(), s.seconds.end());
    std::printf("  %-8s %10.1f %10.1f %10.1f %12.1f %9.1f", kToolNames[t], report.median[t] * 1e3,
                *lo * 1e3, *hi * 1e3, report.mpixels / report.median[t], s.max_rss_kib / 1024.0);
    if (s.failures) std::printf("  (%d failed runs)", s.failures);
    std::printf("\n");
  }
  if (!report.all_ran) {
    std::printf("  goals: not judged, a command failed\n\n");
    return false;
  }
  if (!report.time_judged) {
    std::printf("  time not judged: a picture this small measures the start of a process\n");
    std::printf("  peak memory viewer/giflib %.2f (judged over all inputs, below)\n\n",
                static_cast<double>(report.rss[kViewer]) / report.rss[kGiflib]);
    return agree;
  }
  bool steady = true;
  if (report.spread_judged) {
    auto [lo, hi] =
        std::minmax_element(stats[kViewer].seconds.begin(), stats[kViewer].seconds.end());
    const double spread = *hi / *lo;
    steady = spread <= kGoalSpread;
    std::printf("  spread viewer slowest/fastest %.2f (goal <= %.2f, %s)\n", spread, kGoalSpread,
                Verdict(steady));
  }
  double vs_giflib = report.median[kViewer] / report.median[kGiflib];
  double vs_stb = report.median[kViewer] / report.median[kStb];
  double rss = static_cast<double>(report.rss[kViewer]) / report.rss[kGiflib];
  // Each goal as a ratio to its peer, raised to the floor plus a tenth where the floor
  // lies above it.
  const double floor_ms = used(kFloor) ? report.median[kFloor] * 1e3 : 0;
  auto goal = [&](double ratio, Tool peer) {
    return std::max(ratio, kFloorMargin * report.median[kFloor] / report.median[peer]);
  };
  const double goal_giflib = used(kFloor) ? goal(kGoalTimeVsGiflib, kGiflib) : kGoalTimeVsGiflib;
  const double goal_stb = used(kFloor) ? goal(kGoalTimeVsStb, kStb) : kGoalTimeVsStb;
  bool met = vs_giflib <= goal_giflib && vs_stb <= goal_stb;
  std::printf("  time viewer/giflib %.2f (goal <= %.2f, %s)  viewer/stb %.2f (goal <= %.2f, %s)\n",
              vs_giflib, goal_giflib, Verdict(vs_giflib <= goal_giflib), vs_stb, goal_stb,
              Verdict(vs_stb <= goal_stb));
  if (used(kFloor))
    std::printf("  floor %.1f ms (reading the file, writing the BMP): viewer/floor %.2f%s\n",
                floor_ms, report.median[kViewer] / report.median[kFloor],
                goal_giflib > kGoalTimeVsGiflib || goal_stb > kGoalTimeVsStb
                    ? "; a goal is the floor plus a tenth"
                    : "");
  std::printf("  peak memory viewer/giflib %.2f (%s)\n\n", rss,
              report.in_memory_fit ? "judged over all inputs, below" : "not in the memory fit");
  return met && agree && steady;
}

// A straight line through the points (pixels, peak memory) of one command: MiB per Mpixel
// and MiB at no pixels. Judged only with at least two picture sizes.
struct MemoryFit {
  bool ok = false;
  double slope = 0;      // MiB per Mpixel
  double intercept = 0;  // MiB
};

MemoryFit FitMemory(const std::vector<InputReport>& reports, Tool t) {
  double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (const InputReport& r : reports) {
    if (!r.all_ran || !r.in_memory_fit) continue;
    const double x = r.mpixels, y = static_cast<double>(r.rss[t]) / 1024.0;
    n += 1;
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  MemoryFit fit;
  const double spread = n * sxx - sx * sx;
  if (n < 2 || spread <= 1e-9 * n * sxx) return fit;  // one size only: no slope
  fit.ok = true;
  fit.slope = (n * sxy - sx * sy) / spread;
  fit.intercept = (sy - fit.slope * sx) / n;
  return fit;
}

// Prints the memory fits and whether the memory goals are met.
bool JudgeMemory(const std::vector<InputReport>& reports) {
  const MemoryFit viewer = FitMemory(reports, kViewer);
  const MemoryFit giflib = FitMemory(reports, kGiflib);
  if (!viewer.ok || !giflib.ok) {
    std::printf("memory  not judged: it needs inputs of two sizes that every command read\n\n");
    return false;
  }
  // Peak resident memory is read from the kernel's counts, which move by some hundred KiB
  // from run to run: giflib's own slope has ranged from 3.79 to 3.83 MiB per Mpixel over
  // runs of the same build, well inside the tenth the goal allows.
  const bool perPixel = viewer.slope <= giflib.slope * kGoalPerPixelVsGiflib;
  const bool fixed = viewer.intercept <= kGoalFixedMiB;
  std::printf("memory  peak resident memory = fixed + per-pixel cost, fitted over the inputs\n");
  std::printf("  viewer %.2f MiB/Mpixel + %.1f MiB; giflib %.2f MiB/Mpixel + %.1f MiB\n",
              viewer.slope, viewer.intercept, giflib.slope, giflib.intercept);
  std::printf(
      "  per-pixel viewer/giflib %.2f (goal <= %.2f, %s)  fixed %.1f MiB (goal <= %.0f, %s)\n\n",
      viewer.slope / giflib.slope, kGoalPerPixelVsGiflib, Verdict(perPixel), viewer.intercept,
      kGoalFixedMiB, Verdict(fixed));
  return perPixel && fixed;
}

// Opens the input in the window RUNS times: the notice is dismissed, the client area is
// snapped 20 ms of the backend's clock later (while the file is being read), and the session
// ends once the picture is complete. Reports the wall time to the snapshot with the rows it
// shows, and the session's median against the batch conversion's.
bool BenchWindow(const Options& opt, const fs::path& input, double batch_median) {
  const fs::path script = fs::absolute(opt.out_dir / "window.script");
  const fs::path snap = fs::absolute(opt.out_dir / "window-first.png");
  const fs::path err = opt.out_dir / "window.stderr";
  {
    std::ofstream out(script);
    out << "key RETURN\nwait 20\nsnapclient main " << snap.string() << "\nwait 3600000\n";
  }
  std::vector<double> session, first;
  int rows = -1, failures = 0;
  for (int run = 0; run < opt.runs; ++run) {
    fs::remove(snap);
    std::vector<std::string> args = opt.window;
    args.push_back("--script=" + script.string());
    args.push_back(input.string());
    std::chrono::system_clock::time_point started;
    RunResult r = RunArgs(args, err, &started);
    struct stat info {};
    if (!r.ok || stat(snap.c_str(), &info) != 0) {
      ++failures;
      continue;
    }
    auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(info.st_mtim.tv_sec) +
            std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    session.push_back(r.seconds);
    first.push_back(std::chrono::duration<double>(written - started).count());
    rows = DrawnRows(snap);
  }
  std::printf("window  %s opened in the viewer's window (headless), %d runs\n",
              input.filename().c_str(), opt.runs);
  if (session.empty()) {
    std::printf("  no successful session: %s\n\n", FirstLine(err).c_str());
    return false;
  }
  const double ratio = Median(session) / batch_median;
  const double first_ms = Median(first) * 1e3;
  const bool first_met = rows > 0 && first_ms <= kGoalFirstSnapshotMs;
  const bool session_met = failures == 0 && ratio <= kGoalWindowVsBatch;
  std::printf("  first snapshot %.1f ms after start (median), %d rows of the picture drawn "
              "(goal <= %.0f ms with rows, %s)\n",
              first_ms, rows, kGoalFirstSnapshotMs, Verdict(first_met));
  std::printf("  whole session %.1f ms (median), batch %.1f ms: %.2f (goal <= %.2f, %s)%s\n\n",
              Median(session) * 1e3, batch_median * 1e3, ratio, kGoalWindowVsBatch,
              Verdict(session_met), failures ? "  (failed runs)" : "");
  return first_met && session_met;
}

void Usage() {
  std::fprintf(stderr,
               "usage: qw_bench_driver [--runs N] [--out DIR] [--check] [--window CMD]\n"
               "                       [--animation IN.gif]... [--steady IN.gif]...\n"
               "                       [--small IN.gif]... [--floor CMD]\n"
               "                       --viewer CMD --giflib CMD --stb CMD IN.gif...\n");
}

std::optional<Options> ParseArgs(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string(argv[++i]);
    };
    std::optional<std::string> v;
    if (a == "--check") {
      opt.check = true;
    } else if (a == "--window") {
      if (!(v = value())) return std::nullopt;
      opt.window = SplitCommand(*v);
      if (opt.window.empty()) return std::nullopt;
    } else if (a == "--animation" || a == "--steady" || a == "--small") {
      if (!(v = value())) return std::nullopt;
      (a == "--animation" ? opt.animations
       : a == "--steady"  ? opt.steady
                          : opt.small)
          .emplace_back(*v);
    } else if (a == "--runs" || a == "--out" || a == "--viewer" || a == "--giflib" ||
               a == "--stb" || a == "--floor") {
      if (!(v = value())) return std::nullopt;
      if (a == "--runs") {
        char* end = nullptr;
        long n = std::strtol(v->c_str(), &end, 10);
        if (*end || n < 1 || n > 1000) return std::nullopt;
        opt.runs = static_cast<int>(n);
      } else if (a == "--out") {
        opt.out_dir = *v;
      } else {
        Tool t = a == "--viewer"   ? kViewer
                 : a == "--giflib" ? kGiflib
                 : a == "--stb"    ? kStb
                                   : kFloor;
        opt.commands[t] = SplitCommand(*v);
        if (opt.commands[t].empty()) return std::nullopt;
      }
    } else if (a.starts_with("--")) {
      return std::nullopt;
    } else {
      opt.inputs.emplace_back(a);
    }
  }
  for (Tool t : {kViewer, kGiflib, kStb}) {
    if (opt.commands[t].empty()) return std::nullopt;
  }
  if (opt.inputs.empty()) return std::nullopt;
  return opt;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<Options> opt = ParseArgs(argc, argv);
  if (!opt) {
    Usage();
    return 2;
  }
  std::error_code ec;
  fs::create_directories(opt->out_dir, ec);
  if (ec) {
    std::fprintf(stderr, "qw_bench_driver: cannot create %s: %s\n", opt->out_dir.c_str(),
                 ec.message().c_str());
    return 2;
  }
  std::printf("%d interleaved runs per command; medians of wall time, peak resident memory\n\n",
              opt->runs);
  bool all_met = true;
  std::vector<InputReport> reports;
  for (const fs::path& input : opt->inputs) {
    InputReport r;
    all_met = BenchInput(*opt, input, r) && all_met;
    reports.push_back(r);
  }
  for (const fs::path& input : opt->steady) {
    InputReport r;
    r.spread_judged = true;
    all_met = BenchInput(*opt, input, r) && all_met;
    reports.push_back(r);
  }
  for (const fs::path& input : opt->small) {
    InputReport r;
    r.time_judged = false;
    all_met = BenchInput(*opt, input, r) && all_met;
    reports.push_back(r);
  }
  for (const fs::path& input : opt->animations) {
    InputReport r;
    r.in_memory_fit = false;
    all_met = BenchInput(*opt, input, r) && all_met;
    reports.push_back(r);
  }

  all_met = JudgeMemory(reports) && all_met;
  if (!opt->window.empty() && !reports.empty() && reports.front().all_ran)
    all_met = BenchWindow(*opt, opt->inputs.front(), reports.front().median[kViewer]) && all_met;

  std::printf("%-34s %9s %9s %9s %9s %8s %8s %8s %11s %7s\n", "summary", "viewer ms", "giflib ms",
              "stb ms", "floor ms", "v/giflib", "v/stb", "rss v/g", "viewer Mp/s", "pixels");
  for (const InputReport& r : reports) {
    if (!r.all_ran) {
      std::printf("%-34s %s\n", r.name.c_str(),
                  r.skipped ? "skipped: not a GIF file" : "incomplete: a command failed");
      continue;
    }
    std::printf("%-34s %9.1f %9.1f %9.1f %9.1f %8.2f %8.2f %8.2f %11.1f %7s\n", r.name.c_str(),
                r.median[kViewer] * 1e3, r.median[kGiflib] * 1e3, r.median[kStb] * 1e3,
                r.median[kFloor] * 1e3,
                r.median[kViewer] / r.median[kGiflib], r.median[kViewer] / r.median[kStb],
                static_cast<double>(r.rss[kViewer]) / r.rss[kGiflib],
                r.mpixels / r.median[kViewer], r.pictures_agree ? "agree" : "DIFFER");
  }
  std::printf(
      "goals: time v/giflib <= %.2f, v/stb <= %.2f (or the floor plus a tenth; not for a small "
      "input); steady inputs slowest <= %.2fx fastest; memory per pixel <= %.2fx giflib's, "
      "fixed <= %.0f MiB; window first snapshot <= %.0f ms, session <= %.2fx batch: %s\n",
      kGoalTimeVsGiflib, kGoalTimeVsStb, kGoalSpread, kGoalPerPixelVsGiflib, kGoalFixedMiB,
      kGoalFirstSnapshotMs, kGoalWindowVsBatch, all_met ? "all met" : "not all met");
  return opt->check && !all_met ? 1 : 0;
}
