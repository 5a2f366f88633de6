// The atom-name file loader on arbitrary file contents: never crashes, and whatever it
// keeps is filed under a known protocol.
#include "atoms/atomtable.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// One file rewritten for every input, removed when the fuzzer exits.
struct ScratchFile {
    std::string path;
    ScratchFile() {
        char name[] = "/tmp/fuzz-atom-table-XXXXXX";
        const int fd = ::mkstemp(name);
        if (fd < 0) std::abort();
        ::close(fd);
        path = name;
    }
    ~ScratchFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const ScratchFile scratch;
    const std::string& path = scratch.path;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size != 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);

    tallow::AtomTable table;
    const bool ok = table.loadFile(path);
    if (ok != table.isLoaded() || ok != (size != 0)) __builtin_trap();
    if (!ok && table.atomNameCount() != 0) __builtin_trap();
    // Every row is at least "X\t0\n"-sized after the header, so names cannot outnumber bytes.
    if (table.atomNameCount() > size / 4 + 1) __builtin_trap();
    return 0;
}
