#include "atoms/protocols.h"

#include <array>

namespace tallow {
namespace {

// The order matters: a later row overrides an earlier one with the same number.
constexpr std::array<ProtocolEntry, 40> kProtocols{{
    {"ACT", 2},    {"AD", 39},     {"ART", 31},    {"ASYNC", 13}, {"BUF", 4},
    {"CHAT", 11},  {"CCL", 34},    {"CM", 10},     {"DE", 3},     {"IDB", 5},
    {"FM", 8},     {"IF", 15},     {"IMAGE", 22},  {"IMGXFER", 21}, {"LM", 9},
    {"MAN", 1},    {"MAT", 16},    {"MIP", 17},    {"MMI", 20},   {"MORG", 24},
    {"P3", 35},    {"SM", 14},     {"MT", 12},     {"UNI", 0},    {"VAR", 12},
    {"XFER", 7},   {"CHART", 23},  {"WWW", 48},    {"VRM", 47},   {"VID", 53},
    {"DICE", 57},  {"GAL", 56},    {"ADP", 66},    {"RICH", 25},  {"SPELL", 61},
    {"EXAPI", 26}, {"ACTX", 54},   {"DOD", 27},    {"RT", 28},    {"DOC", 31},
}};

}  // namespace

std::span<const ProtocolEntry> protocolList() { return kProtocols; }

}  // namespace tallow
