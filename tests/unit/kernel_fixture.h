// Shared set-up of the kernel's unit tests: a fresh kernel per case and a temporary
// directory that is removed afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/budget.h"
#include "core/handles.h"
#include "kernel/kernel.h"
#include "support/tempdir.h"
#include "win16/platform.h"

namespace kerneltest {

using qwtest::TempDir;

inline void WriteHostFile(const std::string& path, const std::string& content) {
  // Parents are made first, so a test can name a path such as gifs/Pic.GIF in an empty directory;
  // binary mode keeps CRLF pairs and NUL bytes as given.
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline std::string ReadHostFile(const std::string& path) {
  // A file that cannot be opened also reads as an empty string, so comparing with "" does not
  // prove that the file exists.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class KernelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp.path().empty());
    plat::kernel::Initialize();
    plat::budget::SetLimit(std::size_t{512} << 20);
  }
  void TearDown() override {
    // Faults armed by a case are dropped before the shutdown and do not reach the next case.
    plat::ClearFaults();
    plat::kernel::Shutdown();
  }
  static int Live(plat::Kind kind) { return plat::Handles().LiveCount(kind); }

  // As a member it outlives TearDown, so the directory is still there while Shutdown runs.
  TempDir temp;
};

}  // namespace kerneltest
