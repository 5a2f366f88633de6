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
                                  QStringLiteral("One JSON object: output, kind, via, width, height."));
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 3, code)) return code;
    const QStringList pos = parser.positionalArguments();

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
    QString error;
    if (!writeFileReplacing(nativePath(pos.at(2)), png, error))
        return fail(QStringLiteral("could not write %1: %2").arg(shown(pos.at(2)), error));
    if (parser.isSet(json)) {
        printJson(QJsonObject{{QStringLiteral("output"), shown(pos.at(2))},
                              {QStringLiteral("kind"), result.kind.isEmpty() ? QJsonValue() : QJsonValue(result.kind)},
                              {QStringLiteral("via"), result.via},
                              {QStringLiteral("width"), result.image.width()},
                              {QStringLiteral("height"), result.image.height()}});
        return kExitOk;
    }
    printText(QStringLiteral("kind %1 via %2")
                  .arg(result.kind.isEmpty() ? QStringLiteral("-") : result.kind, result.via));
    return kExitOk;
}

const Registration reg{{"picture", kSynopsis,
                        "Write the record's picture as PNG (converting ART pictures when a converter is found).",
                        65, &runPicture}};

}  // namespace
}  // namespace tallow::cli
