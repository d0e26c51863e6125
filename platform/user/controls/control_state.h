// What every control (and the dialog manager) keeps per window: its state, made at WM_NCCREATE
// and dropped at WM_NCDESTROY, looked up by the window's handle; and its style word.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "win16/user.h"

namespace plat::user {

// How many per-window states of every kind are held: a window gone without dropping its
// state shows here.
inline std::size_t& LiveControlStates() {
  static std::size_t live = 0;
  return live;
}

template <typename State>
class ControlStates {
 public:
  // A fresh state for the window (a state it still held is replaced).
  State& Create(HWND hwnd) {
    auto [it, added] = states_.insert_or_assign(hwnd, State{});
    if (added) ++LiveControlStates();
    return it->second;
  }
  void Destroy(HWND hwnd) {
    if (states_.erase(hwnd) != 0) --LiveControlStates();
  }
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
