// Batch conversion (--to-bmp, --to-png): the plan of a run, one file's conversion, and what
// the user sees of the run: each file's messages under its name, the progress line on a
// terminal, the JSON-lines report, and the exit status.
#include "host/batch.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "backend/backend.h"
#include "core/budget.h"
#include "core/hostfile.h"
#include "core/hostpath.h"
#include "core/identity.h"
#include "kernel/dosfs.h"
#include "user/wnd.h"

namespace plat::host {

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

const char* FormatName(BatchFormat format) {
  return format == BatchFormat::Png ? "PNG" : "BMP";
}

// A size for a message, rounded up: KiB below a MiB, else MiB.
std::string SizeText(std::size_t bytes) {
  if (bytes < (std::size_t{1} << 20)) return std::to_string((bytes + 1023) >> 10) + " KiB";
  return std::to_string((bytes + (std::size_t{1} << 20) - 1) >> 20) + " MiB";
}

// A conversion that failed says why. Memory is named whatever the viewer said (its own
// messages do not tell that a picture file could not be built for want of it); the other
// causes only when the viewer showed no message at all.
void ExplainFailedConversion(const std::string& input, const std::string& output,
                             BatchFormat format) {
  if (budget::Refusals() > 0) {
    ReportError("the picture needs more memory than the budget of " +
                std::to_string(budget::Limit() >> 20) + " MiB; --memory-budget=MIB sets it");
    return;
  }
  if (budget::HostRefusals() > 0) {
    ReportError(
        "the system has no memory for the picture: " + SizeText(budget::LargestHostRefusal()) +
        " were refused within the budget of " + std::to_string(budget::Limit() >> 20) +
        " MiB (an address-space or memory limit of the process is lower); "
        "--memory-budget=MIB sets the budget");
    return;
  }
  if (user::BatchMessagesShown() > 0) return;
  switch (ReportedBatchOutcome()) {
    case BatchOutcome::Incomplete:
      ReportError(input + " ends before its trailer: " + output +
                  " holds the picture as far as it could be decoded");
      break;
    case BatchOutcome::NotWritten:
      ReportError(std::string("no ") + FormatName(format) + " could be made of the picture of " +
                  input + "; " + output + " was not written");
      break;
    case BatchOutcome::NotReported:
      ReportError("the viewer could not start its window; " + input + " was not converted");
      break;
    case BatchOutcome::Complete: break;
  }
}

// The conversion itself: the exit status of the file (0, 1, or 2 for a usage error of a
// single-file run), its messages reported through ReportError.
int ConvertFile(BatchContext& context, const BatchJob& job, BatchResult& result) {
  const Options& o = context.options;
  const std::string& cwd = context.cwd;
  const std::string option = o.OutputOption();
  // A single-file run refuses a command line it cannot convert as a usage error; in a batch
  // of many, only that file fails.
  const int refused = context.manyFiles ? 1 : 2;
  if (!job.refusal.empty()) {
    ReportError(job.refusal);
    return refused;
  }
  // Checked before anything is opened: writing the picture over its own input would lose
  // the GIF, all the more when the input turns out to be damaged.
  if (SameHostFile(AbsolutePath(job.output, cwd), AbsolutePath(job.input, cwd))) {
    ReportError(option + ": " + job.output + " is the input file " + job.input);
    return refused;
  }

  Config config = o.config;
  // The ARG becomes the Windows command line through the drive table of this run.
  dosfs::SetDrives(config.drives);
  DosMapper toDos = [](std::string_view hostPath) { return dosfs::DosPathFromHost(hostPath); };
  CommandLine commandLine = ConvertArguments({job.input}, cwd, ArgumentToDos(config.keptHostPaths));
  if (!commandLine.ok) {
    ReportError(commandLine.error);
    return refused;
  }
  // The picture is written at exactly the host path given: its name is kept as it is, so
  // the DOS path made for it resolves back to it whether or not the file exists yet.
  config.batchOutputHost = ResolveOutputPath(job.output, cwd);
  if (job.makeParent && !MakeDirectories(ParentPath(config.batchOutputHost))) {
    ReportError("cannot create the folder " + ParentPath(job.output));
    return 1;
  }
  dosfs::KeepHostName(config.batchOutputHost);
  std::string error;
  auto out = ConvertOutputPath(job.output, cwd, toDos, error);
  if (!out) {
    ReportError(option + ": " + error);
    return refused;
  }
  config.batchOutput = *out;
  config.batchOutputName = job.output;
  config.batchFormat = o.Format();
  config.takeInstanceLock = false;
  config.manyRuns = context.manyFiles;
  config.appendTrace = !context.firstRun;
  context.firstRun = false;

  if (!plat::Initialize(config)) {
    plat::Shutdown();  // the backend has said why
    return 1;
  }
  dosfs::SetCurrentFromHost(cwd);
  // A program that does not end by itself is ended with status 3 by the backend; it leaves
  // the same trace at the end as a normal exit, and the messages of its file so far. (A
  // worker that ends so fails its file only.)
  backend::SetExitHandler([&result, &job, many = context.manyFiles](int status) {
    SetReportSink(nullptr);
    for (const std::string& line : result.lines) ReportError(many ? job.input + ": " + line : line);
    std::exit(plat::Finish(status));
  });

  // WinMain may read the command line in place; it gets a buffer of a FileList's size.
  std::vector<char> line(std::max(commandLine.text.size(), kMaxCommandLine) + 1, '\0');
  std::copy(commandLine.text.begin(), commandLine.text.end(), line.begin());
  // In batch mode the application returns the status itself (0 or 1).
  const int status = context.winMain(kModuleInstance, 0, line.data(), SW_SHOWNORMAL);
  if (status != 0) ExplainFailedConversion(job.input, job.output, o.Format());
  const BatchPicture picture = ReportedBatchPicture();
  result.width = picture.width;
  result.height = picture.height;
  result.images = picture.images;
  switch (ReportedBatchOutcome()) {
    case BatchOutcome::Complete: result.kind = status == 0 ? "ok" : "failed"; break;
    case BatchOutcome::Incomplete: result.kind = "incomplete"; break;
    default: result.kind = "failed"; break;
  }
  const int finished = plat::Finish(status);
  backend::SetExitHandler(nullptr);  // it refers to this file
  return finished;
}

// ---- The plan -------------------------------------------------------------------------------

bool EndsWithSlash(const std::string& path) {
  return !path.empty() && path.back() == '/';
}

// "DIR" + "/" + NAME, without doubling a slash the user typed.
std::string Join(const std::string& dir, const std::string& name) {
  return EndsWithSlash(dir) ? dir + name : dir + "/" + name;
}

// A file's host name without its extension: "a.gif" -> "a", ".profile" stays.
std::string Stem(const std::string& name) {
  const auto dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string LastName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool IsGifName(const std::string& name) {
  return name.size() > 4 && Lower(name.substr(name.size() - 4)) == ".gif";
}

// The GIF files under a directory (any case of the extension), as paths relative to it, in
// byte order of their names, folder by folder. Symbolic links to folders are not followed
// (a link back up would never end); a folder that cannot be read is named in `unreadable`.
void FindGifs(const std::string& root, const std::string& relative, std::vector<std::string>& found,
              std::vector<std::string>& unreadable) {
  const std::string dir = relative.empty() ? root : root + "/" + relative;
  std::unique_ptr<DIR, int (*)(DIR*)> stream(::opendir(dir.c_str()), ::closedir);
  if (!stream) {
    unreadable.push_back(relative);
    return;
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(stream.get())) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  stream.reset();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    const std::string rel = relative.empty() ? name : relative + "/" + name;
    struct stat info {};
    if (::lstat((root + "/" + rel).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      FindGifs(root, rel, found, unreadable);
    } else if (IsGifName(name) && (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))) {
      found.push_back(rel);
    }
  }
}

struct Plan {
  std::vector<BatchJob> jobs;
  std::string error;  // a usage error: nothing is converted
};

// The jobs of a directory OUT: every ARG (or every GIF under a directory ARG with
// --recursive) to DIR/NAME.EXT. A second input that would write an output the run already
// writes is refused, so nothing the run wrote is replaced. Left to us: names that differ
// only in case count as one, as the viewer resolves host names without regard to case; and a
// folder given without --recursive fails as an input (the other inputs are still converted)
// rather than being a usage error.
Plan PlanDirectory(const Options& o, const std::string& cwd) {
  Plan plan;
  const std::string& dir = o.Output();
  const std::string extension = o.Format() == BatchFormat::Png ? ".png" : ".bmp";
  std::map<std::string, std::string> writers;  // output (lower case, absolute) -> its input
  auto add = [&](BatchJob job) {
    const std::string key = Lower(NormalPath(AbsolutePath(job.output, cwd)));
    auto [at, fresh] = writers.emplace(key, job.input);
    if (!fresh && job.refusal.empty())
      job.refusal = job.output + " is the output of " + at->second + " too: not converted";
    plan.jobs.push_back(std::move(job));
  };
  for (const std::string& arg : o.args) {
    if (arg.empty()) {
      plan.error = "an empty ARG names no file";
      return plan;
    }
    const std::string absolute = AbsolutePath(arg, cwd);
    if (!IsDirectory(absolute)) {
      add({arg, Join(dir, Stem(LastName(arg)) + extension), "", false});
      continue;
    }
    if (!o.recursive) {
      add({arg, "", arg + " is a folder: --recursive converts the GIF files under it", false});
      continue;
    }
    std::vector<std::string> found, unreadable;
    FindGifs(absolute, "", found, unreadable);
    for (const std::string& rel : unreadable)
      add({rel.empty() ? arg : Join(arg, rel), "", "cannot read the folder", false});
    for (const std::string& rel : found) {
      const std::string folder = ParentPath(rel);
      const std::string name = Stem(LastName(rel)) + extension;
      add({Join(arg, rel), Join(dir, folder.empty() ? name : Join(folder, name)), "",
           !folder.empty()});
    }
  }
  return plan;
}

// ---- What the user sees ---------------------------------------------------------------------

// JSON text of a host string: valid UTF-8 as it is, any other byte as the character of its
// value (Latin-1), so every name can be written and read back as text. (Left to us: JSON
// cannot carry the bytes themselves.)
std::string JsonText(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    std::size_t length = byte < 0x80         ? 1
                         : (byte >> 5) == 6  ? 2
                         : (byte >> 4) == 14 ? 3
                         : (byte >> 3) == 30 ? 4
                                             : 0;
    bool valid = length > 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k)
      valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (byte >= 0x80 && valid) {
      out.append(text.substr(i, length));
      i += length - 1;
      continue;
    }
    char escaped[8];
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20 || byte >= 0x7F) {
          std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
          out += escaped;
        } else {
          out += static_cast<char>(byte);
        }
    }
  }
  return out + "\"";
}

// Writes all of the text with as few writes as the descriptor takes: a file's lines go out
// together.
void WriteAll(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

class Reporter {
 public:
  Reporter(const BatchContext& context, std::size_t total)
      : context_(context),
        total_(total),
        progress_(context.manyFiles && ::isatty(STDERR_FILENO) == 1) {}
  ~Reporter() {
    if (report_) std::fclose(report_);
  }
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  bool OpenReport(const std::string& path) {
    report_ = std::fopen(path.c_str(), "w");
    return report_ != nullptr;
  }

  void Done(const BatchJob& job, const BatchResult& r) {
    ++done_;
    if (r.status != 0) ++failed_;
    if (r.status == 2) usage_ = true;
    std::string text = progress_ ? "\r\033[K" : "";
    const std::string& name = Identity().name;
    for (const std::string& line : r.lines)
      text += name + ": " + (context_.manyFiles ? job.input + ": " : "") + line + "\n";
    if (r.status == 2 && !context_.manyFiles)
      text += "Try '" + name + " --help' for more information.\n";
    if (progress_ && done_ < total_) text += ProgressLine();
    WriteAll(STDERR_FILENO, text);
    if (report_) WriteReportLine(job, r);
  }

  int ExitStatus() const { return usage_ ? 2 : failed_ > 0 ? 1 : 0; }

 private:
  std::string ProgressLine() const {
    return "\r" + Identity().name + ": " + std::to_string(done_) + " of " + std::to_string(total_) +
           " files done, " + std::to_string(failed_) + " failed";
  }

  void WriteReportLine(const BatchJob& job, const BatchResult& r) {
    std::string message = "null";
    if (!r.lines.empty()) {
      std::string joined;
      for (const std::string& line : r.lines) joined += (joined.empty() ? "" : "\n") + line;
      message = JsonText(joined);
    }
    const std::string line =
        "{\"in\":" + JsonText(job.input) + ",\"out\":" + JsonText(job.output) +
        ",\"status\":" + JsonText(r.kind) + ",\"message\":" + message +
        ",\"width\":" + std::to_string(r.width) + ",\"height\":" + std::to_string(r.height) +
        ",\"images\":" + std::to_string(r.images) + ",\"ms\":" + std::to_string(r.ms) + "}\n";
    std::fputs(line.c_str(), report_);
    std::fflush(report_);
  }

  const BatchContext& context_;
  std::size_t total_;
  bool progress_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
  bool usage_ = false;
  std::FILE* report_ = nullptr;
};

int OnlineCpus() {
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  return n > 0 ? static_cast<int>(std::min(n, 1024L)) : 1;
}

}  // namespace

BatchResult ConvertOne(BatchContext& context, const BatchJob& job) {
  BatchResult result;
  const auto start = std::chrono::steady_clock::now();
  SetReportSink([&result](std::string_view text) { result.lines.emplace_back(text); });
  result.status = ConvertFile(context, job, result);
  SetReportSink(nullptr);
  if (result.status != 0 && result.kind == "ok") result.kind = "failed";
  result.ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::steady_clock::now() - start)
                  .count();
  return result;
}

int RunConversions(Options& o, const std::string& cwd, WinMainProc winMain) {
  const std::string& output = o.Output();
  const std::string option = o.OutputOption();
  std::string outputPath = NormalPath(AbsolutePath(output, cwd));
  while (outputPath.size() > 1 && outputPath.back() == '/') outputPath.pop_back();
  const bool manyFiles = EndsWithSlash(output) || IsDirectory(outputPath);
  if (!manyFiles && o.args.size() != 1)
    return UsageError(o, option + " converts exactly one GIF file to a file; for several, give " +
                             "a directory (an existing one, or a new one ending in /)");
  if (manyFiles && o.args.empty())
    return UsageError(o, option + " needs a GIF file or folder to convert into " + output);
  if (!manyFiles && o.recursive)
    return UsageError(o, "--recursive needs a directory " + option + " (ending in /)");

  std::string error;
  o.config.windowsDir = ResolveWindowsDir(o.windowsDir, error);
  if (o.config.windowsDir.empty()) {
    ReportError(error);
    return 2;
  }

  BatchContext context{o, cwd, winMain, manyFiles, true};
  std::vector<BatchJob> jobs;
  if (manyFiles) {
    Plan plan = PlanDirectory(o, cwd);
    if (!plan.error.empty()) return UsageError(o, plan.error);
    jobs = std::move(plan.jobs);
  } else {
    jobs.push_back({o.args[0], output, "", false});
  }
  // Left to us: workers beyond the files would have nothing to do, so there are never more;
  // and the report's lines come in the order the files end, not the order they were given.
  const int workers = static_cast<int>(
      std::min<std::size_t>(static_cast<std::size_t>(o.jobs > 0 ? o.jobs : OnlineCpus()),
                            std::max<std::size_t>(jobs.size(), 1)));
  // The files' traces follow each other in one file, which one process at a time can write.
  if (manyFiles && !o.config.tracePath.empty() && workers > 1)
    return UsageError(o, "--trace of several files needs --jobs=1");
  // A missing directory is made, but not its parents: a mistyped parent is told, not made.
  if (manyFiles && !IsDirectory(outputPath)) {
    if (!IsDirectory(ParentPath(outputPath)))
      return UsageError(o, option + ": the folder " + ParentPath(outputPath) + " does not exist");
    if (::mkdir(outputPath.c_str(), 0777) != 0 && !IsDirectory(outputPath))
      return UsageError(
          o, option + ": cannot create the folder " + output + ": " + std::strerror(errno));
  }

  Reporter reporter(context, jobs.size());
  if (!o.reportPath.empty() && !reporter.OpenReport(AbsolutePath(o.reportPath, cwd)))
    return UsageError(o, "--report: cannot write " + o.reportPath);
  if (!manyFiles) {
    reporter.Done(jobs[0], ConvertOne(context, jobs[0]));
    return reporter.ExitStatus();
  }
  // The workers share the memory budget: together they never pass it.
  context.options.config.memoryBudget =
      std::max<std::size_t>(o.config.memoryBudget / static_cast<std::size_t>(workers), 1);
  RunWorkers(context, jobs, workers, [&](std::size_t index, const BatchResult& result) {
    reporter.Done(jobs[index], result);
  });
  return reporter.ExitStatus();
}

}  // namespace plat::host
