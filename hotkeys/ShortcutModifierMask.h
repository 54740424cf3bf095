// The modifier normalisation applied to every decoded shortcut: keeps only the
// generic shift, control, option and command bits (1<<17 .. 1<<20) and the
// eight side bits (1<<24 .. 1<<31), and drops a generic bit when a side bit
// of the same modifier is set. Stateless; thread-safe.
#pragma once

#include <cstdint>

namespace zorel {

constexpr std::uint64_t shortcutModifierMask(std::uint64_t flags) {
  constexpr std::uint64_t shift = 1ull << 17, control = 1ull << 18, option = 1ull << 19,
                          command = 1ull << 20;
  constexpr std::uint64_t commandSides = (1ull << 24) | (1ull << 25);
  constexpr std::uint64_t optionSides = (1ull << 26) | (1ull << 27);
  constexpr std::uint64_t controlSides = (1ull << 28) | (1ull << 29);
  constexpr std::uint64_t shiftSides = (1ull << 30) | (1ull << 31);
  std::uint64_t out =
      flags & (shift | control | option | command | commandSides | optionSides | controlSides | shiftSides);
  if (out & commandSides) out &= ~command;
  if (out & optionSides) out &= ~option;
  if (out & controlSides) out &= ~control;
  if (out & shiftSides) out &= ~shift;
  return out;
}

}  // namespace zorel
