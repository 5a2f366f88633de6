#pragma once
// Helpers for the editing, export, merge and harvest tests: compact dialog scripts, file
// contents and snapshots of what a command must leave alone.

#include "app/window/mainwindow.h"
#include "support_fakeprompter.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace tallow::testing::editing {

// The texts of the commands the editing tests pick from the menus.
inline const QString kAdd = QStringLiteral("&Add record...");
inline const QString kDelete = QStringLiteral("&Delete record");
inline const QString kFlags = QStringLiteral("Edit &flags...");
inline const QString kNote = QStringLiteral("Record &note...");
inline const QString kReplace = QStringLiteral("Replace da&ta...");
inline const QString kExportData = QStringLiteral("&Export data...");
inline const QString kExportRange = QStringLiteral("Export re&cords to .idx...");
inline const QString kCopy = QStringLiteral("&Copy rows");
inline const QString kMerge = QStringLiteral("&Merge files into current...");
inline const QString kHarvest = QStringLiteral("&Harvest newer DB into current...");
inline const QString kSaveAs40 = QStringLiteral("Save As AOL &4.0 (down-convert)...");
inline const QString kRevert = QStringLiteral("Re&vert to Saved...");
inline const QString kDbFilter = QStringLiteral("AOL databases (*.idx);;All files (*)");

// Scripts answers from short steps, so that tables of cases can hold whole dialog runs:
//   "text=0x2a"        accept an input dialog with this text (also item, multiLineText)
//   "text!"            cancel an input dialog (also item, multiLineText, integer)
//   "integer=5"        accept an integer dialog with 5
//   "openFileName=p"   choose path p (empty: cancel; also saveFileName)
//   "openFileNames=a|b" choose several paths (empty: cancel)
//   "question=Yes"     answer a question with Yes or No
//   "warning", "critical", "information", "summary": acknowledge the box with OK
void script(FakePrompter& prompter, const QStringList& steps);

// Scripts `steps` and triggers the window's action with that menu text.
void runCommand(MainWindow& window, FakePrompter& prompter, const QString& action, const QStringList& steps);
// Marks the document modified through a real edit that changes nothing else: record 0's
// flags word set to the value it already has.
void touchDocument(MainWindow& window, FakePrompter& prompter);

// Whole content of a file; empty when it cannot be read.
QByteArray fileContent(const QString& path);
// The timestamped backups made beside `path`, by file name.
QStringList backupsBeside(const QString& path);
// Stored (still coded) payload bytes of record `index` of the open database.
QByteArray storedPayload(const MainWindow& window, int index);
QList<std::uint32_t> gidsOf(const Database& db);

// What a command that must not touch the document compares before and after.
struct DocumentState {
    QString title;
    bool modified = false;
    QString filePath;
    std::array<std::uint32_t, 4> header{};
    QList<std::uint32_t> gids;
    QList<std::uint16_t> flags;
    QList<QByteArray> payloads;
    bool operator==(const DocumentState&) const = default;
};
DocumentState stateOf(const MainWindow& window);

}  // namespace tallow::testing::editing
