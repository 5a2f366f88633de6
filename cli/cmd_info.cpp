// info FILE: a summary of the file, one "key: value" a line.
#include "cli/common.h"

#include "core/reader.h"
#include "transform/era.h"

namespace tallow::cli {
namespace {

// Loads one database and prints its header words, counts and era. runInfo uses loadInput instead
// of loadValid because the text form still describes a file that fails to load before it returns
// the failure. The JSON form prints an object for valid files alone.
constexpr const char* kSynopsis = "info FILE [--json]";

int runInfo(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object with the same fields."));
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 1, code)) return code;

    const QString path = parser.positionalArguments().at(0);
    const Database db = loadInput(path);
    const QString error = db.valid ? QString() : loadErrorText(db, path);
    // An invalid database is not classified. The empty verdict is never shown, since both outputs
    // print the era of valid files only.
    const EraVerdict era = db.valid ? classifyEra(db) : EraVerdict{};
    // A file that does not load is a failure like in every command: no document, the reason
    // on standard error.
    if (parser.isSet(json) && !db.valid) return fail(error);
    if (parser.isSet(json)) {
        QJsonArray header, headerHex;
        // Each word goes into both arrays at the same position: 26 becomes the number 26 and the
        // text "0x0000001a". The cast to a signed 64-bit value keeps large words positive, so
        // 0xffffffff is written as 4294967295 and not as -1.
        for (const std::uint32_t word : db.header) {
            header.append(static_cast<qint64>(word));
            headerHex.append(QString::asprintf("0x%08x", word));
        }
        QJsonObject object{{QStringLiteral("valid"), true},
                           {QStringLiteral("header"), header},
                           {QStringLiteral("headerHex"), headerHex},
                           {QStringLiteral("recordCount"), static_cast<qint64>(db.records.size())},
                           {QStringLiteral("issueCount"), static_cast<qint64>(db.issues.size())},
                           {QStringLiteral("era"), QString::fromStdString(era.label)},
                           {QStringLiteral("eraDetail"), QString::fromStdString(era.detail)}};
        addPathFields(object, path);
        printJson(object);
        return kExitOk;
    }
    QString out;
    out += QStringLiteral("path: %1\n").arg(shown(path));
    out += QStringLiteral("valid: %1\n").arg(db.valid ? QStringLiteral("yes") : QStringLiteral("no"));
    // For an invalid file this line gives the reason within the summary; the same text is passed
    // to fail at the end.
    if (!db.valid) out += QStringLiteral("error: %1\n").arg(error);
    // Reads four words whether or not the file loaded, so the header must have at least four
    // elements even in an invalid Database.
    out += QString::asprintf("header: 0x%08x 0x%08x 0x%08x 0x%08x\n", db.header[0], db.header[1], db.header[2],
                             db.header[3]);
    out += QStringLiteral("records: %1\n").arg(db.records.size());
    out += QStringLiteral("issues: %1\n").arg(db.issues.size());
    if (db.valid) {
        out += QStringLiteral("era: %1\n").arg(QString::fromStdString(era.label));
        out += QStringLiteral("era-detail: %1\n").arg(QString::fromStdString(era.detail));
    }
    // Printed before the validity test, so a script reading standard output gets "valid: no" as
    // well as the failing exit code.
    printText(out);
    if (!db.valid) return fail(error);
    return kExitOk;
}

const Registration reg{{"info", kSynopsis, "Summary: validity, header words, record and issue counts.", 10, &runInfo}};

}  // namespace
}  // namespace tallow::cli
