// The runner and the trace reader that the end-to-end tests stand on.
#include <gtest/gtest.h>

#include "support/run.h"

namespace qwtest {
namespace {

TEST(RunProgram, CapturesOutputsStatusAndKeepsTheChildInItsDirectory) {
  TempDir dir;
  // The shell reports its own environment and directory. `${DISPLAY-none}` gives "none" only when
  // DISPLAY is unset, so a DISPLAY set to an empty string would fail the comparison too.
  const RunResult r = RunProgram(
      "/bin/sh", {"-c", "echo \"$HOME|$XDG_CONFIG_HOME|$(pwd)|${DISPLAY-none}\"; echo e1 >&2; "
                        "echo e2 >&2; exit 3"},
      {.workDir = dir.path()});
  ASSERT_TRUE(r.Exited()) << r.Describe();
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(r.out, dir.path() + "|" + dir.path() + "/.config|" + dir.path() + "|none\n");
  EXPECT_EQ(r.ErrLines(), (std::vector<std::string>{"e1", "e2"}));

  // `$$` is the shell's own process id, so the direct child dies by the signal instead of exiting
  // with a status.
  const RunResult killed = RunProgram("/bin/sh", {"-c", "kill -SEGV $$"}, {.workDir = dir.path()});
  EXPECT_FALSE(killed.Exited());
  EXPECT_EQ(killed.signal, 11);
  EXPECT_FALSE(killed.timedOut);
}

TEST(TraceReader, ReadsFlatFieldsAndKeepsNestedOnesAsText) {
  const auto ev = ParseTraceLine(
      R"({"t":120,"ev":"msgbox","text":"Gif File error! \n\"x\"\\","ok":true,)"
      R"("formats":["CF_BITMAP","CF_DIB"],"kept":{"menus":1},"code":-2})");
  ASSERT_TRUE(ev);
  EXPECT_EQ(ev->T(), 120);
  EXPECT_EQ(ev->Ev(), "msgbox");
  // The raw literal above holds JSON escapes, so the reader must turn `\n`, `\"` and `\\` into a
  // newline, a quote and a single backslash.
  EXPECT_EQ(ev->Str("text"), "Gif File error! \n\"x\"\\");
  EXPECT_TRUE(ev->Bool("ok"));
  EXPECT_EQ(ev->Int("code"), -2);
  EXPECT_EQ(ev->fields.at("formats").json, R"(["CF_BITMAP","CF_DIB"])");
  EXPECT_EQ(ev->fields.at("kept").json, R"({"menus":1})");
  EXPECT_FALSE(ev->Has("missing"));

  // Refused in turn: an object without its closing brace, text after a complete object, and a line
  // with no object.
  EXPECT_FALSE(ParseTraceLine(R"({"t":1,"ev":"x")"));
  EXPECT_FALSE(ParseTraceLine(R"({"t":1} trailing)"));
  EXPECT_FALSE(ParseTraceLine("not json"));
}

}  // namespace
}  // namespace qwtest
