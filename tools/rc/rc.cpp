// qw_rc: compiles a resource script into the C++ tables the platform's resource calls read.
//   qw_rc [-I DIR]... SCRIPT.rc OUT.cpp
// A syntax error stops the build with "file:line: message" on standard error and status 1.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "rcparse.h"

int main(int argc, char** argv) {
  std::vector<std::string> includeDirs;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "-I" && i + 1 < argc) {
      includeDirs.push_back(argv[++i]);
    } else if (arg.rfind("-I", 0) == 0 && arg.size() > 2) {
      includeDirs.push_back(arg.substr(2));
    } else {
      files.push_back(arg);
    }
  }
  if (files.size() != 2) {
    std::fprintf(stderr, "usage: qw_rc [-I DIR]... SCRIPT.rc OUT.cpp\n");
    return 2;
  }
  rc::Result result = rc::ParseFile(files[0], includeDirs);
  if (!result.ok) {
    std::fprintf(stderr, "%s\n", result.error.c_str());
    return 1;
  }
  std::string name = files[0].substr(files[0].find_last_of("/\\") + 1);
  std::string source = rc::EmitCpp(result.script, name);
  // Written to a temporary name first, so an interrupted build never leaves half a table.
  std::string temp = files[1] + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << source;
    if (!out.flush()) {
      std::fprintf(stderr, "qw_rc: cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), files[1].c_str()) != 0) {
    std::fprintf(stderr, "qw_rc: cannot write %s\n", files[1].c_str());
    return 1;
  }
  return 0;
}
