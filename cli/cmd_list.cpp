// list FILE [--filter TEXT] [--type L]: the records the table shows under a filter, one
// tab-separated line each, in file order.
#include "cli/common.h"

#include "app/headless/filenames.h"
#include "app/headless/notes.h"
#include "app/headless/recordfilter.h"
#include "app/headless/textformats.h"
#include "core/vocabulary.h"


namespace tallow::cli {
namespace {

// Lists the records that filterRecords selects, as a tab-separated table, one JSON document or one
// JSON object per line. runList loads the database and its notes, gets the matching positions and
// writes a row for each while the output stays open. recordJson builds the object for both JSON
// forms, with appendField for its numbers; runList adds just the commas, indentation and wrapper
// that set the document apart from the line form.
constexpr const char* kSynopsis = "list FILE [--filter TEXT] [--type L] [--json | --jsonl]";

// Writes the name as it stands, without escaping, so it has to be plain text that is valid inside
// JSON quotes. The comma always follows the number, which means that another member must come
// after this one.
void appendField(QByteArray& out, const char* name, qint64 value) {
    out += '"';
    out += name;
    out += "\":";
    out += QByteArray::number(value);
    out += ',';
}

// One record as a one-line JSON object, written by hand: the listing is the program's
// largest output, and building a document per record would cost several times more.
QByteArray recordJson(int index, const Record& r, const NotesMap& notes) {
    QByteArray out;
    // Space reserved up front spares a typical row repeated regrowth; a longer one, say with a
    // long note, still grows as needed.
    out.reserve(320);
    out += '{';
    appendField(out, "index", index);
    appendField(out, "gid", r.gid);
    out += "\"gidHex\":\"" + QByteArray::fromStdString(gidText(r.gid)) + "\",";
    // A null value means that the letter has no known type name. It is written as JSON null, while
    // typeLetter below still tells the reader which letter the record has.
    const QJsonValue type = knownTypeName(r.typeLetter());
    out += "\"type\":";
    if (type.isNull()) out += "null";
    else appendJsonString(out, type.toString());
    out += ",\"typeLetter\":";
    appendJsonString(out, typeLetterText(r.typeLetter()));
    out += ',';
    appendField(out, "flags", r.flags);
    out += "\"flagNames\":[";
    const std::string names = flagNames(r);
    // A lone "-" stands for no flags and leaves the array empty. Otherwise each bar becomes a
    // quote, comma, quote: A|B turns into "A","B" once the outer quotes are added. The names
    // themselves are not escaped.
    if (names != "-") out += '"' + QByteArray::fromStdString(names).replace('|', "\",\"") + '"';
    out += "],";
    appendField(out, "length", r.length);
    appendField(out, "offset", r.offset);
    appendField(out, "filePos", static_cast<qint64>(r.filePos));
    appendField(out, "size", static_cast<qint64>(r.payload.size()));
    out += "\"note\":";
    // Notes are looked up by gid and not by position, so records sharing a gid show the same note.
    // This last member is written without a trailing comma, whether it is null or text.
    const auto note = notes.find(r.gid);
    if (note == notes.end()) out += "null";
    else appendJsonString(out, note->second);
    out += '}';
    return out;
}

int runList(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    const QCommandLineOption filterOption(QStringLiteral("filter"),
                                          QStringLiteral("Only records that match this text, as the Filter box."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption typeOption(QStringLiteral("type"),
                                        QStringLiteral("Only records of this type letter (a, p, t, b, l, ...)."),
                                        QStringLiteral("L"));
    parser.addOption(filterOption);
    parser.addOption(typeOption);
    const QCommandLineOption jsonOption(QStringLiteral("json"),
                                        QStringLiteral("One JSON object: the record objects, one a line."));
    const QCommandLineOption jsonlOption(QStringLiteral("jsonl"),
                                         QStringLiteral("One JSON object per line, written as the records are listed."));
    parser.addOption(jsonOption);
    parser.addOption(jsonlOption);
    int code = 0;
    const QString synopsis = QString::fromLatin1(kSynopsis);
    if (!parseArgs(parser, synopsis, args, 1, code)) return code;
    if (parser.isSet(jsonOption) && parser.isSet(jsonlOption))
        return usageError(QStringLiteral("--json and --jsonl exclude each other"), synopsis);

    std::uint8_t typeLetter = 0;
    // Like the test for --json with --jsonl, this comes before loading, so a usage error is
    // reported without reading the file.
    if (!typeLetterOption(parser, typeOption, synopsis, typeLetter)) return kExitUsage;

    const QString path = parser.positionalArguments().at(0);
    const auto db = loadValid(path);
    if (!db) return kExitFailed;
    const NotesMap notes = readNotesBeside(path);

    // Holds positions in db->records. They also serve as the index column, so a filtered listing
    // keeps the numbers the records have in the full file.
    const std::vector<int> rows = filterRecords(*db, &notes, parser.value(filterOption), typeLetter);
    // Every form is written row by row: the output never has to fit in memory at once.
    if (parser.isSet(jsonOption) || parser.isSet(jsonlOption)) {
        const bool array = parser.isSet(jsonOption);
        if (array) {
            // With no rows the bracket is left open on the same line, and the closing text below
            // completes it as "records": []. With rows a line break follows, so that each object
            // gets its own line.
            writeOut(QByteArrayLiteral("{\n    \"formatVersion\": ") + QByteArray::number(kJsonFormatVersion) +
                     (rows.empty() ? ",\n    \"records\": [" : ",\n    \"records\": [\n"));
        }
        // outputOpen() is asked before every row, so a long listing ends early once nothing more
        // can be written.
        for (std::size_t n = 0; n < rows.size() && outputOpen(); ++n) {
            const int i = rows[n];
            QByteArray line = recordJson(i, db->records[static_cast<std::size_t>(i)], notes);
            // JSON allows no comma after the last element. With three rows, n = 0 and n = 1 get
            // one and n = 2 does not; the line form never gets any.
            if (array && n + 1 < rows.size()) line += ',';
            line += '\n';
            if (array) writeOut(std::string_view("        "));
            writeOut(line);
        }
        if (array) writeOut(std::string_view(rows.empty() ? "]\n}\n" : "    ]\n}\n"));
        return kExitOk;
    }

    // The names must stay in the order in which the row below joins its values.
    writeOut(std::string_view("index\tgid\ttype\tflags\tlength\toffset\tfilepos\tsize\tnote\n"));
    QByteArray line;
    for (const int i : rows) {
        if (!outputOpen()) break;
        const Record& r = db->records[static_cast<std::size_t>(i)];
        // Eight tabs separate nine columns. The last tab is written even without a note, so such a
        // row ends in an empty column and keeps the same width as the others.
        line = QByteArray::number(i) + '\t' + QByteArray::fromStdString(gidText(r.gid)) + '\t' +
               QByteArray::fromStdString(typeName(r)) + '\t' + QByteArray::fromStdString(flagsColumnText(r)) + '\t' +
               QByteArray::number(r.length) + '\t' + QByteArray::number(r.offset) + '\t' +
               QByteArray::number(r.filePos) + '\t' + QByteArray::number(static_cast<qulonglong>(r.payload.size())) +
               '\t';
        // A note as one column: line breaks, tabs and other control characters escaped.
        const auto note = notes.find(r.gid);
        if (note != notes.end()) line += escapeControls(note->second).toUtf8();
        line += '\n';
        writeOut(line);
    }
    return kExitOk;
}

const Registration reg{{"list", kSynopsis,
                        "The records that pass a filter: index, gid, type, flags, length, offset, position, size, note.",
                        30, &runList}};

}  // namespace
}  // namespace tallow::cli
