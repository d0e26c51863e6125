// Command numbers of the main window: its menu items and the two commands without an item.
#pragma once

#include "win16/windows.h"

constexpr UINT kCmdOpen = 200;         // File > Open File...
constexpr UINT kCmdSaveAs = 201;       // File > Save As BMP...
constexpr UINT kCmdCopy = 202;         // Edit > Copy (also Ctrl+Ins)
constexpr UINT kCmdDefaultPath = 203;  // File > Default Path...
constexpr UINT kCmdViewList = 204;     // no item: view the FileList
constexpr UINT kCmdAbout = 205;        // Help > About...
constexpr UINT kCmdExit = 206;         // File > Exit
constexpr UINT kCmdFullScreen = 207;   // View > Full Screen (F9)
constexpr UINT kCmdSavePath = 208;     // no item: Save button of the Default Path dialog
constexpr UINT kCmdNext = 209;         // menu bar: Next!
constexpr UINT kCmdStop = 210;         // menu bar: Stop!
constexpr UINT kCmdHelpContents = 211; // Help > Contents
constexpr UINT kCmdHelpOnHelp = 212;   // Help > How to use Help

constexpr UINT kFirstCommand = kCmdOpen;
constexpr UINT kLastCommand = kCmdHelpOnHelp;
