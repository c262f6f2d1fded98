// Entry types of a caller-owned record buffer. A record buffer is a packed
// struct whose members follow the table's fields in order, after a leading
// DeletionFlag; its byte layout is the one the engine converts to and from:
//   C n  -> Char<n>    (length byte + n characters)
//   D n  -> Date<n>    (length byte + n + 2 characters: room for a 4-digit year)
//   L    -> Logical    (1 byte, 0 or 1)
//   N d>0-> Real       (six-byte real)
//   N d=0-> Integer    (signed 32-bit, little-endian)
//   M    -> MemoField  (signed 32-bit block number, 0 = no memo)
// All entries have alignment 1, so a struct of them has no gaps; Use checks
// its size against the table.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace table {

struct DeletionFlag {
  uint8_t value = 0;
  bool get() const { return value != 0; }
  void set(bool on) { value = on ? 1 : 0; }
};

// Counted string of capacity N; assignment truncates to N.
template <unsigned N> struct Counted {
  static_assert(N >= 1 && N <= 255, "counted strings hold 1 to 255 characters");
  uint8_t len = 0;
  char text[N] = {};
  static constexpr unsigned capacity = N;
  std::string_view view() const { return {text, len <= N ? len : N}; }
  std::string str() const { return std::string(view()); }
  void set(std::string_view s) {
    len = static_cast<uint8_t>(s.size() < N ? s.size() : N);
    std::memcpy(text, s.data(), len);
  }
};

template <unsigned N> using Char = Counted<N>;
template <unsigned N = 8> using Date = Counted<N + 2>;

struct Logical {
  uint8_t value = 0;
  bool get() const { return value != 0; }
  void set(bool on) { value = on ? 1 : 0; }
};

// Little-endian 32-bit integer stored without alignment.
struct Integer {
  uint8_t bytes[4] = {};
  int32_t get() const {
    uint32_t u = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                 uint32_t(bytes[3]) << 24;
    return static_cast<int32_t>(u);
  }
  void set(int32_t v) {
    uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
  }
};

using MemoField = Integer; // block number, 0 = no memo

// Six-byte real: the bytes as stored; values are converted with the real
// helpers of the screen layer (RealValue / SetRealValue below).
struct Real {
  uint8_t bytes[6] = {};
};
double RealValue(const Real& r);
void SetRealValue(Real& r, double v);

static_assert(sizeof(Counted<10>) == 11 && alignof(Counted<10>) == 1);
static_assert(sizeof(Integer) == 4 && alignof(Integer) == 1);
static_assert(sizeof(Real) == 6 && alignof(Real) == 1);

// Size of the record-buffer entry of one field (type letter, length, decimals).
uint16_t EntrySize(char type, uint8_t length, uint8_t decimals);

} // namespace table
