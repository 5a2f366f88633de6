#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

namespace tallow {

// Protocol names by number and back (built in), plus atom names read from an
// "atoms-verified.tsv" file. A plain value: copy it, keep it, no shared state.
class AtomTable {
public:
    // Builds the protocol maps; no atom names, not loaded.
    AtomTable();

    // Adds the rows of a tab-separated atom-name file (UTF-8 path). True, and loaded from
    // then on, when the file was read to its end; false with the table unchanged when it
    // cannot be opened or holds not even a header line.
    bool loadFile(const std::string& utf8Path);

    bool isLoaded() const { return loaded_; }

    // The stored name for exactly this key, or an empty string.
    const std::string& atomName(std::string_view protocolName, std::int32_t atom) const;

    // The name of a protocol number, or an empty string when it has none.
    const std::string& protocolName(std::int32_t number) const;

    // True for exactly one of the built-in protocol names (case-sensitive).
    bool hasProtocol(std::string_view name) const;

    // The number of a built-in protocol name, or -1.
    std::int32_t protocolNumber(std::string_view name) const;

    std::size_t atomNameCount() const { return atomNames_.size(); }

private:
    struct AtomKey {
        std::string protocol;
        std::int32_t atom;
    };
    // Orders keys by protocol name byte-wise, then by number; lookups need no copy of the name.
    struct AtomKeyLess {
        using is_transparent = void;
        using View = std::pair<std::string_view, std::int32_t>;
        static View view(const AtomKey& k) { return {k.protocol, k.atom}; }
        static const View& view(const View& v) { return v; }
        template <class A, class B>
        bool operator()(const A& a, const B& b) const { return view(a) < view(b); }
    };

    void addRow(std::string_view line);

    bool loaded_ = false;
    std::map<std::string, std::int32_t, std::less<>> protocolByName_;
    std::map<std::int32_t, std::string> protocolByNumber_;
    std::map<AtomKey, std::string, AtomKeyLess> atomNames_;
};

}  // namespace tallow
