// The Open GIF File and Save As BMP File dialogs end to end: typed names, patterns, paths and
// lists, keyboard-only and mouse navigation, multiple selection and the slide show it runs,
// Set Default, the Save dialog's proposal and overwrite question, and the saves that fail.
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "viewer_session.h"

namespace qwtest {
namespace {

constexpr char kCloseNotice[] = "key RETURN\nwait 100\n";

// One line of script per step, each followed by a short wait so that a key reaches the
// control the previous one gave the focus to.
std::string Steps(const std::vector<std::string>& steps) {
  std::string script = kCloseNotice;
  for (const std::string& step : steps) script += step + "\nwait 30\n";
  return script;
}

std::vector<std::pair<std::string, int64_t>> Closed(const ViewerRun& r, const std::string& which) {
  std::vector<std::pair<std::string, int64_t>> out;
  for (const TraceEvent& e : r.Events("dialog"))
    if (e.Str("event") == "close" && e.Str("template") == which)
      out.emplace_back(which, e.Int("result"));
  return out;
}

std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// C:\top.gif, C:\gifs\{a,b,c}.gif with C:\gifs\sub, C:\other, and D:\dpic.gif.
class FileDialogSession : public ViewerSession {
 public:
  FileDialogSession() {
    WriteGif("top.gif", BandedGif(16, 16));
    for (const char* name : {"gifs\\a.gif", "gifs\\b.gif", "gifs\\c.gif"})
      WriteGif(name, BandedGif(32, 24));
    std::filesystem::create_directories(HostPath("gifs\\sub"));
    std::filesystem::create_directories(HostPath("other"));
    std::filesystem::create_directories(DDrive());
    EXPECT_TRUE(BandedGif(20, 20).WriteFile(DDrive() + "/dpic.gif"));
    extraOptions.push_back("--drive=D=" + DDrive());
  }
  std::string DDrive() const { return Dir() + "/d"; }
};

TEST(FileDialogs, TypedNamesPathsAndListsChooseWhatIsViewed) {
  const struct {
    std::vector<std::string> entries;  // typed one after the other, each with Enter
    std::vector<std::string> opened;
  } cases[] = {
      {{"gifs\\a.gif"}, {"c:\\gifs\\a.gif"}},
      {{"gifs", "b.gif"}, {"c:\\gifs\\b.gif"}},                  // a directory, then a name
      {{"c:\\gifs\\*.gif", "c.gif"}, {"c:\\gifs\\c.gif"}},        // a pattern enters its directory
      {{"\\gifs\\sub\\..\\b.gif"}, {"c:\\gifs\\b.gif"}},          // rooted, through ..
      {{"gifs", "a.gif c.gif"}, {"c:\\gifs\\a.gif", "c:\\gifs\\c.gif"}},
      {{"d:", "dpic.gif"}, {"d:\\dpic.gif"}},
      {{"nosuch", "top.gif"}, {"c:\\top.gif"}},  // no such directory: the dialog stays
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entries.front());
    FileDialogSession s;
    std::vector<std::string> steps;
    for (const std::string& entry : c.entries) {
      steps.push_back("type " + entry);
      steps.push_back("key RETURN");
    }
    steps.push_back("wait 5000");
    const ViewerRun r = s.Run(Steps(steps), {});
    ExpectCleanExit(r);
    EXPECT_EQ(r.Opened(), c.opened);
    EXPECT_EQ(Closed(r, "OPENFILE"), (std::vector<std::pair<std::string, int64_t>>{{"OPENFILE", 1}}));
    // A list enables Next and Stop; a single name leaves them grayed.
    const auto next = r.MenuStates(209);
    EXPECT_EQ(std::count(next.begin(), next.end(), "enabled") > 0, c.opened.size() > 1);
  }
}

TEST(FileDialogs, KeyboardAloneEntersDirectoriesAndDrivesAndOpensAFile) {
  const struct {
    const char* name;
    std::vector<std::string> keys;
    std::string opened;
  } cases[] = {
      // Escape in the name box does nothing; Tab to the files, Tab to the directories,
      // Home and Enter enter [gifs]; Shift+Tab back to the files, Home picks a.gif.
      {"directory",
       {"key ESCAPE", "key TAB", "key TAB", "key HOME", "key RETURN", "key shift+TAB", "key HOME",
        "key RETURN"},
       "c:\\gifs\\a.gif"},
      // To the drives box (Tab from the directories goes to the type box), Down opens its
      // list and moves to [-d-], Enter changes the drive; back to the files and open.
      {"drive",
       {"key TAB", "key TAB", "key TAB", "key TAB", "key DOWN", "snap screen dropdown.png",
        "key RETURN", "key shift+TAB", "key shift+TAB", "key shift+TAB", "key HOME", "key RETURN"},
       "d:\\dpic.gif"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileDialogSession s;
    std::vector<std::string> steps = c.keys;
    steps.push_back("wait 3000");
    const ViewerRun r = s.Run(Steps(steps), {});
    ExpectCleanExit(r);
    EXPECT_EQ(r.Opened(), std::vector<std::string>{c.opened});
    EXPECT_EQ(Closed(r, "OPENFILE"), (std::vector<std::pair<std::string, int64_t>>{{"OPENFILE", 1}}));
  }
}

// The drop-down list is a popup of its own: the whole-screen snap shows it reaching below
// the dialog, with its highlighted item.
TEST(FileDialogs, DriveListDropsDownPastTheDialog) {
  FileDialogSession s;
  const ViewerRun r =
      s.Run(Steps({"key TAB", "key TAB", "key TAB", "key TAB", "key DOWN",
                   "snap screen dropdown.png", "key ESCAPE"}),  // Escape there cancels
            {});
  ExpectCleanExit(r);
  const auto dialog = r.First("window", [](const TraceEvent& e) {
    return e.Str("which") == "OPENFILE" && e.Bool("visible");
  });
  ASSERT_TRUE(dialog.has_value());
  const auto snap = r.Snap("dropdown.png");
  ASSERT_TRUE(snap.has_value());
  const int bottom = static_cast<int>(dialog->Int("y") + dialog->Int("h"));
  int highlighted = 0;
  for (int y = bottom; y < std::min(bottom + 12, snap->height); ++y)
    for (int x = static_cast<int>(dialog->Int("x")); x < snap->width; ++x)
      if (snap->At(x, y) == 0x000080) ++highlighted;  // COLOR_HIGHLIGHT
  EXPECT_GT(highlighted, 0) << "the highlighted [-d-] lies below the dialog";
}

TEST(FileDialogs, MouseSelectionOfSeveralFilesRunsASlideShow) {
  FileDialogSession s;
  // Items are 12 pixels high: [gifs] is the first directory, a.gif and c.gif the first and
  // third file.
  const ViewerRun r = s.Run(Steps({"click @1121 10 6 double", "click @1120 10 6",
                                   "click @1120 10 30 ctrl", "snap screen multiple.png",
                                   "click @1 5 5", "wait 5000"}),
                            {});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), (std::vector<std::string>{"c:\\gifs\\a.gif", "c:\\gifs\\c.gif"}));
  const auto stop = r.MenuStates(210);
  EXPECT_NE(std::find(stop.begin(), stop.end(), "enabled"), stop.end());
  const auto snap = r.Snap("multiple.png");
  ASSERT_TRUE(snap.has_value());
}

TEST(FileDialogs, SetDefaultWritesTheDirectoryTheDelayAndRecycle) {
  FileDialogSession s;
  const ViewerRun r = s.Run(
      Steps({"click @1121 10 6 double", "click @1120 10 6", "click @1120 10 18 ctrl",
             "click @101 5 5", "key HOME", "key shift+END", "type 7", "click @104 5 5",
             "click @300 5 5", "key ESCAPE", "wait 1000"}),
      {});
  ExpectCleanExit(r);
  std::vector<std::pair<std::string, std::string>> written;
  for (const TraceEvent& e : r.Events("profile")) {
    EXPECT_TRUE(e.Bool("ok"));
    EXPECT_EQ(e.Str("section"), "Viewer");
    written.emplace_back(e.Str("key"), e.Str("value"));
  }
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"GIF Default Path", "c:\\gifs"}, {"Slide Show Delay", "7"}, {"Recycle", "Yes"}};
  EXPECT_EQ(written, expected);
  const std::string ini = ReadHost(s.WinDir() + "/qw.ini");
  EXPECT_NE(ini.find("GIF Default Path=c:\\gifs"), std::string::npos) << ini;
  // Set Default keeps the dialog open; Escape then cancels it, and with nothing shown the
  // program ends.
  EXPECT_EQ(Closed(r, "OPENFILE"), (std::vector<std::pair<std::string, int64_t>>{{"OPENFILE", 0}}));
  EXPECT_TRUE(r.Opened().empty());
}

// A FIFO named in the Open dialog or on the command line is a file that cannot be opened,
// reported at once: nothing waits for a writer.
TEST(FileDialogs, AFifoIsRefusedAtOnceAsAFileThatCannotBeOpened) {
  FileDialogSession s;
  ASSERT_EQ(::mkfifo(s.HostPath("pipe.gif").c_str(), 0644), 0);
  ViewerRun r =
      s.Run(Steps({"type pipe.gif", "key RETURN", "wait 500", "key RETURN", "wait 500"}), {});
  EXPECT_FALSE(r.run.timedOut) << r.run.Describe();
  EXPECT_EQ(r.Messages(), std::vector<std::string>{"Cannot open file - c:\\pipe.gif"});
  r = s.Run(Steps({"wait 500", "key RETURN", "wait 500"}), {"C:\\pipe.gif"});
  EXPECT_FALSE(r.run.timedOut) << r.run.Describe();
  EXPECT_EQ(r.Messages(), std::vector<std::string>{"Cannot open file - C:\\pipe.gif"});
  EXPECT_EQ(std::filesystem::status(s.HostPath("pipe.gif")).type(),
            std::filesystem::file_type::fifo);
}

// The next run opens in the default path that Set Default stored.
TEST(FileDialogs, OpenDialogStartsInTheDefaultPath) {
  FileDialogSession s;
  s.WriteIni("[Viewer]\nGIF Default Path=c:\\gifs\n");
  const ViewerRun r = s.Run(Steps({"key TAB", "key END", "key RETURN", "wait 2000"}), {});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Opened(), std::vector<std::string>{"c:\\gifs\\c.gif"});
}

// Names that do not fit the 2048-byte entry: OK ends the dialog, the message follows and
// the dialog comes back; cancelling it then ends the program.
TEST(FileDialogs, TooManySelectedFilesAreReportedAndTheDialogComesBack) {
  FileDialogSession s;
  for (char c = 'd'; c < 'q'; ++c)
    s.WriteGif("gifs\\" + std::string(200, c) + ".gif", BandedGif(8, 8));
  const ViewerRun r = s.Run(Steps({"type gifs", "key RETURN", "key TAB", "key HOME",
                                   "key shift+END", "key RETURN", "wait 100", "key RETURN",
                                   "wait 100", "click @2 5 5", "wait 1000"}),
                            {});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Messages(), std::vector<std::string>{"Too many files were selected to view!"});
  EXPECT_EQ(Closed(r, "OPENFILE"),
            (std::vector<std::pair<std::string, int64_t>>{{"OPENFILE", 0}, {"OPENFILE", 0}}));
  EXPECT_TRUE(r.Opened().empty());
}

TEST(FileDialogs, SaveDialogProposesTheNameAndAsksBeforeReplacing) {
  FileDialogSession s;
  std::ofstream(s.HostPath("gifs\\a.bmp")) << "OLD";
  const std::string question = "c:\\gifs\\a.bmp\nThis file already exists.\n\nReplace existing file?";
  // No keeps the dialog open (Escape does nothing in the name box, Cancel ends it); the
  // second time Yes replaces the file. The second dialog opens in C:\gifs, where the first
  // one left the current directory.
  const ViewerRun r =
      s.Run(Steps({"wait 500", "menu 201", "snap active save.png", "type gifs\\a.bmp",
                   "key RETURN", "key N", "key ESCAPE", "click @2 5 5", "menu 201", "type a.bmp",
                   "key RETURN", "key Y", "wait 200"}),
            {"C:\\gifs\\a.gif"});
  ExpectCleanExit(r);
  EXPECT_EQ(r.Messages(), (std::vector<std::string>{question, question}));
  const auto boxes = r.Events("msgbox");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].Int("result"), 7);  // IDNO
  EXPECT_EQ(boxes[1].Int("result"), 6);  // IDYES
  EXPECT_EQ(Closed(r, "SAVEFILE"),
            (std::vector<std::pair<std::string, int64_t>>{{"SAVEFILE", 0}, {"SAVEFILE", 1}}));
  const std::string bmp = ReadHost(s.HostPath("gifs\\a.bmp"));
  ASSERT_GE(bmp.size(), 54u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(std::filesystem::file_size(s.HostPath("gifs\\a.bmp")),
            static_cast<std::uintmax_t>(static_cast<unsigned char>(bmp[2]) |
                                        static_cast<unsigned char>(bmp[3]) << 8 |
                                        static_cast<unsigned char>(bmp[4]) << 16));
}

// A path so long that the question would not fit a message box: the path is cut, never the
// question.
TEST(FileDialogs, OverwriteQuestionKeepsItsQuestionForALongPath) {
  FileDialogSession s;
  const std::string dir(120, 'l');
  const std::string name = std::string(120, 'm') + ".bmp";
  std::filesystem::create_directories(s.HostPath(dir));
  std::ofstream(s.HostPath(dir + "\\" + name)) << "OLD";
  const std::string path = "c:\\" + dir + "\\" + name;
  const ViewerRun r = s.Run(Steps({"wait 500", "menu 201", "type " + path, "key RETURN", "key N",
                                   "click @2 5 5"}),
                            {"C:\\gifs\\a.gif"});
  ExpectCleanExit(r);
  const std::string question = "\nThis file already exists.\n\nReplace existing file?";
  ASSERT_EQ(r.Messages().size(), 1u);
  EXPECT_EQ(r.Messages()[0], path.substr(0, 255 - question.size()) + question);
}

TEST(FileDialogs, SaveThatFailsShowsTheMessageAndKeepsTheOldFile) {
  const struct {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> steps;
    std::vector<std::string> messages;
  } cases[] = {
      {"full disk",
       {"--fail-writes-from=1"},
       {"type gifs\\a.bmp", "key RETURN", "key Y", "key RETURN"},
       {"c:\\gifs\\a.bmp\nThis file already exists.\n\nReplace existing file?",
        "Not enough disk space to save c:\\gifs\\a.bmp"}},
      // A directory of that name exists, so the question comes first; it cannot be replaced
      // by the new file.
      {"not creatable", {}, {"type gifs\\dir.bmp", "key RETURN", "key Y", "key RETURN"},
       {"c:\\gifs\\dir.bmp\nThis file already exists.\n\nReplace existing file?",
        "Unable to Create File c:\\gifs\\dir.bmp"}},
      // Nor a FIFO, nor is it opened and written: a save goes to a file. It exists, so the
      // question comes first here too.
      {"a fifo", {}, {"type gifs\\pipe.bmp", "key RETURN", "key Y", "key RETURN"},
       {"c:\\gifs\\pipe.bmp\nThis file already exists.\n\nReplace existing file?",
        "Unable to Create File c:\\gifs\\pipe.bmp"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FileDialogSession s;
    s.extraOptions.insert(s.extraOptions.end(), c.options.begin(), c.options.end());
    std::ofstream(s.HostPath("gifs\\a.bmp")) << "OLD";
    std::filesystem::create_directories(s.HostPath("gifs\\dir.bmp"));
    ASSERT_EQ(::mkfifo(s.HostPath("gifs\\pipe.bmp").c_str(), 0644), 0);
    std::vector<std::string> steps = {"wait 500", "menu 201"};
    steps.insert(steps.end(), c.steps.begin(), c.steps.end());
    const ViewerRun r = s.Run(Steps(steps), {"C:\\gifs\\a.gif"});
    ExpectCleanExit(r);
    EXPECT_EQ(r.Messages(), c.messages);
    EXPECT_EQ(ReadHost(s.HostPath("gifs\\a.bmp")), "OLD");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(s.HostPath("gifs")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bmp", "a.gif", "b.gif", "c.gif", "dir.bmp",
                                               "pipe.bmp", "sub"}))
        << "no temporary file is left";
    EXPECT_EQ(std::filesystem::status(s.HostPath("gifs\\pipe.bmp")).type(),
              std::filesystem::file_type::fifo);
  }
}

// Runs `body` in a child process as an ordinary user: nobody (65534) when the test runs as
// root, who reads and writes every file, else the user running the test. Returns the child's
// exit status (99: the user could not be changed).
int RunAsOrdinaryUser(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(99);
    ::_exit(body());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A file the user may write but not read still exists: the Save dialog asks before it is
// replaced, and No keeps it. A name that does not exist is saved without a question.
TEST(FileDialogs, OverwriteQuestionForAFileTheUserCannotRead) {
  FileDialogSession s;
  const uid_t user = ::geteuid() == 0 ? 65534 : ::geteuid();
  const gid_t group = ::geteuid() == 0 ? 65534 : ::getegid();
  for (const std::string& dir : {s.Dir(), s.WinDir()})
    ASSERT_EQ(::chmod(dir.c_str(), 0777), 0) << dir;  // the run's script, trace and locks
  const std::string mine = s.HostPath("mine");
  std::filesystem::create_directories(mine);
  ASSERT_EQ(::chown(mine.c_str(), user, group), 0);
  const std::vector<std::pair<std::string, mode_t>> unreadable = {{"w0200.bmp", 0200},
                                                                  {"w0000.bmp", 0000}};
  for (const auto& [name, mode] : unreadable) {
    const std::string path = mine + "/" + name;
    std::ofstream(path) << "OLD";
    ASSERT_EQ(::chown(path.c_str(), user, group), 0);
    ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  }
  std::vector<std::string> steps = {"wait 500"};
  for (const auto& [name, mode] : unreadable) {
    const std::vector<std::string> answerNo = {"menu 201", "type c:\\mine\\" + name,
                                               "key RETURN", "key N", "click @2 5 5"};
    steps.insert(steps.end(), answerNo.begin(), answerNo.end());
  }
  for (const char* step : {"menu 201", "type c:\\mine\\new.bmp", "key RETURN", "wait 500"})
    steps.push_back(step);
  const std::string script = Steps(steps);
  ViewerForAnyUser();  // made while the test may still write where it goes
  const int status = RunAsOrdinaryUser(
      [&] { return s.Run(script, {"C:\\gifs\\a.gif"}).run.Exited() ? 0 : 1; });
  ASSERT_EQ(status, 0);
  ViewerRun r;
  r.trace = ReadTrace(s.Dir() + "/run.trace");
  std::vector<std::string> questions;
  for (const auto& [name, mode] : unreadable)
    questions.push_back("c:\\mine\\" + name + "\nThis file already exists.\n\nReplace existing file?");
  EXPECT_EQ(r.Messages(), questions);
  for (const TraceEvent& box : r.Events("msgbox")) EXPECT_EQ(box.Int("result"), 7);  // IDNO
  EXPECT_EQ(Closed(r, "SAVEFILE"), (std::vector<std::pair<std::string, int64_t>>{
                                       {"SAVEFILE", 0}, {"SAVEFILE", 0}, {"SAVEFILE", 1}}));
  for (const auto& [name, mode] : unreadable) {
    const std::string path = mine + "/" + name;
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);  // readable again by a test not run as root
    EXPECT_TRUE(ReadHost(path) == "OLD") << name << " was replaced";
  }
  EXPECT_EQ(ReadHost(mine + "/new.bmp").substr(0, 2), "BM");
}

}  // namespace
}  // namespace qwtest
