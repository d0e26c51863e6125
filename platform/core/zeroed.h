// A zero-filled byte array that costs nothing until it is written: large blocks come from
// calloc, which takes them from the kernel's zero pages instead of clearing them, so a
// picture or a DIB that is written right after it is made is touched only once. Making one
// never throws: a host allocation that fails gives nothing, for the caller to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

namespace plat {

class ZeroedBuffer {
 public:
  ZeroedBuffer() = default;
  // size zero-filled bytes (an empty buffer for 0); nothing when the host has no memory.
  static std::optional<ZeroedBuffer> Allocate(std::size_t size) {
    ZeroedBuffer buffer;
    if (size == 0) return buffer;
    buffer.data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (buffer.data_ == nullptr) return std::nullopt;
    buffer.size_ = size;
    return buffer;
  }
  ZeroedBuffer(ZeroedBuffer&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
    if (this != &other) {
      std::free(data_);
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ZeroedBuffer(const ZeroedBuffer&) = delete;
  ZeroedBuffer& operator=(const ZeroedBuffer&) = delete;
  ~ZeroedBuffer() { std::free(data_); }

  std::uint8_t* data() { return data_; }
  const std::uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::uint8_t* get() { return data_; }
  explicit operator bool() const { return data_ != nullptr; }
  void reset() { *this = ZeroedBuffer(); }

 private:
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace plat
