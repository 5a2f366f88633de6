/*
 * Runs an atomscan::Scanner over a byte stream and turns its steps into items, into listing lines,
 * or into the answer to a search for one atom number. decodeAtomStream collects items, whose lines
 * appendAtomItemLine can write later; AtomLineWriter::append writes the same line straight from a
 * step. Both ways take names from AtomLineWriter::appendName and prefix text from prefixComment,
 * which keeps them in agreement. The writer remembers pointers to the table's strings, so the
 * table must outlive it and must not change while it is in use.
 */
#include "atoms/decoder.h"

#include "atoms/atomscan.h"

#include <charconv>

namespace tallow {
namespace {

void appendNumber(std::string& out, std::int32_t value) {
    char buf[16];
    // The longest value, -2147483648, takes 11 characters, so the buffer cannot run out and the
    // result needs no error check. to_chars writes no terminating null, hence the append up to
    // res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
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

// The bytes 0a ff append " <0aff>"; no data appends nothing, not even empty brackets.
void appendDataField(std::string& out, const std::uint8_t* data, std::size_t size) {
    static constexpr char kHex[] = "0123456789abcdef";
    if (size == 0) return;
    out += " <";
    const std::size_t start = out.size();
    out.resize(start + 2 * size);
    // Taken after the resize, which may move the characters.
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
    AtomLineWriter names(table);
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
        names.appendName(item.name, step);
        // A value atom carries its one byte in the step itself, not behind step.data.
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
    // Null means "not looked up yet". Raw pointers start out indeterminate, while the unique_ptrs
    // of atomNames_ are null by themselves.
    for (const std::string*& slot : names_) slot = nullptr;
}

const std::string& AtomLineWriter::protocolName(std::int32_t protocol) {
    if (protocol < 0 || protocol >= 128) return table_.protocolName(protocol);
    const std::string*& slot = names_[protocol];
    // A missing name is remembered too, as a pointer to the table's empty string, so it is not
    // searched for again.
    if (!slot) slot = &table_.protocolName(protocol);
    return *slot;
}

// The cache is indexed by numbers alone, so `pn` must be the name protocolName gives for
// `protocol`.
const std::string& AtomLineWriter::atomName(const std::string& pn, std::int32_t protocol, std::int32_t atom) {
    if (protocol < 0 || protocol >= 128 || atom < 0 || atom > 255) return table_.atomName(pn, atom);
    auto& names = atomNames_[protocol];
    if (!names) names = std::make_unique<const std::string*[]>(256);  // all null: not looked up yet
    const std::string*& slot = names[static_cast<std::size_t>(atom)];
    if (!slot) slot = &table_.atomName(pn, atom);
    return *slot;
}

void AtomLineWriter::appendName(std::string& out, const atomscan::Step& step) {
    // The name from the table, else "<protocol>_<atom>", else "proto<protocol>_<atom>".
    const std::string& pn = protocolName(step.protocol);
    // Without stored names the per-atom cache is never allocated. Protocol 0, atom 5 then gives
    // UNI_5; protocol 100, which has no name, gives proto100_5.
    if (!pn.empty() && table_.atomNameCount() != 0) {
        const std::string& stored = atomName(pn, step.protocol, step.atom);
        if (!stored.empty()) {
            out += stored;
            return;
        }
    }
    if (pn.empty()) {
        out += "proto";
        appendNumber(out, step.protocol);
    } else {
        out += pn;
    }
    out += '_';
    appendNumber(out, step.atom);
}

// Has to match appendAtomItemLine character for character; change the two together.
void AtomLineWriter::append(std::string& out, const atomscan::Step& step) {
    if (step.isPrefix) {
        out += "/* ";
        out += prefixComment(step).text;
        out += " */";
        return;
    }
    out += "atom$";
    appendName(out, step);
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
