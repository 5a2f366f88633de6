#pragma once
// Validating the program's JSON output against the schemas in schema/ with a real validator
// (tests/cli/validate_json.py through the build machine's python3-jsonschema).

#include "tests/cli/cli_runner.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tallow::clitest {

inline std::string schemaDir() { return std::string(TALLOW_SOURCE_DIR) + "/schema"; }

// Debian's Python, where python3-jsonschema is. A test program built for another system
// reaches it only where that system can start the build machine's programs (Wine can).
inline std::string validatorProgram() { return "/usr/bin/python3"; }

inline bool validatorAvailable() {
    std::error_code ec;
    return buildMachineProgramsReachable() &&
           std::filesystem::is_regular_file(fixture::pathOf(validatorProgram()), ec);
}

// What the validator says is wrong with `text` as a document of schema/`schema` (with
// `lines`, as one document a line); empty when it is valid. A broken schema is reported too.
// Valid means the validator's exit status 0 and its verdict line on standard output.
inline std::string schemaErrors(const std::string& schema, const std::string& text, bool lines = false) {
    const fixture::TempDir dir;
    const std::string input = dir.file("document.json");
    fixture::writeFileBytes(input, Bytes(text.begin(), text.end()));
    std::vector<std::string> args{std::string(TALLOW_SOURCE_DIR) + "/tests/cli/validate_json.py", schemaDir(), schema};
    if (lines) args.push_back("--lines");
    const RunResult r = runBuildMachineProgram(validatorProgram(), args, input);
    if (r.exitCode == 0 && r.out == "valid\n" && r.err.empty()) return {};
    if (r.err.empty()) return "no verdict from the validator (exit " + std::to_string(r.exitCode) + "): " + r.out;
    return "validator exit " + std::to_string(r.exitCode) + ": " + r.err;
}

}  // namespace tallow::clitest

// Skips the rest of a test that validates against a schema where no validator can be run.
#define TALLOW_SKIP_WITHOUT_VALIDATOR()                                                              \
    do {                                                                                           \
        if (!::tallow::clitest::validatorAvailable())                                              \
            GTEST_SKIP() << "no JSON-schema validator: " << ::tallow::clitest::validatorProgram() \
                         << " cannot be run from here";                                            \
    } while (0)
