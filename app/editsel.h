// The whole-text selections the dialogs ask of their edit boxes with EM_SETSEL.
//
// The 3.x edit control takes both ends of the selection in lParam (MAKELPARAM(start, end));
// wParam is unused. The start is the anchor and the end is where the caret goes, and an end
// past the text (0x7FFF) means the text's end. So the order of the two words decides where the
// caret rests once the whole text is selected, which decides what a field too narrow for its
// text shows: its end or its beginning.
#pragma once

#include "win16/windows.h"

// The whole text selected, caret at its end: the end of a long text is in view.
constexpr LPARAM kSelectAllCaretAtEnd = MAKELPARAM(0, 0x7FFF);
// The whole text selected from its end back to its start, caret at the start: the beginning
// of a long text is in view.
constexpr LPARAM kSelectAllCaretAtStart = MAKELPARAM(0x7FFF, 0);
