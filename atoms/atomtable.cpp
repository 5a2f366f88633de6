#include "atoms/atomtable.h"

#include "atoms/protocols.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tallow {
namespace {

const std::string& emptyString() {
    static const std::string empty;
    return empty;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

FilePtr openForReading(const std::string& utf8Path) {
#ifdef _WIN32
    // The narrow interface would take the path in the ANSI code page, not UTF-8.
    const int wideLen = MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, nullptr, 0);
    if (wideLen <= 0) return nullptr;
    std::wstring wide(static_cast<std::size_t>(wideLen), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8Path.c_str(), -1, wide.data(), wideLen);
    return FilePtr(_wfopen(wide.c_str(), L"rb"));
#else
    // Only a regular file: a FIFO would hold the open (or the read) forever, a device such as
    // /dev/zero would never end. Anything else counts as missing.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "rb");
    if (!file) ::close(fd);
    return FilePtr(file);
#endif
}

// Hands out the file's lines (without their line feed) one at a time. A read error ends
// the lines like the end of the file does.
class LineReader {
public:
    explicit LineReader(std::FILE* file) : file_(file) {}

    bool next(std::string& line) {
        line.clear();
        bool any = false;
        for (;;) {
            if (pos_ == len_ && !refill()) return any;
            const char* start = buf_ + pos_;
            const void* nl = std::memchr(start, '\n', len_ - pos_);
            if (nl) {
                const std::size_t n = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
                line.append(start, n);
                pos_ += n + 1;
                return true;
            }
            line.append(start, len_ - pos_);
            pos_ = len_;
            any = true;
        }
    }

private:
    bool refill() {
        if (done_) return false;
        len_ = std::fread(buf_, 1, sizeof buf_, file_);
        pos_ = 0;
        if (len_ < sizeof buf_) done_ = true;  // end of file or read error: nothing more after this
        return len_ > 0;
    }

    std::FILE* file_;
    char buf_[64 * 1024];
    std::size_t pos_ = 0;
    std::size_t len_ = 0;
    bool done_ = false;
};

bool isCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// Decimal text the way the C library reads a long: blanks, one sign, digits up to the first
// non-digit. Nothing when there is no digit or the value leaves the signed 32-bit range.
std::optional<std::int32_t> parseAtomNumber(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && isCSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t firstDigit = i;
    std::int64_t magnitude = 0;
    bool outOfRange = false;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        if (!outOfRange) magnitude = magnitude * 10 + (s[i] - '0');
        if (magnitude > std::int64_t{1} << 31) outOfRange = true;
    }
    if (i == firstDigit || outOfRange) return std::nullopt;
    const std::int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

}  // namespace

AtomTable::AtomTable() {
    for (const ProtocolEntry& p : protocolList()) {
        protocolByName_.insert_or_assign(std::string(p.name), p.number);
        protocolByNumber_.insert_or_assign(p.number, std::string(p.name));
    }
}

bool AtomTable::loadFile(const std::string& utf8Path) {
    FilePtr file = openForReading(utf8Path);
    if (!file) return false;
    auto reader = std::make_unique<LineReader>(file.get());
    std::string line;
    if (!reader->next(line)) return false;  // not even a header line
    while (reader->next(line)) addRow(line);
    loaded_ = true;
    return true;
}

void AtomTable::addRow(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::string_view fields[3];
    for (std::string_view& field : fields) {
        const std::size_t tab = line.find('\t');
        field = line.substr(0, tab);
        if (tab == std::string_view::npos) break;
        line.remove_prefix(tab + 1);
    }
    const std::string_view name = fields[0];
    if (name.empty() || fields[1].empty()) return;
    const std::optional<std::int32_t> number = parseAtomNumber(fields[1]);
    if (!number) return;
    const std::string_view protocol = name.substr(0, name.find('_'));
    if (!hasProtocol(protocol)) return;
    if (atomNames_.find(AtomKeyLess::View{protocol, *number}) != atomNames_.end()) return;  // first row wins
    std::string stored(name);
    if (fields[2] == "manual") stored += "/*manual*/";
    atomNames_.emplace(AtomKey{std::string(protocol), *number}, std::move(stored));
}

const std::string& AtomTable::atomName(std::string_view protocolName, std::int32_t atom) const {
    const auto it = atomNames_.find(AtomKeyLess::View{protocolName, atom});
    return it == atomNames_.end() ? emptyString() : it->second;
}

const std::string& AtomTable::protocolName(std::int32_t number) const {
    const auto it = protocolByNumber_.find(number);
    return it == protocolByNumber_.end() ? emptyString() : it->second;
}

bool AtomTable::hasProtocol(std::string_view name) const { return protocolByName_.contains(name); }

std::int32_t AtomTable::protocolNumber(std::string_view name) const {
    const auto it = protocolByName_.find(name);
    return it == protocolByName_.end() ? -1 : it->second;
}

}  // namespace tallow
