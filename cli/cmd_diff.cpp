// diff A B: what differs between two databases, record by record. Exit status as diff(1)
// and cmp(1) have it: 0 the same, 1 they differ, 2 trouble.
#include "cli/common.h"

#include "app/headless/recordfilter.h"
#include "core/reader.h"
#include "core/vocabulary.h"
#include "transform/diff.h"

#include <QJsonDocument>

namespace tallow::cli {
namespace {

// Loads two databases, compares them with diffDatabases and writes the result as text or as one
// JSON document. An optional filter is turned into a list of chosen records for each side before
// the comparison. The entries that come back hold indexes into the two databases, so both must
// stay alive and keep their A, B order until printing ends. The exit status is settled before
// anything is printed, so output that closes early does not change it.
constexpr const char* kSynopsis = "diff A B [--json] [--brief] [--order] [--filter TEXT] [--type L]";
constexpr int kExitDiffer = 1;
// Failures after argument parsing return this explicitly, because 1 already means that the
// databases differ.
constexpr int kExitTrouble = 2;
// Inside this unnamed namespace the name hides one declared further out, so this document is
// versioned on its own.
constexpr int kJsonFormatVersion = 2;

QByteArray compact(const QJsonObject& object) { return QJsonDocument(object).toJson(QJsonDocument::Compact); }

// {path, pathBytes when the name is not UTF-8, recordCount, issueCount}
QJsonObject sideJson(const QString& path, const Database& db, std::uint64_t records) {
    // The record count comes from the comparison's result, whereas issueCount is the size of the
    // database's whole issue list, whatever filter is set.
    QJsonObject side{{QStringLiteral("path"), shown(path)},
                     {QStringLiteral("recordCount"), static_cast<qint64>(records)},
                     {QStringLiteral("issueCount"), static_cast<qint64>(db.issues.size())}};
    // JSON strings hold Unicode text, so a name that is not UTF-8 also goes out as Base64, from
    // which its exact bytes can be recovered.
    if (hasKeptBytes(path))
        side.insert(QStringLiteral("pathBytes"), QString::fromLatin1(fileNameBytes(path).toBase64()));
    return side;
}

void describeRecord(QJsonObject& object, const Record& r) {
    object.insert(QStringLiteral("gid"), static_cast<qint64>(r.gid));
    object.insert(QStringLiteral("gidHex"), QString::fromStdString(gidText(r.gid)));
    object.insert(QStringLiteral("type"), knownTypeName(r.typeLetter()));
    object.insert(QStringLiteral("typeLetter"), typeLetterText(r.typeLetter()));
}

// Only a pair has both indexes read: a removed entry uses aIndex alone and an added one bIndex
// alone.
QJsonObject entryJson(const DiffEntry& e, const Database& a, const Database& b) {
    QJsonObject object;
    if (e.kind == DiffKind::Removed || e.kind == DiffKind::Added) {
        const Record& r = e.kind == DiffKind::Removed ? a.records[e.aIndex] : b.records[e.bIndex];
        describeRecord(object, r);
        object.insert(QStringLiteral("index"), static_cast<qint64>(e.kind == DiffKind::Removed ? e.aIndex : e.bIndex));
        object.insert(QStringLiteral("flags"), r.flags);
        object.insert(QStringLiteral("length"), static_cast<qint64>(r.payload.size()));
        return object;
    }
    const Record& x = a.records[e.aIndex];
    const Record& y = b.records[e.bIndex];
    // A pair takes its gid and type fields from B's record; the values that can differ between the
    // sides follow under a and b names.
    describeRecord(object, y);
    object.insert(QStringLiteral("aIndex"), static_cast<qint64>(e.aIndex));
    object.insert(QStringLiteral("bIndex"), static_cast<qint64>(e.bIndex));
    // A moved pair needs only its two positions, so it carries no "what" list, flags, lengths or
    // offsets.
    if (e.kind == DiffKind::Moved) return object;
    QJsonArray what;
    // The comma-separated text becomes an array: "x,y" gives ["x","y"].
    for (const QString& part : QString::fromStdString(diffWhatText(e.what)).split(u',')) what.append(part);
    object.insert(QStringLiteral("what"), what);
    object.insert(QStringLiteral("aFlags"), x.flags);
    object.insert(QStringLiteral("bFlags"), y.flags);
    object.insert(QStringLiteral("aLength"), static_cast<qint64>(x.payload.size()));
    object.insert(QStringLiteral("bLength"), static_cast<qint64>(y.payload.size()));
    object.insert(QStringLiteral("aOffset"), static_cast<qint64>(x.offset));
    object.insert(QStringLiteral("bOffset"), static_cast<qint64>(y.offset));
    return object;
}

// One document, the entry lists written as they are made: a comparison of two large files
// that share nothing lists every record, and a document tree of that would be several times
// the files.
void printDiffJson(const QString& pathA, const QString& pathB, const Database& a, const Database& b,
                   const DatabaseDiff& diff, bool order) {
    // The document is joined by hand so that the lists can follow piece by piece; the brace opened
    // here is closed by the last write of this function. Text that may need escaping, such as a
    // path, goes through QJsonDocument first.
    QByteArray head = "{\"formatVersion\":" + QByteArray::number(kJsonFormatVersion);
    head += ",\"a\":" + compact(sideJson(pathA, a, diff.aRecords));
    head += ",\"b\":" + compact(sideJson(pathB, b, diff.bRecords));
    QJsonArray header;
    for (const HeaderWordDifference& d : diff.header)
        header.append(QJsonObject{{QStringLiteral("word"), d.word},
                                  {QStringLiteral("a"), static_cast<qint64>(d.a)},
                                  {QStringLiteral("b"), static_cast<qint64>(d.b)},
                                  {QStringLiteral("aHex"), QString::asprintf("0x%08x", d.a)},
                                  {QStringLiteral("bHex"), QString::asprintf("0x%08x", d.b)}});
    head += ",\"header\":" + QJsonDocument(header).toJson(QJsonDocument::Compact);
    head += ",\"issuesDiffer\":" + QByteArray(diff.issuesDiffer ? "true" : "false");
    head += ",\"order\":" + QByteArray(order ? "true" : "false");
    // Uses the same identical() test as the exit status, so the two agree.
    head += ",\"differ\":" + QByteArray(diff.identical() ? "false" : "true");
    head += ",\"sameCount\":" + QByteArray::number(static_cast<qulonglong>(diff.same));
    head += ",\"changedCount\":" + QByteArray::number(static_cast<qulonglong>(diff.changed));
    head += ",\"removedCount\":" + QByteArray::number(static_cast<qulonglong>(diff.removed));
    head += ",\"addedCount\":" + QByteArray::number(static_cast<qulonglong>(diff.added));
    head += ",\"movedCount\":" + QByteArray::number(static_cast<qulonglong>(diff.moved));
    writeOut(head);
    // Fixes the order of the lists in the output. A kind without entries still gets its key, with
    // an empty array.
    const std::pair<const char*, DiffKind> lists[] = {{"changed", DiffKind::Changed},
                                                      {"removed", DiffKind::Removed},
                                                      {"added", DiffKind::Added},
                                                      {"moved", DiffKind::Moved}};
    for (const auto& [name, kind] : lists) {
        writeOut(",\n\"" + QByteArray(name) + "\":[");
        bool first = true;
        // Each list makes its own pass over the entries, which keeps their order within a kind and
        // needs no grouped copy.
        for (const DiffEntry& e : diff.entries) {
            if (e.kind != kind) continue;
            // Once the output is closed the rest of the document is dropped, closing brackets
            // included.
            if (!outputOpen()) return;
            // The separator goes before an entry, so two entries give "[", newline, first, comma,
            // newline, second, "]" with no trailing comma.
            writeOut((first ? "\n" : ",\n") + compact(entryJson(e, a, b)));
            first = false;
        }
        writeOut(QByteArray("]"));
    }
    writeOut(QByteArray("}\n"));
}

int runDiff(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("A"), QStringLiteral("The first database (the old one)."));
    parser.addPositionalArgument(QStringLiteral("B"), QStringLiteral("The second database (the new one)."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON document with every difference."));
    const QCommandLineOption brief(QStringLiteral("brief"), QStringLiteral("Only the summary line."));
    const QCommandLineOption order(QStringLiteral("order"),
                                   QStringLiteral("Also report records that only changed places (moved)."));
    const QCommandLineOption filterOption(QStringLiteral("filter"),
                                          QStringLiteral("Only records that match this text, as the Filter box "
                                                         "(a pair when either side matches)."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption typeOption(QStringLiteral("type"), QStringLiteral("Only records of this type letter."),
                                        QStringLiteral("L"));
    parser.addOptions({json, brief, order, filterOption, typeOption});
    const QString synopsis = QString::fromLatin1(kSynopsis);
    int code = 0;
    // Two positional arguments are asked for, which the at(0) and at(1) calls below rely on.
    if (!parseArgs(parser, synopsis, args, 2, code)) return code;
    // Zero stands for no type letter given, and is tested as such below.
    std::uint8_t typeLetter = 0;
    if (!typeLetterOption(parser, typeOption, synopsis, typeLetter)) return kExitUsage;
    // Checked before loading, so a contradictory command line costs no file reading.
    if (parser.isSet(json) && parser.isSet(brief))
        return usageError(QStringLiteral("--json and --brief do not go together"), synopsis);

    const QString pathA = parser.positionalArguments().at(0);
    const QString pathB = parser.positionalArguments().at(1);
    const std::optional<Database> a = loadValid(pathA);
    if (!a) return kExitTrouble;
    const std::optional<Database> b = loadValid(pathB);
    if (!b) return kExitTrouble;

    DiffOptions options;
    options.reportMoved = parser.isSet(order);
    // These must outlive the block below, because options keeps pointers to them until
    // diffDatabases has run.
    std::vector<int> onlyA, onlyB;
    // Without either option the two pointers keep their defaults. A type letter alone also comes
    // through here, with an empty filter text.
    if (parser.isSet(filterOption) || typeLetter != 0) {
        const QString filter = parser.value(filterOption);
        // Each side is matched with the notes beside its own file, so the same record can match in
        // one database and not in the other.
        const NotesMap notesA = readNotesBeside(pathA);
        const NotesMap notesB = readNotesBeside(pathB);
        onlyA = filterRecords(*a, &notesA, filter, typeLetter);
        onlyB = filterRecords(*b, &notesB, filter, typeLetter);
        options.onlyA = &onlyA;
        options.onlyB = &onlyB;
    }
    const DatabaseDiff diff = diffDatabases(*a, *b, options);
    // Tested before identical() is consulted, so a comparison that failed is reported as trouble
    // and not as a result.
    if (!diff.error.empty()) return fail(QString::fromStdString(diff.error), kExitTrouble);
    const int status = diff.identical() ? kExitOk : kExitDiffer;

    if (parser.isSet(json)) {
        printDiffJson(pathA, pathB, *a, *b, diff, options.reportMoved);
        return status;
    }
    if (!parser.isSet(brief)) {
        std::string text;
        for (const std::string& line : formatDiffHeader(diff, *a, *b)) text += line + '\n';
        for (const DiffEntry& e : diff.entries) {
            text += formatDiffEntry(e, *a, *b);
            text += '\n';
            // Flushing at 65536 bytes keeps memory bounded however many entries there are; the
            // buffer can pass that mark by the last entry added.
            if (text.size() >= (1u << 16)) {
                writeOut(text);
                text.clear();
                if (!outputOpen()) return status;
            }
        }
        // Writes what is left under the flush mark, which is everything when the listing is short.
        writeOut(text);
    }
    writeOut(formatDiffSummary(diff, options.reportMoved) + '\n');
    return status;
}

// Constructed during static initialisation, this object passes on the address of runDiff, which
// nothing else here calls.
const Registration reg{{"diff", kSynopsis,
                        "Compare two databases record by record; exit 0 when the same, 1 when they differ.", 65,
                        &runDiff}};

}  // namespace
}  // namespace tallow::cli
