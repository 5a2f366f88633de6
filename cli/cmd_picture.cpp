// picture FILE REC OUT: the record's picture as a PNG file, found the same way as in the window.
#include "cli/common.h"

#include "app/headless/converter.h"
#include "app/headless/picture.h"
#include "core/vocabulary.h"

#include <QSaveFile>

namespace tallow::cli {
namespace {

int runPicture(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("REC"), QStringLiteral("Record index or 0x-gid."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The PNG file to write."));
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("picture FILE REC OUT"), args, 3, code)) return code;
    const QStringList pos = parser.positionalArguments();

    const std::optional<Database> db = loadValid(pos.at(0));
    if (!db) return kExitFailed;
    const std::optional<std::size_t> index = resolveRecord(*db, pos.at(1));
    if (!index) return kExitFailed;

    const Record& record = db->records[*index];
    Bytes scratch;
    ConverterRunner runner;
    const PictureResult result = renderPicture(record.typeLetter(), decodedView(record, scratch), runner);
    if (!result.shown()) {
        printErr(result.message);
        return kExitFailed;
    }

    QSaveFile out(pos.at(2));
    if (!out.open(QIODevice::WriteOnly) || !result.image.save(&out, "PNG") || !out.commit())
        return fail(QStringLiteral("could not write ") + pos.at(2));
    printOut(QStringLiteral("kind %1 via %2")
                 .arg(result.kind.isEmpty() ? QStringLiteral("-") : result.kind, result.via));
    return kExitOk;
}

const Registration reg{{"picture", "picture FILE REC OUT",
                        "Write the record's picture as PNG (converting ART pictures when a converter is found).",
                        65, &runPicture}};

}  // namespace
}  // namespace tallow::cli
