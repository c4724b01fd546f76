// SPDX-License-Identifier: GPL-3.0-or-later
// Size arithmetic for decoders. Every product or sum that decides an
// allocation, a stride or an offset into the input goes through these, so
// that an overflow is a refused file and never a short buffer. The sum or
// product is of the first operand's type: a 64-bit size stays 64 bits where
// size_t is narrower.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <type_traits>

namespace tovalin::picture::checked {

template <std::unsigned_integral T>
std::optional<T> mul(T a, std::type_identity_t<T> b) {
    T r;
    if (__builtin_mul_overflow(a, b, &r)) return std::nullopt;
    return r;
}

template <std::unsigned_integral T>
std::optional<T> add(T a, std::type_identity_t<T> b) {
    T r;
    if (__builtin_add_overflow(a, b, &r)) return std::nullopt;
    return r;
}

// Does [offset, offset + length) lie inside a buffer of `size` bytes?
inline bool fits(std::size_t offset, std::size_t length, std::size_t size) {
    auto end = add(offset, length);
    return end && *end <= size;
}

}  // namespace tovalin::picture::checked
