#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tallow {

struct ProtocolEntry {
    std::string_view name;
    std::int32_t number;
};

// The built-in protocol names with their numbers, in their fixed order. Two numbers occur
// twice (12: MT, VAR; 31: ART, DOC); whoever maps number to name lets the later row win.
std::span<const ProtocolEntry> protocolList();

}  // namespace tallow
