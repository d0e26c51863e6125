// What every control keeps per window: its state, made at WM_NCCREATE and dropped at
// WM_NCDESTROY, looked up by the window's handle; and its style word.
#pragma once

#include <unordered_map>

#include "win16/user.h"

namespace plat::user {

template <typename State>
class ControlStates {
 public:
  void Create(HWND hwnd) { states_[hwnd] = State{}; }
  void Destroy(HWND hwnd) { states_.erase(hwnd); }
  // The window's state, or null when it is not (or no longer) a control of this kind.
  State* Find(HWND hwnd) {
    auto it = states_.find(hwnd);
    return it == states_.end() ? nullptr : &it->second;
  }

 private:
  std::unordered_map<HWND, State> states_;
};

inline DWORD ControlStyle(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

}  // namespace plat::user
