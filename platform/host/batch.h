// Batch conversion inside the host start-up: the plan of a run (which inputs go to which
// outputs), the conversion of one file, and the worker processes that share a batch of many.
//
// How one process converts many files: the process starts once (options, the Windows
// directory, the program's libraries, the font faces once opened), and each file then runs
// as a single-file conversion does: the platform's layers are started for it from its own
// configuration, WinMain views the file and writes its picture, and the layers are stopped
// again, giving back every object, block and pixel store of the file. WinMain clears the
// viewer's records first in batch mode, so nothing of one file reaches the next.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/host.h"

namespace plat::host {

// One input of a batch and where its picture goes.
struct BatchJob {
  std::string input;    // the input as typed (or found under a directory typed): messages name it
  std::string output;   // the output as it is named to the user (OUT, or DIR/NAME.png)
  std::string refusal;  // when not empty, the file is not converted and this is its message
  bool makeParent = false;  // the output's folder is created first (under a --recursive DIR)
};

// How one file's conversion ended.
struct BatchResult {
  int status = 1;  // 0 converted cleanly, 1 failed, 2 a usage error (single-file runs only)
  // Left to us: "ok", "incomplete" (a damaged file's picture was written) or "failed".
  std::string kind = "failed";
  std::vector<std::string> lines;  // its messages, one a line, without the program's name
  int width = 0;                   // the picture written (0 by 0 when none)
  int height = 0;
  int images = 0;       // images of the file that were read
  std::int64_t ms = 0;  // wall-clock milliseconds of the conversion
};

// What every file of a run shares: the options with their paths made absolute, the working
// directory and the application's entry.
struct BatchContext {
  Options options;
  std::string cwd;
  WinMainProc winMain = nullptr;
  bool manyFiles = false;  // a directory OUT: the layers are started once per file
  bool firstRun = true;    // no file of this process has been converted yet
};

// Converts one file as a single-file run does, in this process. Its messages are collected
// in the result, not written.
BatchResult ConvertOne(BatchContext& context, const BatchJob& job);

// Runs the jobs over `workers` worker processes, each converting one file after another
// with ConvertOne, and hands every result to `done` in this process as it arrives. A
// worker that dies (a crash inside a file) fails the file it was converting, and a new
// worker takes its place for the files left.
void RunWorkers(BatchContext& context, const std::vector<BatchJob>& jobs, int workers,
                const std::function<void(std::size_t index, const BatchResult&)>& done);

// The whole of a --to-bmp or --to-png run from its parsed options: the exit status.
int RunConversions(Options& options, const std::string& cwd, WinMainProc winMain);

}  // namespace plat::host
