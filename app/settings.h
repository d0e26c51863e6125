// The three settings in the private profile file, read once at start-up.
#pragma once

#include <cstdint>

#include "win16/windows.h"

constexpr char kSettingsFile[] = "qw.ini";
constexpr char kSettingsSection[] = "Viewer";
constexpr char kDelayKey[] = "Slide Show Delay";
constexpr char kRecycleKey[] = "Recycle";
constexpr int kSettingValueSize = 128;  // every value is read into 128 bytes
constexpr int kDefaultPathKeySize = 20;  // string 1511 loaded into workBuffer
constexpr std::uint16_t kDefaultSlideDelay = 2;  // seconds, when the key is absent or empty

// The settings a run without qw.ini starts with: no default path, 2 seconds, no recycling.
void UseDefaultSettings();
// Reads defaultPath, slideDelay and recycle from qw.ini. Loads the default path's key name
// into workBuffer first; workBuffer holds the last value read afterwards.
void ReadSettings();

// The decimal reading of a delay: blanks and tabs skipped, an optional sign, digits up to
// the first other character (none give 0); the low 16 bits of the 32-bit result.
std::uint16_t ParseSlideDelay(LPCSTR text);
// 0 for exactly "No" (case counts), 1 for any other text.
std::int16_t ParseRecycle(LPCSTR text);
