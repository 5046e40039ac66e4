/*
 * Expands the shared message list at compile time into a constant array, exposed as a read-only
 * span.
 */
#include "src/core/ZMessages.h"

#include <array>

namespace tmx {

namespace {
#define TMX_ZMESSAGE_ENTRY(Name, Text) TZMessageEntry{#Name, Name},
constexpr std::array kMessages{TMX_ZMESSAGES(TMX_ZMESSAGE_ENTRY)};
#undef TMX_ZMESSAGE_ENTRY
}  // namespace

std::span<const TZMessageEntry> MessageTable() {
  return kMessages;
}

}  // namespace tmx
