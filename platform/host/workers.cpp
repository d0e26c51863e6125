// The worker processes of a batch of many files. Each worker is forked from the start-up
// once its options are read, and converts one file after another: it reads the index of its
// next file from its job pipe, converts it (ConvertOne) and writes the result back on its
// result pipe, until the job pipe is closed. The parent hands out the files one at a time as
// results come back (each worker has its next file waiting, so it never waits between two),
// so a worker that draws large pictures does not hold up the rest, and it
// writes every result itself: messages, progress and report come from one process, in the
// order the files end.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "host/batch.h"

namespace plat::host {

namespace {

// ---- The result record on the pipe: fields in the machine's byte order --------------------

void PutInt(std::string& out, std::int64_t value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void PutText(std::string& out, const std::string& text) {
  PutInt(out, static_cast<std::int64_t>(text.size()));
  out += text;
}

std::string Encode(std::size_t index, const BatchResult& r) {
  std::string body;
  PutInt(body, static_cast<std::int64_t>(index));
  PutInt(body, r.status);
  PutText(body, r.kind);
  PutInt(body, r.width);
  PutInt(body, r.height);
  PutInt(body, r.images);
  PutInt(body, r.ms);
  PutInt(body, static_cast<std::int64_t>(r.lines.size()));
  for (const std::string& line : r.lines) PutText(body, line);
  std::string record;
  PutInt(record, static_cast<std::int64_t>(body.size()));
  return record + body;
}

struct Reader {
  const std::string& bytes;
  std::size_t at = 0;
  bool ok = true;
  std::int64_t Int() {
    std::int64_t value = 0;
    if (bytes.size() - at < sizeof value) return ok = false, 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    at += sizeof value;
    return value;
  }
  std::string Text() {
    const std::int64_t n = Int();
    if (!ok || n < 0 || static_cast<std::uint64_t>(n) > bytes.size() - at) return ok = false, "";
    std::string text = bytes.substr(at, static_cast<std::size_t>(n));
    at += static_cast<std::size_t>(n);
    return text;
  }
};

bool Decode(const std::string& body, std::size_t& index, BatchResult& r) {
  Reader in{body};
  index = static_cast<std::size_t>(in.Int());
  r.status = static_cast<int>(in.Int());
  r.kind = in.Text();
  r.width = static_cast<int>(in.Int());
  r.height = static_cast<int>(in.Int());
  r.images = static_cast<int>(in.Int());
  r.ms = in.Int();
  const std::int64_t lines = in.Int();
  for (std::int64_t i = 0; in.ok && i < lines; ++i) r.lines.push_back(in.Text());
  return in.ok;
}

bool WriteFully(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool ReadFully(int fd, void* data, std::size_t size) {
  auto* p = static_cast<char*>(data);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, p + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// The life of a worker process: files until the job pipe closes.
[[noreturn]] void WorkerMain(BatchContext& context, const std::vector<BatchJob>& jobs, int jobFd,
                             int resultFd) {
  std::uint64_t index = 0;
  while (ReadFully(jobFd, &index, sizeof index) && index < jobs.size()) {
    const BatchResult result = ConvertOne(context, jobs[index]);
    if (!WriteFully(resultFd, Encode(index, result))) break;
  }
  std::exit(0);
}

struct Worker {
  pid_t pid = -1;
  int jobFd = -1;                // the parent's end: indices to the worker
  int resultFd = -1;             // the parent's end: results from the worker
  std::string pending;           // bytes of a result not yet whole
  std::deque<std::size_t> jobs;  // the files handed to it, the first the one it converts
};

bool StartWorker(BatchContext& context, const std::vector<BatchJob>& jobs, Worker& w,
                 const std::vector<Worker>& others) {
  int toWorker[2], fromWorker[2];
  if (::pipe(toWorker) != 0) return false;
  if (::pipe(fromWorker) != 0) {
    ::close(toWorker[0]);
    ::close(toWorker[1]);
    return false;
  }
  // What the parent has buffered must not be written twice.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(toWorker[1]);
    ::close(fromWorker[0]);
    for (const Worker& other : others) {
      if (other.jobFd >= 0) ::close(other.jobFd);
      if (other.resultFd >= 0) ::close(other.resultFd);
    }
    WorkerMain(context, jobs, toWorker[0], fromWorker[1]);
  }
  ::close(toWorker[0]);
  ::close(fromWorker[1]);
  if (pid < 0) {
    ::close(toWorker[1]);
    ::close(fromWorker[0]);
    return false;
  }
  w = Worker{};
  w.pid = pid;
  w.jobFd = toWorker[1];
  w.resultFd = fromWorker[0];
  return true;
}

// Why a worker ended without a result for its file.
std::string EndOfWorker(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status))
    return "the conversion ended with signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "the conversion ended with exit status " +
         std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

void Close(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

void RunWorkers(BatchContext& context, const std::vector<BatchJob>& jobs, int count,
                const std::function<void(std::size_t index, const BatchResult&)>& done) {
  // A worker that dies leaves its pipe: writing to it must fail, not end the parent.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous {};
  ::sigaction(SIGPIPE, &ignore, &previous);

  std::deque<std::size_t> waiting;  // the files not handed out yet, in order
  for (std::size_t i = 0; i < jobs.size(); ++i) waiting.push_back(i);
  std::vector<Worker> workers(static_cast<std::size_t>(count));
  // Left to us: each worker has the file after its current one already waiting in its pipe,
  // so it never waits for this process between two files; more would leave a worker with a
  // queue while another runs dry at the end.
  constexpr std::size_t kHandedAhead = 2;
  auto handOut = [&](Worker& w) {
    while (w.jobFd >= 0 && w.jobs.size() < kHandedAhead) {
      if (waiting.empty()) {
        Close(w.jobFd);  // no more files: the worker ends after those it has
        return;
      }
      const std::uint64_t index = waiting.front();
      if (!WriteFully(w.jobFd, std::string(reinterpret_cast<const char*>(&index), sizeof index))) {
        Close(w.jobFd);
        return;
      }
      waiting.pop_front();
      w.jobs.push_back(static_cast<std::size_t>(index));
    }
  };
  auto fail = [&](std::size_t index, const std::string& why) {
    BatchResult r;
    r.lines.push_back(why);
    done(index, r);
  };
  std::size_t alive = 0;
  for (Worker& w : workers) {
    if (!StartWorker(context, jobs, w, workers)) continue;
    ++alive;
    handOut(w);
  }
  // A worker started later, in the place of one that died, adds to the trace.
  context.firstRun = false;

  while (alive > 0) {
    std::vector<pollfd> fds;
    std::vector<Worker*> owners;
    for (Worker& w : workers) {
      if (w.resultFd < 0) continue;
      fds.push_back({w.resultFd, POLLIN, 0});
      owners.push_back(&w);
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Worker& w = *owners[i];
      char buffer[65536];
      const ssize_t n = ::read(w.resultFd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) {
        w.pending.append(buffer, static_cast<std::size_t>(n));
        // Every whole record: its length, then its body.
        for (;;) {
          std::int64_t length = 0;
          if (w.pending.size() < sizeof length) break;
          std::memcpy(&length, w.pending.data(), sizeof length);
          if (w.pending.size() - sizeof length < static_cast<std::uint64_t>(length)) break;
          const std::string body =
              w.pending.substr(sizeof length, static_cast<std::size_t>(length));
          w.pending.erase(0, sizeof length + static_cast<std::size_t>(length));
          std::size_t index = 0;
          BatchResult result;
          if (Decode(body, index, result) && !w.jobs.empty() && index == w.jobs.front()) {
            w.jobs.pop_front();
            done(index, result);
            handOut(w);
          }
        }
        continue;
      }
      // The worker is gone: at the end of its files, or inside one. That one fails; the
      // files it had not begun go back to the front of the queue.
      Close(w.resultFd);
      Close(w.jobFd);
      --alive;
      const std::string why = EndOfWorker(w.pid);
      if (w.jobs.empty()) continue;
      fail(w.jobs.front(), why);
      w.jobs.pop_front();
      waiting.insert(waiting.begin(), w.jobs.begin(), w.jobs.end());
      w.jobs.clear();
      // The files left get a worker in its place.
      if (!waiting.empty() && StartWorker(context, jobs, w, workers)) {
        ++alive;
        handOut(w);
      }
    }
  }
  // Only when no worker could be started (or started again) are files left.
  for (std::size_t index : waiting)
    fail(index, "not converted: no worker process could be started");
  ::sigaction(SIGPIPE, &previous, nullptr);
}

}  // namespace plat::host
