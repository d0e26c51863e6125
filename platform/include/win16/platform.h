// The platform's own controls, outside the Windows API: start-up configuration, batch mode,
// leak accounting and fault injection. Used by the host start-up and by tests; the
// application calls only the batch-mode queries and the report of how its conversion ended.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "win16/types.h"

namespace plat {

enum class BackendKind { Headless, Sdl };

// The file a batch conversion writes.
enum class BatchFormat { Bmp, Png };

struct Config {
  BackendKind backend = BackendKind::Headless;
  int screenWidth = 640;   // headless only; SDL reports the real display
  int screenHeight = 480;
  int depth = 24;          // 8, 16 or 24
  std::map<char, std::string> drives;  // drive letter (upper case) -> host directory
  std::string windowsDir;              // where qw.ini and the instance state live
  std::size_t memoryBudget = std::size_t{512} << 20;  // bytes, all live bitmaps and blocks
  std::string scriptPath;              // headless script, empty for none
  std::string tracePath;               // trace output, empty for none
  std::string batchOutput;             // --to-bmp: the DOS path of the BMP, empty otherwise
  std::string batchOutputName;         // --to-bmp as given: messages name the BMP by it
  std::string batchOutputHost;         // the host file batchOutput names, under this exact name
  BatchFormat batchFormat = BatchFormat::Bmp;  // --to-bmp or --to-png
  // One run of several in a process (a batch of many files): the font faces one run opened
  // serve the next (they hold nothing of a run, only the font files' glyphs).
  bool manyRuns = false;
  bool appendTrace = false;  // the trace is added to, not started afresh (a later run)
  // Missing host files and directories named on the command line, kept under their exact
  // names so that their DOS paths resolve back to them (and the viewer reports each as a file
  // it cannot open).
  std::vector<std::string> keptHostPaths;
  bool takeInstanceLock = true;        // false in batch conversion
  bool previousInstance = false;       // another instance held the instance lock at start
  std::string moduleDir;   // where the SDL backend module lies; empty: found from the program
  int scale = 0;           // SDL only: pixels shown N x N (1 to 8), 0: from the desktop
  int failWritesFrom = 0;  // tests: every _lwrite from the nth on writes nothing (a full disk)
};

// Sets the platform up from scratch (tests call it before each case) and tears it down.
// false when the backend cannot start (a script that cannot be read, no display for SDL);
// the backend has said why on standard error.
bool Initialize(const Config& config);
void Shutdown();
const Config& CurrentConfig();

// Batch conversion: the DOS path of the BMP to write, or nullptr outside batch mode.
LPCSTR BatchOutputPath();
bool InBatchMode();
// How the conversion ended, as the application tells it at the end of the run: the host
// says why a conversion failed when nothing the application showed says it.
enum class BatchOutcome {
  NotReported,  // the application ended before its conversion (no window could be made)
  Complete,     // the whole file was viewed and the BMP written
  Incomplete,   // the BMP holds the picture as far as the file could be decoded
  NotWritten,   // no BMP was written
};
void ReportBatchOutcome(BatchOutcome outcome);
BatchOutcome ReportedBatchOutcome();
// The format of the file to write (BMP outside batch mode).
BatchFormat BatchOutputFormat();
// What the conversion showed, as the application tells it: the picture's size (0 by 0 when
// none was shown) and the images of the file it viewed. For the host's report of the run.
struct BatchPicture {
  int width = 0;
  int height = 0;
  int images = 0;
};
void ReportBatchPicture(const BatchPicture& picture);
BatchPicture ReportedBatchPicture();

// The picture of a packed DIB (a CF_DIB block: header, colour table, bottom-up rows) encoded
// as a PNG file by the platform's one PNG encoder: palette indices when it has at most 256
// colours, 8-bit RGB otherwise, opaque, with the DIB's pixels. Returns a new moveable block
// holding the file's bytes, owned by the caller, and the file's length in *size (the block
// may be larger); 0 when the block holds no DIB or there is no memory for the PNG.
HGLOBAL PackedDibToPng(HGLOBAL dib, DWORD* size);

// Live objects that an owner should have released, by kind name ("bitmaps", "global", ...).
std::map<std::string, int> LiveObjectCounts();
// Objects kept on purpose for the task's life (menus, icons, procedure instances, ...).
std::map<std::string, int> KeptObjectCounts();
int TotalLeaks();

// The instance handle the start-up gives WinMain (and tests give the application), and the
// previous-instance handle a later instance gets while another runs.
constexpr HINSTANCE kModuleInstance = 0x0F10;
constexpr HINSTANCE kPreviousInstance = 0x0F20;

// Ends a run: writes the trace's leaks event (every counted kind with its live count, and
// the kept kinds under "kept") and its exit event, shuts the platform down and returns
// exitCode. Only the first call writes anything.
int Finish(int exitCode);

// ---- Sparse stores (fuzzing only) ----------------------------------------------------------
// From now on, a bitmap's pixel store larger than threshold bytes is not backed by memory
// until written, is not charged to the memory budget, and traps on a write past its declared
// size; such stores may declare at most cap bytes together. Memory blocks are still charged
// in full, so with a threshold at the budget a block is never sparse. For a fuzz target's
// start-up, so that pictures of gigabytes can be reached under its memory limit; never on in
// a test or in the program. 0 turns it off for stores made later.
void EnableSparseStores(std::size_t threshold, std::size_t cap);

// ---- Fault injection -----------------------------------------------------------------------
enum class Fault {
  GlobalAlloc,             // also GlobalReAlloc growing a block
  GlobalReAlloc,
  LocalAlloc,
  CreateCompatibleBitmap,
  CreateCompatibleDC,
  CreatePalette,
  CreateFont,
  LRead,                   // _lread returns 0xFFFF
  LWrite,                  // _lwrite writes nothing
  ShortWrite,              // _lwrite writes half of what it is given
  OpenFile,
  WriteProfile,            // WritePrivateProfileString fails
  HostMemory,              // the host has no memory for a block's bytes (Global/LocalAlloc, growth)
  SignalInSave,            // SIGTERM is raised inside a write (_lwrite, a replaced host file's)
  BitmapMemory,            // the host has no memory for a pixel store (a new bitmap, a conversion)
  Count
};
// The nth call from now (1 = the very next) of that operation fails once.
void FailNth(Fault fault, int n);
// Every call from the nth on fails, until ClearFaults.
void FailFrom(Fault fault, int n);
void ClearFaults();
// Whether the operation should fail now; advances the operation's call counter. For use
// inside the platform.
bool ShouldFail(Fault fault);
// Calls of the operation made since Initialize (to find how many a scenario makes).
int CallCount(Fault fault);

}  // namespace plat

// The application's entry routine, called by the platform's start-up.
int WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showState);
