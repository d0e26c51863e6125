// The string table's numbers and the one routine that composes and shows every message box.
#pragma once

#include "win16/windows.h"

// Loads string `number`, turns each '^' into a line feed, appends `appended` (may be null)
// and shows it with the long product title as caption. kind 0: OK with the exclamation
// icon; 1: Yes/No with the question icon; any other: Yes/No/Cancel with the question icon.
// Returns MessageBox's result.
int ShowMessage(HWND owner, int kind, UINT number, LPCSTR appended);
