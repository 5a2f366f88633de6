#pragma once
// The reader's issues of the open database: where in the file and what. Choosing one asks
// the window to show the record at or after that position.

#include "core/database.h"

#include <QDialog>

#include <cstdint>
#include <vector>

class QLabel;
class QTableView;

namespace tallow {

class IssueListModel;

class ReaderIssuesDialog : public QDialog {
    Q_OBJECT

public:
    explicit ReaderIssuesDialog(QWidget* parent = nullptr);

    // Shows the issues of the database read from `fileName` (a copy is kept).
    void setIssues(const QString& fileName, const std::vector<ParseIssue>& issues);

    QLabel* summaryLabel() const { return summary_; }
    QTableView* issueView() const { return view_; }

signals:
    // The user chose the issue at `filePos`.
    void issueChosen(quint64 filePos);

private:
    QLabel* summary_;
    QTableView* view_;
    IssueListModel* model_;
};

// The record shown for a position in the file: the first record, in file position order,
// that starts at or after `filePos`; -1 when none does.
int recordAtOrAfter(const Database& db, std::uint64_t filePos);

}  // namespace tallow
