// The identity of the program the platform runs: its name, version and the lines its --help
// shows. The program's start-up fills it in before anything else runs, so the platform
// itself names no program: messages, the settings directory and the files shared between
// instances all take the name from here.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace plat {

struct ProgramIdentity {
  std::string name = "program";  // the command: "NAME: " before messages, file names
  std::string version;           // --version shows "NAME VERSION"
  std::string summary;           // --help's lines between the usage line and the options
  // The string of the program's resources that captions its message boxes (a start that
  // cannot be used is told in one); 0: the name.
  unsigned titleString = 0;
};

void SetIdentity(ProgramIdentity identity);
const ProgramIdentity& Identity();

// Writes "NAME: TEXT" and a line feed to standard error; or, while a sink is set, hands TEXT
// to the sink (a batch of many files writes each file's lines together, under its name).
void ReportError(std::string_view text);
void SetReportSink(std::function<void(std::string_view)> sink);

}  // namespace plat
