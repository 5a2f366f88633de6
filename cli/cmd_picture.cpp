// picture FILE REC OUT: the record's picture as a PNG file, found the same way as in the window.
#include "cli/common.h"

#include "app/headless/converter.h"
#include "app/headless/picture.h"
#include "core/vocabulary.h"

#include <QBuffer>

namespace tallow::cli {
namespace {

constexpr const char* kSynopsis = "picture FILE REC OUT [--json]";

int runPicture(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("REC"), QStringLiteral("Record index or 0x-gid."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The PNG file to write."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object: output, kind, via, width, height, backup."));
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 3, code)) return code;
    const QStringList pos = parser.positionalArguments();
    if (!checkStdoutTarget(pos.at(2), parser.isSet(json), QString::fromLatin1(kSynopsis), code)) return code;

    // Written over the database, the picture would take the place of the records it came from.
    if (sameFile(pos.at(0), pos.at(2)))
        return fail(QStringLiteral("%1 is the database the picture comes from: give another OUT").arg(shown(pos.at(2))));

    const std::optional<Database> db = loadValid(pos.at(0));
    if (!db) return kExitFailed;
    const std::optional<std::size_t> index = resolveRecord(*db, pos.at(1));
    if (!index) return kExitFailed;

    const Record& record = db->records[*index];
    Bytes scratch;
    ConverterRunner runner;
    const PictureResult result = renderPicture(record.typeLetter(), decodedView(record, scratch), runner);
    if (!result.shown()) return fail(result.message);

    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !result.image.save(&buffer, "PNG"))
        return fail(QStringLiteral("could not write %1: the picture could not be encoded as PNG").arg(shown(pos.at(2))));
    if (isStdStream(pos.at(2))) {
        writeOut(png);  // the picture is the output: nothing else is printed
        return kExitOk;
    }
    // Like the database saves, an existing OUT is kept as a timestamped backup.
    QString error;
    QString backup;
    if (!writeFileReplacing(nativePath(pos.at(2)), png, error, &backup)) {
        QString message = QStringLiteral("could not write %1: %2").arg(shown(pos.at(2)), error);
        if (!backup.isEmpty()) message += QStringLiteral(" (backup: %1)").arg(shown(backup));
        return fail(message);
    }
    if (parser.isSet(json)) {
        printJson(QJsonObject{{QStringLiteral("output"), pathJson(pos.at(2))},
                              {QStringLiteral("kind"), result.kind.isEmpty() ? QJsonValue() : QJsonValue(result.kind)},
                              {QStringLiteral("via"), result.via},
                              {QStringLiteral("width"), result.image.width()},
                              {QStringLiteral("height"), result.image.height()},
                              {QStringLiteral("backup"), pathJsonOrNull(backup)}});
        return kExitOk;
    }
    // In one pass: a kind or name that holds "%2" must come out as it is.
    QString text = QStringLiteral("kind %1 via %2\n")
                       .arg(result.kind.isEmpty() ? QStringLiteral("-") : result.kind, result.via);
    if (!backup.isEmpty()) text += QStringLiteral("backup: %1\n").arg(shown(backup));
    printText(text);
    return kExitOk;
}

const Registration reg{{"picture", kSynopsis,
                        "Write the record's picture as PNG (converting ART pictures when a converter is found).",
                        65, &runPicture}};

}  // namespace
}  // namespace tallow::cli
