// A temporary directory for one test, removed with everything in it (even what a test made
// unreadable) when the test ends.
#pragma once

#include <string>

namespace qwtest {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // The path of a file or directory in it (relative may name subdirectories).
  std::string File(const std::string& relative) const { return path_ + "/" + relative; }
  // Writes a file in it, making the directories on the way; returns its path.
  std::string Write(const std::string& relative, const std::string& content = "x") const;
  // Makes a directory in it, with the ones on the way; returns its path.
  std::string MakeDir(const std::string& relative) const;

 private:
  std::string path_;
};

}  // namespace qwtest
