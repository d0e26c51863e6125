// Taking a path apart from its end, with the separators loaded at start-up.
#pragma once

#include "win16/windows.h"

// The last component of src when it has an extension ("c:\gifs\pic.gif" gives "pic.gif"),
// else the empty text. dest may be src itself.
void GetNamePart(LPSTR dest, int capacity, LPCSTR src);
// The text after the last dot, found walking back from the end and stopping at a blank
// ("c:\gifs\pic.gif" gives "gif", "pic" gives "pic", "pic." gives the empty text).
void GetExtension(LPSTR dest, int capacity, LPCSTR src);
