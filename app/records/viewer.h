// The FileList and the file being viewed: the Open dialog and the command line write the
// list, the viewing sequence takes names from it into currentFile, the caption and Save As
// read that. The viewing sequence's routines are in viewer/viewer.h.
#pragma once

// The FileList: one path ("c:\gifs\a.gif"), or a directory, a blank and blank-separated
// names ("c:\gifs a.gif b.gif"). At most 2047 characters.
constexpr int kFileListSize = 2048;
extern char fileList[kFileListSize];

// The full path of the file being viewed or last viewed; Save As and the caption use it.
constexpr int kPathSize = 256;  // a path of at most 255 characters
extern char currentFile[kPathSize];
