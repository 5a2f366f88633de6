#pragma once
// What the extract and export-sqlite tests share: a generated sample database, reading a
// folder, CSV rows and the SHA-256 of a record's decoded payload.

#include "tests/cli/cli_runner.h"
#include "tests/support/fixture.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace tallow::clitest {

// Writes the generated sample database (the one the build bundles) to `path`.
inline void writeSample(const std::string& path) {
    const RunResult made = run(binPath("tallowmere-samplegen"), {path}, {"QT_QPA_PLATFORM=offscreen"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
}

inline std::set<std::string> namesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Lines of a CSV text (CRLF line ends, RFC 4180 quoting), each split into fields.
inline std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') field += '"', ++i;
            else if (c == '"') quoted = false;
            else field += c;
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            row.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            row.push_back(field);
            field.clear();
            rows.push_back(row);
            row.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return rows;
}

inline std::string sha256Hex(const Bytes& bytes) {
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

inline std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace tallow::clitest
