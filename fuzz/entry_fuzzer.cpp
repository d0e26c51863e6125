// libFuzzer target over what a user can type into a file dialog's name box: each input is
// the text GetDlgItemText would give (cut at its first NUL and to the box's buffer), and it
// goes through ApplyEntry in an Open or a Save dialog, as OK does, then into the FileList
// or the Save path. A first byte 'S' picks the Save dialog, any other the Open dialog. The entry buffer is a heap block of
// exactly the dialog's size, so a write past it is caught; the dialog state's fields must
// all stay terminated inside themselves.
//
// C: is a small temporary tree (directories, a long name, a name with a blank) so that
// typed paths can really be entered; every input starts again in C:\ and D:.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/globals.h"
#include "filedlg/dlgshared.h"
#include "filedlg/filedlg.h"
#include "filedlg/navigate.h"
#include "user/dialog_internal.h"
#include "viewer/viewer.h"
#include "win16/resdata.h"
#include "win16/platform.h"
#include "win16/windows.h"

namespace {

constexpr char kDirPrefix[] = "qwentry.";
constexpr int kDrainLimit = 256;

std::string g_dir;
HWND g_dialog[2];  // the Save and the Open dialog, made once

void RemoveTree() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
}

std::string MakeTree() {
  const char* tmpdir = std::getenv("TMPDIR");
  const std::string base = tmpdir != nullptr ? tmpdir : "/tmp";
  const std::string dir = base + "/" + kDirPrefix + std::to_string(::getpid());
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  for (const char* sub : {"c/gifs/sub", "c/gifs/a.b", "c/My Pictures", "d/deep",
                          "c/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/bbbb"})
    std::filesystem::create_directories(dir + "/" + sub, ec);
  for (const char* file : {"c/gifs/pic.gif", "c/gifs/x.bmp", "c/top.gif"})
    std::ofstream(dir + "/" + file) << "x";
  return dir;
}

bool Terminated(const char* field, std::size_t size) {
  return ::strnlen(field, size) < size;
}

void CheckState() {
  const FileDialogStateRecord& s = FileDialogState;
  if (!Terminated(s.dialogDir, sizeof s.dialogDir) || !Terminated(s.drivePart, sizeof s.drivePart) ||
      !Terminated(s.dirPart, sizeof s.dirPart) ||
      !Terminated(s.joinSeparator, sizeof s.joinSeparator) ||
      !Terminated(s.fileSpec, sizeof s.fileSpec) || !Terminated(fileList, kFileListSize) ||
      !Terminated(workBuffer, kWorkBufferSize)) {
    std::fprintf(stderr, "entry_fuzzer: a field is no longer terminated inside itself\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  g_dir = MakeTree();
  std::atexit(RemoveTree);
  // A script that only waits, for a thousand virtual hours: without one the headless backend
  // would end the process once its clock (a millisecond a poll) passed a minute.
  const std::string script = g_dir + "/wait.script";
  {
    std::ofstream out(script);
    for (int i = 0; i < 1000; ++i) out << "wait 3600000\n";
  }
  plat::Config config;
  config.backend = plat::BackendKind::Headless;
  config.scriptPath = script;
  config.drives = {{'C', g_dir + "/c"}, {'D', g_dir + "/d"}};
  config.windowsDir = g_dir;
  config.takeInstanceLock = false;
  plat::Initialize(config);
  hInst = plat::kModuleInstance;
  LoadStartupTexts();
  if (!RegisterViewerClass() || CreateMainWindow() == 0) {
    std::fprintf(stderr, "entry_fuzzer: the main window cannot be made\n");
    std::abort();
  }
  lstrcpy(currentFile, "C:\\GIFS\\PIC.GIF");
  dlgParams.lpstrInitialDir = ViewerSettings.defaultPath;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool open = data[0] != 'S';
  const int entrySize = open ? kOpenEntrySize : kSaveEntrySize;
  // What the name box gives: the text up to its first NUL, at most entrySize - 1 bytes.
  std::string typed(reinterpret_cast<const char*>(data + 1), size - 1);
  typed = typed.substr(0, typed.find('\0'));
  std::vector<char> entry(static_cast<std::size_t>(entrySize));
  CopyText(entry.data(), entrySize, typed.c_str());

  DosChangeDir("D:\\");
  ChangeDriveDir("C:\\");
  dlgParams.lpstrFile = open ? fileList : workBuffer;
  HWND& dlg = g_dialog[open ? 1 : 0];
  if (dlg == 0) {
    const auto* tpl = plat::res::FindDialog(open ? "OPENFILE" : "SAVEFILE");
    if (tpl == nullptr) std::abort();
    dlg = plat::user::CreateDialogFromTemplate(
        hInst, *tpl, hwndMain,
        open ? reinterpret_cast<FARPROC>(&FILEOPENDLGPROC) : reinterpret_cast<FARPROC>(&GIFSAVEPROC),
        0, tpl->name);
    if (dlg == 0) std::abort();
  }
  FileDialogState.openDialogActive = open ? 1 : 0;
  const int accepted = ApplyEntry(entry.data(), entrySize, GetDlgItem(dlg, kIdFileName));
  if (accepted != 0) {
    if (open) {
      BuildFileList(entry.data());
    } else {
      char path[kSaveEntrySize];
      CopyText(path, kSaveEntrySize, FileDialogState.dialogDir);
      JoinPath(path, kSaveEntrySize, entry.data());
    }
  }
  CheckState();
  MSG msg;
  for (int i = 0; i < kDrainLimit && PeekMessage(&msg, 0, 0, 0, PM_REMOVE); ++i) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  return 0;
}
