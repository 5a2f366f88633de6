// Comparing the open document with another database, and taking B's version of one record.
#include "app/window/mainwindow.h"

#include "app/headless/filenames.h"
#include "app/window/busywork.h"
#include "app/window/comparisonview.h"
#include "app/window/prompter.h"
#include "app/window/undocommands.h"
#include "core/reader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSplitter>
#include <QTimer>
#include <QUndoStack>

namespace tallow {

namespace {

QString compareTitle() { return QCoreApplication::translate("tallow::MainWindow", "Compare"); }

// One record of the document given B's state, by the merge's rules for a later input that wins:
// a record both hold is overwritten in place with every field and the payload of B's; a record
// only B holds is appended as it is (its length field as B has it); a record only the document
// holds is removed. Undo puts back what was there.
class TakeRecordCommand : public DocumentCommand {
public:
    TakeRecordCommand(MainWindow& window, const DiffEntry& entry, const Database& other)
        : DocumentCommand(window, stepText(window.database(), entry, other), true), kind_(entry.kind) {
        if (kind_ == DiffKind::Removed) {
            index_ = static_cast<int>(entry.aIndex);
        } else {
            record_ = other.records[entry.bIndex];
            index_ = kind_ == DiffKind::Added ? static_cast<int>(window.database().records.size())
                                              : static_cast<int>(entry.aIndex);
        }
    }

    void redo() override {
        std::vector<Record>& records = database().records;
        const auto at = static_cast<std::size_t>(index_);
        if (kind_ == DiffKind::Added) {
            records.push_back(record_);
        } else if (kind_ == DiffKind::Removed) {
            record_ = std::move(records[at]);
            records.erase(records.begin() + index_);
        } else {
            std::swap(records[at], record_);
        }
        showRecords({kind_ == DiffKind::Removed ? std::max(index_ - 1, 0) : index_});
    }

    void undo() override {
        std::vector<Record>& records = database().records;
        const auto at = static_cast<std::size_t>(index_);
        if (kind_ == DiffKind::Added)
            records.pop_back();
        else if (kind_ == DiffKind::Removed)
            records.insert(records.begin() + index_, std::move(record_));
        else
            std::swap(records[at], record_);
        showRecords({kind_ == DiffKind::Added ? std::max(index_ - 1, 0) : index_});
    }

private:
    static QString stepText(const Database& db, const DiffEntry& entry, const Database& other) {
        const std::uint32_t gid =
            entry.aIndex != kNoRecord ? db.records[entry.aIndex].gid : other.records[entry.bIndex].gid;
        const int index =
            entry.kind == DiffKind::Added ? static_cast<int>(db.records.size()) : static_cast<int>(entry.aIndex);
        //: Undo step: %1 names a record
        return QCoreApplication::translate("tallow::MainWindow", "Take B's version of %1").arg(recordName(index, gid));
    }

    DiffKind kind_;
    int index_ = 0;
    Record record_;  // B's record before redo; the document's (or the removed one) after it
};

}  // namespace

void MainWindow::onCompare() {
    if (!m_database.valid) {
        m_prompter->information(compareTitle(), tr("Open a database first."));
        return;
    }
    const QString path = m_prompter->openFileName(tr("Choose a database to compare with"), QString(),
                                                  tr("AOL databases (*.idx);;All files (*)"));
    if (path.isEmpty()) return;
    const QString name = shownFileName(QFileInfo(path).fileName());
    //: %1 is a file name
    auto other = std::make_shared<Database>(runBusy(this, tr("Reading %1\u2026").arg(name), [&path] {
        return loadDatabase(fileNameBytes(path).toStdString());
    }));
    if (!other->valid) {
        m_prompter->critical(compareTitle(),
                             fileProblemText(shownFileName(path), shownFileName(fileNameFromBytes(other->error))));
        return;
    }
    compareWith(std::move(other), name);
}

void MainWindow::compareWith(std::shared_ptr<const Database> other, const QString& name) {
    const Database& b = *other;
    //: %1 is a file name
    DatabaseDiff diff = runCancellableBusy(this, compareTitle(), tr("Comparing with %1\u2026").arg(name),
                                           [&](const BusyProgressFn& progress) {
                                               DiffOptions options;
                                               options.progress = progress;
                                               return diffDatabases(m_database, b, options);
                                           });
    if (diff.cancelled) {
        closeComparison();  // a view left as it was would show a comparison of other contents
        return;
    }
    if (!diff.error.empty()) {
        closeComparison();
        m_prompter->critical(compareTitle(), QString::fromStdString(diff.error));
        return;
    }
    if (m_comparison == nullptr) {
        m_comparison = new ComparisonView(m_atomTable, this);
        connect(m_comparison, &ComparisonView::closeRequested, this, &MainWindow::closeComparison);
        connect(m_comparison, &ComparisonView::takeRequested, this, &MainWindow::takeFromComparison);
        // Any change to the document (a step taken here, an edit, an undo) is compared again.
        connect(m_undoStack, &QUndoStack::indexChanged, this, &MainWindow::compareAgainLater, Qt::UniqueConnection);
        // In the inspector's place, which keeps its size; the inspector waits, hidden, until the
        // comparison closes.
        m_comparedInspector = m_splitter->replaceWidget(1, m_comparison);
        m_comparedInspector->setParent(this);
        m_comparedInspector->hide();
    }
    m_comparison->setComparison(&m_database, std::move(other), name, std::move(diff));
    m_comparison->show();
    //: %1 is a file name
    showStatus(tr("Compared with %1").arg(name), 5000);
}

void MainWindow::compareAgainLater() {
    if (m_comparison == nullptr) return;
    m_comparison->documentChanged();
    if (m_compareQueued) return;
    m_compareQueued = true;
    runQueuedComparison();
}

void MainWindow::runQueuedComparison() {
    QTimer::singleShot(0, this, [this] {
        if (m_comparison == nullptr) {
            m_compareQueued = false;
            return;
        }
        // Not inside other whole-database work (a save, a merge's reading): after it.
        if (busyWorkRunning()) {
            QTimer::singleShot(50, this, &MainWindow::runQueuedComparison);
            return;
        }
        m_compareQueued = false;
        compareWith(m_comparison->other(), m_comparison->otherName());
    });
}

void MainWindow::closeComparison() {
    if (m_comparison == nullptr) return;
    disconnect(m_undoStack, &QUndoStack::indexChanged, this, &MainWindow::compareAgainLater);
    m_splitter->replaceWidget(1, m_comparedInspector);
    m_comparedInspector->show();
    m_comparedInspector = nullptr;
    m_comparison->hide();
    m_comparison->deleteLater();
    m_comparison = nullptr;
}

void MainWindow::takeFromComparison(const DiffEntry& entry) {
    if (m_comparison == nullptr || entry.kind == DiffKind::Moved) return;
    m_undoStack->push(new TakeRecordCommand(*this, entry, *m_comparison->other()));
}

}  // namespace tallow
