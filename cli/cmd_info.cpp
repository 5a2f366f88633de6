// info FILE: a summary of the file, one "key: value" a line.
#include "cli/common.h"

#include "core/reader.h"
#include "transform/era.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tallow::cli {
namespace {

int runInfo(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object with the same fields."));
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("info FILE [--json]"), args, 1, code)) return code;

    const QString path = parser.positionalArguments().at(0);
    const Database db = loadDatabase(toPath(path));
    if (parser.isSet(json)) {
        QJsonArray header, headerHex;
        for (const std::uint32_t word : db.header) {
            header.append(static_cast<qint64>(word));
            headerHex.append(QString::asprintf("0x%08x", word));
        }
        QJsonObject object{{QStringLiteral("path"), path},
                           {QStringLiteral("valid"), db.valid},
                           {QStringLiteral("header"), header},
                           {QStringLiteral("headerHex"), headerHex},
                           {QStringLiteral("records"), static_cast<qint64>(db.records.size())},
                           {QStringLiteral("issues"), static_cast<qint64>(db.issues.size())}};
        if (!db.valid) object.insert(QStringLiteral("error"), QString::fromStdString(db.error));
        if (db.valid) {
            const EraVerdict era = classifyEra(db);
            object.insert(QStringLiteral("era"), QString::fromStdString(era.label));
            object.insert(QStringLiteral("eraDetail"), QString::fromStdString(era.detail));
        }
        printOut(QJsonDocument(object).toJson(QJsonDocument::Indented));
        return db.valid ? kExitOk : kExitFailed;
    }
    QString out;
    out += QStringLiteral("path: %1\n").arg(path);
    out += QStringLiteral("valid: %1\n").arg(db.valid ? QStringLiteral("yes") : QStringLiteral("no"));
    if (!db.valid) out += QStringLiteral("error: %1\n").arg(QString::fromStdString(db.error));
    out += QString::asprintf("header: 0x%08x 0x%08x 0x%08x 0x%08x\n", db.header[0], db.header[1], db.header[2],
                             db.header[3]);
    out += QStringLiteral("records: %1\n").arg(db.records.size());
    out += QStringLiteral("issues: %1\n").arg(db.issues.size());
    if (db.valid) {
        const EraVerdict era = classifyEra(db);
        out += QStringLiteral("era: %1\n").arg(QString::fromStdString(era.label));
        out += QStringLiteral("era-detail: %1\n").arg(QString::fromStdString(era.detail));
    }
    printOut(out);
    return db.valid ? kExitOk : kExitFailed;
}

const Registration reg{{"info", "info FILE [--json]", "Summary: validity, header words, record and issue counts.", 10, &runInfo}};

}  // namespace
}  // namespace tallow::cli
