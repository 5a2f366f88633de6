#pragma once
// Validating the program's JSON output against the schemas in schema/ with a real validator
// (tests/cli/validate_json.py through Debian's python3-jsonschema).

#include "tests/cli/cli_runner.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace tallow::clitest {

inline std::string schemaDir() { return std::string(TALLOW_SOURCE_DIR) + "/schema"; }

// What the validator says is wrong with `text` as a document of schema/`schema` (with
// `lines`, as one document a line); empty when it is valid. A broken schema is reported too.
inline std::string schemaErrors(const std::string& schema, const std::string& text, bool lines = false) {
    char name[] = "/tmp/tallowmere-schema-in-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0) return "could not make a temporary file";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) {
        ::unlink(name);
        return "could not write a temporary file";
    }
    std::vector<std::string> args{std::string(TALLOW_SOURCE_DIR) + "/tests/cli/validate_json.py", schemaDir(), schema};
    if (lines) args.push_back("--lines");
    const std::string input = name;
    const RunResult r = run("/usr/bin/python3", args, {}, [&input] {
        const int in = ::open(input.c_str(), O_RDONLY);
        return in >= 0 && ::dup2(in, 0) == 0;
    });
    ::unlink(name);
    if (r.exitCode == 0) return {};
    return "validator exit " + std::to_string(r.exitCode) + ": " + r.err;
}

}  // namespace tallow::clitest
