#include "atoms/decoder.h"

#include "atoms/atomscan.h"

#include <array>
#include <charconv>
#include <string_view>

namespace tallow {
namespace {

void appendNumber(std::string& out, std::int32_t value) {
    char buf[16];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

// Protocol names by number for one decoding pass: each protocol is looked up in the table once.
class ProtocolNameCache {
public:
    explicit ProtocolNameCache(const AtomTable& table) : table_(table) { names_.fill(nullptr); }

    const std::string& operator[](std::int32_t protocol) {
        if (protocol < 0 || protocol >= static_cast<std::int32_t>(names_.size()))
            return table_.protocolName(protocol);
        const std::string*& slot = names_[static_cast<std::size_t>(protocol)];
        if (!slot) slot = &table_.protocolName(protocol);
        return *slot;
    }

private:
    const AtomTable& table_;
    std::array<const std::string*, 128> names_;
};

void nameAtom(std::string& out, std::int32_t protocol, std::int32_t atom, const std::string& protocolName,
              const AtomTable& table) {
    if (protocolName.empty()) {
        out.reserve(24);
        out += "proto";
        appendNumber(out, protocol);
        out += '_';
        appendNumber(out, atom);
        return;
    }
    if (table.atomNameCount() != 0) {
        const std::string& stored = table.atomName(protocolName, atom);
        if (!stored.empty()) {
            out = stored;
            return;
        }
    }
    out.reserve(protocolName.size() + 4);
    out += protocolName;
    out += '_';
    appendNumber(out, atom);
}

AtomItem prefixComment(const atomscan::Step& step) {
    AtomItem item;
    item.kind = AtomItemKind::Comment;
    item.text = "prefix PO=";
    appendNumber(item.text, step.po);
    item.text += " AO=";
    appendNumber(item.text, step.ao);
    item.text += step.sticky ? " sticky=1" : " sticky=0";
    return item;
}

void appendDataField(std::string& out, const std::uint8_t* data, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (size == 0) return;
    out += " <";
    const std::size_t start = out.size();
    out.resize(start + 2 * size);
    char* hex = out.data() + start;
    for (std::size_t i = 0; i < size; ++i) {
        *hex++ = kHex[data[i] >> 4];
        *hex++ = kHex[data[i] & 0x0F];
    }
    out += '>';
}

}  // namespace

AtomDecodeResult decodeAtomStream(const std::uint8_t* bytes, std::size_t size, const AtomTable& table) {
    AtomDecodeResult result;
    // Typical streams spend about eight bytes per item; growing from empty costs more than guessing.
    result.items.reserve(size / 8 + 1);
    ProtocolNameCache protocolNames(table);
    atomscan::Scanner scanner(bytes, size);
    atomscan::Step step;
    while (scanner.next(step)) {
        if (step.isPrefix) {
            result.items.push_back(prefixComment(step));
            continue;
        }
        AtomItem& item = result.items.emplace_back();
        item.protocol = step.protocol;
        item.atom = step.atom;
        nameAtom(item.name, step.protocol, step.atom, protocolNames[step.protocol], table);
        if (step.isValue)
            item.data.assign(1, step.value);
        else if (step.dataLen != 0)
            item.data.assign(step.data, step.data + step.dataLen);
    }
    result.truncated = scanner.truncated();
    return result;
}

void appendAtomItemLine(std::string& out, const AtomItem& item) {
    if (item.kind == AtomItemKind::Comment) {
        out += "/* ";
        out += item.text;
        out += " */";
        return;
    }
    out += "atom$";
    out += item.name;
    appendDataField(out, item.data.data(), item.data.size());
}

AtomLineWriter::AtomLineWriter(const AtomTable& table) : table_(table) {
    for (const std::string*& slot : names_) slot = nullptr;
}

const std::string& AtomLineWriter::protocolName(std::int32_t protocol) {
    if (protocol < 0 || protocol >= 128) return table_.protocolName(protocol);
    const std::string*& slot = names_[protocol];
    if (!slot) slot = &table_.protocolName(protocol);
    return *slot;
}

void AtomLineWriter::append(std::string& out, const atomscan::Step& step) {
    if (step.isPrefix) {
        out += "/* ";
        out += prefixComment(step).text;
        out += " */";
        return;
    }
    out += "atom$";
    const std::string& pn = protocolName(step.protocol);
    const std::string* stored = nullptr;
    if (!pn.empty() && table_.atomNameCount() != 0) {
        const std::string& name = table_.atomName(pn, step.atom);
        if (!name.empty()) stored = &name;
    }
    if (stored) {
        out += *stored;
    } else {
        out += pn.empty() ? std::string_view("proto") : std::string_view(pn);
        if (pn.empty()) appendNumber(out, step.protocol);
        out += '_';
        appendNumber(out, step.atom);
    }
    if (step.isValue)
        appendDataField(out, &step.value, 1);
    else
        appendDataField(out, step.data, step.dataLen);
}

std::string formatAtomItem(const AtomItem& item) {
    std::string line;
    appendAtomItemLine(line, item);
    return line;
}

bool atomStreamHasAtom(const std::uint8_t* bytes, std::size_t size, std::int32_t atomNumber) {
    if (atomNumber < 0 || atomNumber > 255) return false;  // no atom number lies outside 0..255
    atomscan::Scanner scanner(bytes, size);
    atomscan::Step step;
    while (scanner.next(step)) {
        if (!step.isPrefix && step.atom == atomNumber) return true;
    }
    return false;
}

}  // namespace tallow
