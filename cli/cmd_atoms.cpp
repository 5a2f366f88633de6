// atoms FILE REC [--atoms TSV] [--json]: the Atoms pane text of one record.
#include "cli/common.h"

#include "app/headless/atomtablefile.h"
#include "atoms/atomscan.h"
#include "atoms/decoder.h"
#include "atoms/panetext.h"
#include "core/platformfs.h"
#include "core/vocabulary.h"

#include <QJsonDocument>

#include <cerrno>
#include <string>

namespace tallow::cli {
namespace {

constexpr const char* kSynopsis = "atoms FILE REC [--atoms TSV] [--json]";

// Why a named atom-name file cannot be read, or empty when it can. A file that opens but
// holds nothing is not an error: like the window, its names are then unresolved.
QString unreadableReason(const std::string& path) {
    PathKind kind = PathKind::Missing;
    if (const int error = probeReadable(path, kind)) return systemReason(error);
    if (kind == PathKind::Folder) return systemReason(EISDIR);
    return kind == PathKind::File ? QString() : QStringLiteral("not a regular file");
}

QString utf8(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Whether `text` holds only printable ASCII, tabs and line feeds: text that printText would
// pass through unchanged, so it can be written as it is.
bool plainText(std::string_view text) {
    // Branch-free over blocks of a fixed size, which the compiler turns into vector code.
    const auto bad = [](unsigned char c) -> unsigned char {
        return static_cast<unsigned char>((static_cast<unsigned char>(c - 0x20) >= 0x5F) & (c != '\n') & (c != '\t'));
    };
    constexpr std::size_t kBlock = 64;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t i = 0;
    for (; i + kBlock <= text.size(); i += kBlock) {
        unsigned char any = 0;
        for (std::size_t k = 0; k < kBlock; ++k) any |= bad(p[i + k]);
        if (any) return false;
    }
    for (; i < text.size(); ++i)
        if (bad(p[i])) return false;
    return true;
}

// printText of a batch of UTF-8 lines, without the round trip through QString when no byte
// needs decoding or escaping (the usual listing is plain ASCII).
void printLines(const std::string& batch) {
    if (batch.empty()) return;
    if (!plainText(batch)) {
        printText(utf8(batch));
        return;
    }
    writeOut(batch);
    if (batch.back() != '\n') writeOut(std::string_view("\n"));
}

// The JSON object of one step of the walk, compact. Its fields come from the listing line
// the pane shows for it, so the two cannot disagree: a comment's text is the line inside
// "/* " and " */", an atom's name the line between "atom$" and its data field.
QByteArray stepJson(const atomscan::Step& step, AtomLineWriter& lines, const AtomTable& table, std::string& line) {
    line.clear();
    lines.append(line, step);
    const QString lineText = utf8(line);
    QJsonObject object;
    if (step.isPrefix) {
        object = QJsonObject{{QStringLiteral("kind"), QStringLiteral("comment")},
                             {QStringLiteral("text"), utf8(line.substr(3, line.size() - 6))},
                             {QStringLiteral("line"), lineText}};
    } else {
        const std::uint8_t* data = step.isValue ? &step.value : step.data;
        const std::size_t dataLen = step.isValue ? 1 : step.dataLen;
        const std::size_t field = dataLen == 0 ? 0 : 2 * dataLen + 3;  // " <" hex ">"
        const std::string& protocolName = table.protocolName(step.protocol);
        object = QJsonObject{
            {QStringLiteral("kind"), QStringLiteral("atom")},
            {QStringLiteral("protocol"), step.protocol},
            {QStringLiteral("protocolName"), protocolName.empty() ? QJsonValue() : QJsonValue(utf8(protocolName))},
            {QStringLiteral("atom"), step.atom},
            {QStringLiteral("name"), utf8(line.substr(5, line.size() - 5 - field))},
            {QStringLiteral("data"), QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(data),
                                                                    static_cast<qsizetype>(dataLen))
                                                             .toHex())},
            {QStringLiteral("line"), lineText},
        };
    }
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The lines of an indented object between its braces, for a document written in pieces.
QByteArray objectBody(const QJsonObject& object) {
    QByteArray text = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return text.mid(2, text.size() - 5);  // without "{\n" and "\n}\n"
}

// The --json document, written as the walk goes: the fields before "items", the items one
// compact object a line in batches, then the fields after (keys in the same sorted order as
// an object printed whole). Stops producing once the output is gone.
void writeAtomsJson(std::size_t index, const Record& record, bool atomRecord, ByteView payload,
                    const AtomTable& table) {
    QByteArray text = "{\n" +
                      objectBody(QJsonObject{{QStringLiteral("atomRecord"), atomRecord},
                                             {QStringLiteral("formatVersion"), kJsonFormatVersion},
                                             {QStringLiteral("gid"), static_cast<qint64>(record.gid)},
                                             {QStringLiteral("gidHex"), QString::fromStdString(gidText(record.gid))},
                                             {QStringLiteral("index"), static_cast<qint64>(index)}}) +
                      ",\n    \"items\": [";
    bool truncated = false;
    if (atomRecord) {
        constexpr qsizetype kBatchBytes = 1 << 16;
        atomscan::Scanner scanner(payload.data(), payload.size());
        atomscan::Step step;
        AtomLineWriter lines(table);
        std::string line;
        bool first = true;
        while (outputOpen() && scanner.next(step)) {
            text += first ? "\n" : ",\n";
            first = false;
            text += stepJson(step, lines, table, line);
            if (text.size() >= kBatchBytes) {
                writeOut(text);
                text.clear();
            }
        }
        if (!outputOpen()) return;
        if (!first) text += "\n    ";
        truncated = scanner.truncated();
    }
    text += "],\n" +
            objectBody(QJsonObject{{QStringLiteral("namesLoaded"), table.isLoaded()},
                                   {QStringLiteral("truncated"), truncated},
                                   {QStringLiteral("type"), knownTypeName(record.typeLetter())},
                                   {QStringLiteral("typeLetter"), typeLetterText(record.typeLetter())}}) +
            "\n}\n";
    writeOut(text);
}

int runAtoms(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("REC"), QStringLiteral("Record index, or 0x-gid."));
    const QCommandLineOption atomsOption(
        QStringLiteral("atoms"), QStringLiteral("Atom-name file to use instead of the one found at start-up."),
        QStringLiteral("TSV"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object with the decoded items, one compact item a line."));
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
        writeAtomsJson(*index, record, atomRecord, payload, table);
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
        printLines(batch);
    }
    return kExitOk;
}

const Registration reg{{"atoms", kSynopsis, "The atom listing of an atom record, as the Atoms pane shows it.", 60,
                        &runAtoms}};

}  // namespace
}  // namespace tallow::cli
