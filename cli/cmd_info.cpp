// info FILE: a summary of the file, one "key: value" a line.
#include "cli/common.h"

#include "core/reader.h"
#include "transform/era.h"

namespace tallow::cli {
namespace {

constexpr const char* kSynopsis = "info FILE [--json]";

int runInfo(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object with the same fields."));
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 1, code)) return code;

    const QString path = parser.positionalArguments().at(0);
    const Database db = loadDatabase(nativePath(path));
    const QString error = db.valid ? QString() : loadErrorText(db, path);
    const EraVerdict era = db.valid ? classifyEra(db) : EraVerdict{};
    if (parser.isSet(json)) {
        QJsonArray header, headerHex;
        for (const std::uint32_t word : db.header) {
            header.append(static_cast<qint64>(word));
            headerHex.append(QString::asprintf("0x%08x", word));
        }
        QJsonObject object{{QStringLiteral("path"), shown(path)},
                           {QStringLiteral("valid"), db.valid},
                           {QStringLiteral("error"), db.valid ? QJsonValue() : QJsonValue(error)},
                           {QStringLiteral("header"), header},
                           {QStringLiteral("headerHex"), headerHex},
                           {QStringLiteral("records"), static_cast<qint64>(db.records.size())},
                           {QStringLiteral("issues"), static_cast<qint64>(db.issues.size())},
                           {QStringLiteral("era"), db.valid ? QJsonValue(QString::fromStdString(era.label)) : QJsonValue()},
                           {QStringLiteral("eraDetail"),
                            db.valid ? QJsonValue(QString::fromStdString(era.detail)) : QJsonValue()}};
        printJson(object);
        return db.valid ? kExitOk : kExitFailed;
    }
    QString out;
    out += QStringLiteral("path: %1\n").arg(shown(path));
    out += QStringLiteral("valid: %1\n").arg(db.valid ? QStringLiteral("yes") : QStringLiteral("no"));
    if (!db.valid) out += QStringLiteral("error: %1\n").arg(error);
    out += QString::asprintf("header: 0x%08x 0x%08x 0x%08x 0x%08x\n", db.header[0], db.header[1], db.header[2],
                             db.header[3]);
    out += QStringLiteral("records: %1\n").arg(db.records.size());
    out += QStringLiteral("issues: %1\n").arg(db.issues.size());
    if (db.valid) {
        out += QStringLiteral("era: %1\n").arg(QString::fromStdString(era.label));
        out += QStringLiteral("era-detail: %1\n").arg(QString::fromStdString(era.detail));
    }
    printText(out);
    return db.valid ? kExitOk : kExitFailed;
}

const Registration reg{{"info", kSynopsis, "Summary: validity, header words, record and issue counts.", 10, &runInfo}};

}  // namespace
}  // namespace tallow::cli
