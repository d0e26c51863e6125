// End-to-end runs of the viewer on the headless backend: a temporary C: drive and Windows
// directory, GIF files made by the test's writer, a script, and the trace and screenshots
// the run leaves behind.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/commands.h"
#include "support/gifwriter.h"
#include "support/png_reader.h"
#include "support/run.h"

namespace qwtest {

// Script lines that choose a menu item as a user would, or post a command regardless, by the
// command's name (app/commands.h).
inline std::string Menu(UINT command) {
  return "menu " + std::to_string(command) + "\n";
}
inline std::string Command(UINT command) {
  return "command " + std::to_string(command) + "\n";
}

struct ViewerRun {
  RunResult run;
  std::vector<TraceEvent> trace;
  std::string dir;  // the session's directory: snaps are written there

  std::vector<TraceEvent> Events(const std::string& ev) const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : trace)
      if (e.Ev() == ev) out.push_back(e);
    return out;
  }
  // The texts of the message boxes, in order.
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : Events("msgbox")) out.push_back(e.Str("text"));
    return out;
  }
  // The main window's `window` events.
  std::vector<TraceEvent> MainWindow() const {
    std::vector<TraceEvent> out;
    for (const TraceEvent& e : Events("window"))
      if (e.Str("which") == "main") out.push_back(e);
    return out;
  }
  std::vector<std::string> Titles() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : Events("title"))
      if (e.Str("which") == "main") out.push_back(e.Str("text"));
    return out;
  }
  // The state of a menu item after every change, in order ("enabled", "grayed").
  std::vector<std::string> MenuStates(int id) const {
    std::vector<std::string> out;
    for (const TraceEvent& e : Events("menu"))
      if (e.Int("id") == id) out.push_back(e.Str("state"));
    return out;
  }
  // Paths opened for reading, in order.
  std::vector<std::string> Opened() const {
    std::vector<std::string> out;
    for (const TraceEvent& e : Events("file"))
      if (e.Str("mode") == "read") out.push_back(e.Str("path"));
    return out;
  }
  // The first event of a kind for which `match` holds.
  std::optional<TraceEvent> First(
      const std::string& ev, const std::function<bool(const TraceEvent&)>& match =
                                 [](const TraceEvent&) { return true; }) const {
    for (const TraceEvent& e : trace)
      if (e.Ev() == ev && match(e)) return e;
    return std::nullopt;
  }
  std::optional<Picture> Snap(const std::string& name) const { return ReadPng(dir + "/" + name); }
};

// Checks that the run ended normally: exit status 0 through the trace's exit event, and
// nothing left alive.
inline void ExpectCleanExit(const ViewerRun& r, int code = 0) {
  ASSERT_TRUE(r.run.Exited()) << r.run.Describe();
  EXPECT_EQ(r.run.exitCode, code) << r.run.Describe();
  const auto leaks = r.First("leaks");
  ASSERT_TRUE(leaks.has_value()) << "no leaks event";
  for (const auto& [name, value] : leaks->fields) {
    if (name == "t" || name == "ev" || name == "kept") continue;
    EXPECT_EQ(value.json, "0") << name << " left alive";
  }
  const auto exit = r.First("exit");
  ASSERT_TRUE(exit.has_value());
  EXPECT_EQ(exit->Int("code"), code);
}

class ViewerSession {
 public:
  ViewerSession() {
    std::filesystem::create_directories(Drive());
    std::filesystem::create_directories(WinDir());
  }
  std::string Drive() const { return dir_.File("c"); }
  std::string WinDir() const { return dir_.File("windows"); }
  const std::string& Dir() const { return dir_.path(); }

  // Writes `writer`'s file as C:\<name> (name may hold backslashes for directories).
  void WriteGif(const std::string& name, const GifWriter& writer) const {
    const std::filesystem::path host = HostPath(name);
    std::filesystem::create_directories(host.parent_path());
    ASSERT_TRUE(writer.WriteFile(host.string()));
  }
  std::string HostPath(const std::string& name) const {
    std::string rel = name;
    for (char& c : rel)
      if (c == '\\') c = '/';
    return Drive() + "/" + rel;
  }
  void WriteIni(const std::string& content) const {
    std::ofstream(WinDir() + "/qw.ini") << content;
  }

  // Options given to every run after the session's own (--fail-writes-from=N, ...).
  std::vector<std::string> extraOptions;

  // Runs the viewer with the script and the DOS command-line arguments.
  // `name` keeps the script and trace of runs that overlap apart.
  ViewerRun Run(const std::string& script, const std::vector<std::string>& args,
                const std::string& screen = "640x480", const std::string& name = "run") const {
    const std::string scriptPath = dir_.File(name + ".script");
    const std::string tracePath = dir_.File(name + ".trace");
    std::ofstream(scriptPath) << script;
    std::error_code ec;
    std::filesystem::remove(tracePath, ec);
    std::vector<std::string> all = {"--backend=headless",     "--screen=" + screen,
                                    "--drive=C=" + Drive(),   "--windir=" + WinDir(),
                                    "--script=" + scriptPath, "--trace=" + tracePath};
    all.insert(all.end(), extraOptions.begin(), extraOptions.end());
    all.push_back("--");
    all.insert(all.end(), args.begin(), args.end());
    ViewerRun r;
    r.run = RunViewer(all, {.workDir = dir_.path(), .timeoutSeconds = 60});
    r.trace = ReadTrace(tracePath);
    r.dir = dir_.path();
    return r;
  }

 private:
  TempDir dir_;
};

// A picture of w x h pixels in `colours` colours of TestPalette, each row a band of one
// colour (row y has colour y % colours), optionally preceded by a graphic control.
inline GifWriter BandedGif(uint16_t w, uint16_t h, int colours = 16) {
  ImageDesc image;
  image.width = w;
  image.height = h;
  image.pixels.resize(std::size_t{w} * h);
  for (std::size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = static_cast<uint8_t>((i / w) % static_cast<std::size_t>(colours));
  GifWriter writer("89a");
  writer.Screen({.width = w, .height = h, .globalTable = TestPalette(colours)})
      .Image(image)
      .Trailer();
  return writer;
}

// A picture of noise: its image data has no runs to compress, so reading it takes many
// buffer refills (one virtual millisecond each).
inline GifWriter NoiseGif(uint16_t w, uint16_t h, int colours = 256, uint32_t seed = 7) {
  ImageDesc image;
  image.width = w;
  image.height = h;
  image.pixels.resize(std::size_t{w} * h);
  uint32_t state = seed;
  for (auto& p : image.pixels) {
    state = state * 1103515245u + 12345u;
    p = static_cast<uint8_t>((state >> 16) % static_cast<uint32_t>(colours));
  }
  GifWriter writer("89a");
  writer.Screen({.width = w, .height = h, .globalTable = TestPalette(colours)})
      .Image(image)
      .Trailer();
  return writer;
}

inline uint32_t ToRgb(const Rgb& c) {
  return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b;
}

}  // namespace qwtest
