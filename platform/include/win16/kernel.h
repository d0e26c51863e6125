// KERNEL and DOS services: global and local memory, files through the DOS drive mapping,
// DOS drive and directory calls, private profile files, string helpers, the tick count and
// procedure instances.
#pragma once

#include "win16/types.h"

// ---- Global memory -----------------------------------------------------------------------
constexpr UINT GMEM_FIXED = 0x0000;
constexpr UINT GMEM_MOVEABLE = 0x0002;
constexpr UINT GMEM_NOCOMPACT = 0x0010;
constexpr UINT GMEM_NODISCARD = 0x0020;
constexpr UINT GMEM_ZEROINIT = 0x0040;
constexpr UINT GMEM_MODIFY = 0x0080;
constexpr UINT GMEM_DISCARDABLE = 0x0100;
constexpr UINT GMEM_SHARE = 0x2000;
constexpr UINT GMEM_DDESHARE = 0x2000;
constexpr UINT GHND = GMEM_MOVEABLE | GMEM_ZEROINIT;

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);  // TRUE while the block stays locked
DWORD GlobalSize(HGLOBAL mem);   // the block's actual size (rounded up, see kernel/memory.cpp)
// Platform extension, no Windows service: a + b as a byte count, or 0 when a DWORD cannot
// hold the sum. Sizes the application adds up for a block or a file go through it.
DWORD AddByteCounts(DWORD a, DWORD b);
HGLOBAL GlobalFree(HGLOBAL mem); // 0 on success, the handle on failure
UINT GlobalFlags(HGLOBAL mem);   // lock count in the low byte

// ---- Local memory ------------------------------------------------------------------------
constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;
constexpr UINT LPTR = LMEM_FIXED | LMEM_ZEROINIT;

HLOCAL LocalAlloc(UINT flags, UINT bytes);
void* LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
HLOCAL LocalFree(HLOCAL mem);
UINT LocalSize(HLOCAL mem);

// ---- Files ----------------------------------------------------------------------------------
constexpr UINT OF_READ = 0x0000;
constexpr UINT OF_WRITE = 0x0001;
constexpr UINT OF_READWRITE = 0x0002;
constexpr UINT OF_PARSE = 0x0100;
constexpr UINT OF_DELETE = 0x0200;
constexpr UINT OF_EXIST = 0x4000;
constexpr UINT OF_CREATE = 0x1000;
constexpr UINT OF_PROMPT = 0x2000;
constexpr UINT OF_CANCEL = 0x0800;
constexpr UINT HFILE_ERROR = 0xFFFF;
constexpr int OFS_MAXPATHNAME = 128;

struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];  // the fully qualified DOS path that was opened
};

// Opens a file named by a DOS path (drive letter, colon, backslashes) through the drive
// mapping. Returns the file handle, or -1 (HFILE_ERROR as int) on failure. With OF_EXIST the
// file is opened and closed again, and the result says whether it exists.
HFILE OpenFile(LPCSTR dosPath, OFSTRUCT* info, UINT style);
// Writes are held back: _lwrite gathers the bytes it is given and hands them to the host a
// piece at a time (up to each multiple of 64 KB in the file), and before anything else is
// done with the file; an _lwrite of 16 KB or more hands them over at once, up to the last
// multiple of 4 KB in the file that its bytes reach. So a host write that fails (a full
// disk, a reader of a FIFO that has gone) is reported by whichever call hands the bytes over:
// - the _lwrite whose bytes complete a piece, or one of 16 KB or more: a count short of the
//   one given (those of its bytes the host took); an _lwrite of 0 bytes (setting the
//   length): 0xFFFF;
// - _lread (0xFFFF), _llseek and DosFileLength (-1), when bytes were held;
// - and, whichever call saw it, _lclose (-1), which also fails when the host's close does.
// Once a write has failed, the file takes no more bytes: every later _lwrite returns 0.
// A caller that writes checks each _lwrite's count, to stop at the first failure, and
// _lclose's result, to know whether the file holds everything it was given.
UINT _lread(HFILE file, void* buffer, UINT count);         // count read, or 0xFFFF on error
UINT _lwrite(HFILE file, const void* buffer, UINT count);  // count taken; short means failure
HFILE _lclose(HFILE file);                                 // 0, or -1 on failure
LONG _llseek(HFILE file, LONG offset, int origin);         // new position or -1
HFILE _lcreat(LPCSTR dosPath, int attribute);
HFILE _lopen(LPCSTR dosPath, int mode);

// ---- DOS services (interrupt 21h) --------------------------------------------------------
// Drive numbers are 0 for A:, 2 for C:, ...
int DosSelectDisk(int drive);               // 0Eh: returns the number of logical drives
int DosGetCurrentDisk();                    // 19h
int DosChangeDir(LPCSTR dosPath);           // 3Bh: 0 on success, a DOS error code otherwise
// 47h: drive 0 is the default drive, 1 is A:; the path without drive and leading backslash,
// upper case as DOS reports it; capacity is the buffer's size (64 on DOS). 0 on success.
int DosGetCurrentDir(int drive, char* buffer, int capacity);
LONG DosFileLength(HFILE file);             // 42h seek to end and back; -1 on failure
// 4400h, get device information: bit 7 (0x80) set for a device (a stream opened by OpenFile),
// clear for a disk file; -1 for a handle that is not an open file.
int DosGetDeviceInfo(HFILE file);
// Bit mask of drives that exist, bit 0 for A:.
DWORD DosDriveMask();
// 5Ah, create unique file: a new empty file in the directory dosDir ("" for the current
// one), under a name that no file there had (~qwXXXXX.tmp), open for reading and writing.
// Its full DOS path goes into path (capacity bytes, cut to fit). The handle, or -1. Until it
// is renamed or deleted (OF_DELETE), SIGINT, SIGTERM or SIGHUP removes it before ending the
// program.
HFILE DosCreateUniqueFile(LPCSTR dosDir, LPSTR path, int capacity);
// 56h, rename file: 0, or a DOS error code. Where DOS refuses a `to` that exists, this
// replaces such a file in one step (the host's rename), keeping its permissions, so a reader
// sees the old file or the new one, never neither (forcing nothing to disk, as DOS does not
// either); but only a regular file this user could open for writing: anything else is access
// denied (5). A `to` that is a symbolic link is written through to the file it names. A
// `from` made by DosCreateUniqueFile is no longer removed on a signal once it has its name.
int DosRenameFile(LPCSTR from, LPCSTR to);

// ---- Private profile files ----------------------------------------------------------------
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer,
                            int capacity, LPCSTR fileName);
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);

// ---- Strings ---------------------------------------------------------------------------------
LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
int lstrlen(LPCSTR text);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
// Copies at most capacity - 1 characters and always terminates (for capacity > 0).
LPSTR lstrcpyn(LPSTR dest, LPCSTR src, int capacity);

// ---- Time, tasks and procedure instances ------------------------------------------------------
DWORD GetTickCount();  // milliseconds since start, 32-bit (virtual on the headless backend)
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE inst);
void FreeProcInstance(FARPROC proc);
template <typename F>
FARPROC MakeProcInstance(F* proc, HINSTANCE inst) {
  return MakeProcInstance(reinterpret_cast<FARPROC>(proc), inst);
}

// The segment step for advancing a far pointer across 64 KB. Memory is flat here, so a
// "selector step" of one 64 KB unit is simply 65536 bytes of address.
constexpr DWORD __AHSHIFT = 16;
constexpr DWORD __AHINCR = 1u << __AHSHIFT;
