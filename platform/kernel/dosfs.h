// The DOS view of the host file system: drive letters mapped to host directories (by default
// C: is the host root), a current directory per drive, case-insensitive resolution of DOS
// names to host names, and generated short aliases (mypict~1.gif) for host names that a DOS
// list could not carry or that lower-casing would change.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plat::dosfs {

// Replaces the drive table (letter -> host directory). C: defaults to "/" when absent.
void SetDrives(const std::map<char, std::string>& drives);
// Makes the drive that holds hostDir current and sets its current directory to hostDir.
// Returns false when no drive maps it.
bool SetCurrentFromHost(const std::string& hostDir);

// Makes a host file that need not exist yet reachable under its exact host name (case,
// blanks and all): its directory names it, under its DOS name or an alias, as if it existed,
// so a file created through that DOS name is the host file itself (the batch output).
// SetDrives forgets every kept name.
void KeepHostName(const std::string& hostPath);
// A full DOS path (drive, colon, backslash, ...) for an absolute host path, with aliases for
// names DOS cannot carry; nullopt when no drive maps the path. It may be longer than the 255
// characters a DOS path may have: the caller checks.
std::optional<std::string> DosPathFromHost(std::string_view hostPath);
// The host path for a DOS path, relative ones taken against the drive's current directory;
// the final component need not exist (for OF_CREATE). nullopt when the drive or a directory
// on the way does not exist.
std::optional<std::string> HostPathFromDos(std::string_view dosPath);
// The full DOS path (upper-case drive, backslashes, . and .. resolved) of a possibly relative
// DOS path; nullopt for an unknown drive.
std::optional<std::string> FullDosPath(std::string_view dosPath);

struct DirEntry {
  std::string dosName;  // the name as a DOS list shows it (lower case, or an alias)
  bool isDirectory;
  bool readOnly;
  bool hidden = false;  // a host name beginning with a dot (DOS's hidden attribute)
};
// The entries of a DOS directory (without . and ..), or nullopt when it does not exist; a
// directory that exists but cannot be read gives no entries.
std::optional<std::vector<DirEntry>> ListDirectory(std::string_view dosDir);

// ---- Current drive and directories (the DOS calls are built on these) ----------------------
// Drive numbers are 0 for A:, 2 for C:.
int CurrentDrive();
bool DriveExists(int drive);
// Makes a mapped drive current; false (and nothing changed) for a drive that is not mapped.
bool SelectDrive(int drive);
// Mapped drives, ascending.
std::vector<int> Drives();
// Changes the current directory of the drive the path names (the current drive when it
// names none), as DOS's change directory does; false when the directory does not exist.
bool ChangeDirectory(std::string_view dosPath);
// A drive's current directory as DOS reports it: upper case, without the drive and the
// leading backslash ("" at the root, "GIFS\NEW" below it); nullopt for an unknown drive.
std::optional<std::string> CurrentDirectory(int drive);

}  // namespace plat::dosfs
