// atoms FILE REC [--atoms TSV] [--json]: the Atoms pane text of one record.
#include "cli/common.h"

#include "app/headless/atomtablefile.h"
#include "atoms/decoder.h"
#include "atoms/panetext.h"
#include "core/vocabulary.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow::cli {
namespace {

constexpr const char* kSynopsis = "atoms FILE REC [--atoms TSV] [--json]";

// Why a named atom-name file cannot be read, or empty when it can. A file that opens but
// holds nothing is not an error: like the window, its names are then unresolved.
QString unreadableReason(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return systemReason(errno);
    struct stat st {};
    QString reason;
    if (::fstat(fd, &st) != 0) reason = systemReason(errno);
    else if (S_ISDIR(st.st_mode)) reason = systemReason(EISDIR);
    else if (!S_ISREG(st.st_mode)) reason = QStringLiteral("not a regular file");
    ::close(fd);
    return reason;
}

QString utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

QJsonObject itemJson(const AtomItem& item, const AtomTable& table) {
    if (item.kind == AtomItemKind::Comment)
        return QJsonObject{{QStringLiteral("kind"), QStringLiteral("comment")},
                           {QStringLiteral("text"), utf8(item.text)},
                           {QStringLiteral("line"), utf8(formatAtomItem(item))}};
    const std::string& protocolName = table.protocolName(item.protocol);
    return QJsonObject{
        {QStringLiteral("kind"), QStringLiteral("atom")},
        {QStringLiteral("protocol"), item.protocol},
        {QStringLiteral("protocolName"), protocolName.empty() ? QJsonValue() : QJsonValue(utf8(protocolName))},
        {QStringLiteral("atom"), item.atom},
        {QStringLiteral("name"), utf8(item.name)},
        {QStringLiteral("data"), QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(item.data.data()),
                                                                static_cast<qsizetype>(item.data.size()))
                                                         .toHex())},
        {QStringLiteral("line"), utf8(formatAtomItem(item))},
    };
}

int runAtoms(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("REC"), QStringLiteral("Record index, or 0x-gid."));
    const QCommandLineOption atomsOption(
        QStringLiteral("atoms"), QStringLiteral("Atom-name file to use instead of the one found at start-up."),
        QStringLiteral("TSV"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object with the decoded items."));
    parser.addOption(atomsOption);
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 2, code)) return code;

    const QStringList positional = parser.positionalArguments();
    const std::optional<Database> db = loadValid(positional.at(0));
    if (!db) return kExitFailed;
    const std::optional<std::size_t> index = resolveRecord(*db, positional.at(1));
    if (!index) return kExitFailed;

    AtomTable table;
    if (parser.isSet(atomsOption)) {
        // A file named on the command line must be there; a mistyped path should not pass as "unresolved".
        const QString tsv = parser.value(atomsOption);
        const QString reason = unreadableReason(nativePath(tsv));
        if (!reason.isEmpty())
            return fail(QStringLiteral("cannot read atom-name file %1: %2").arg(shown(tsv), reason));
        table.loadFile(nativePath(tsv));  // an empty file leaves the names unresolved, as in the window
    } else {
        // Like the window: a found file that does not load leaves the names unresolved (see the note).
        loadAtomTableFile(table);
    }

    const Record& record = db->records[*index];
    const bool atomRecord = record.typeLetter() == 'a';
    Bytes scratch;
    const ByteView payload = decodedView(record, scratch);
    if (parser.isSet(json)) {
        QJsonArray items;
        bool truncated = false;
        if (atomRecord) {
            const AtomDecodeResult decoded = decodeAtomStream(payload.data(), payload.size(), table);
            for (const AtomItem& item : decoded.items) items.append(itemJson(item, table));
            truncated = decoded.truncated;
        }
        printJson(QJsonObject{{QStringLiteral("index"), static_cast<qint64>(*index)},
                              {QStringLiteral("gid"), static_cast<qint64>(record.gid)},
                              {QStringLiteral("gidHex"), QString::fromStdString(gidText(record.gid))},
                              {QStringLiteral("typeLetter"), typeLetterText(record.typeLetter())},
                              {QStringLiteral("atomRecord"), atomRecord},
                              {QStringLiteral("namesLoaded"), table.isLoaded()},
                              {QStringLiteral("items"), items},
                              {QStringLiteral("truncated"), truncated}});
        return kExitOk;
    }
    if (!atomRecord) {
        printText(QStringLiteral("(not an atom record)"));
        return kExitOk;
    }
    const AtomListing listing(payload, table);
    // Written a batch of lines at a time, so a huge stream never needs its whole listing in memory.
    // Through QString, as the pane reads it: bytes that are not UTF-8 show as replacement
    // characters. Batches end at line feeds, which no UTF-8 sequence contains. A listing with no
    // items and no note prints nothing.
    constexpr std::size_t kBatchLines = 16384;
    std::string batch;
    for (std::size_t from = 0; from < listing.lineCount() && outputOpen(); from += kBatchLines) {
        batch.clear();
        listing.appendLines(batch, from, from + kBatchLines);
        printText(utf8(batch));
    }
    return kExitOk;
}

const Registration reg{{"atoms", kSynopsis, "The atom listing of an atom record, as the Atoms pane shows it.", 60,
                        &runAtoms}};

}  // namespace
}  // namespace tallow::cli
