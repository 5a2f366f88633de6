/*
 * Lists the problems a reader met in a file and reports the file position of the one the user
 * picks. setIssues fills the table model and the summary line; from then on the view's signals are
 * filtered so that only a key press or a click emits issueChosen, with the position looked up in
 * the model. The dialog knows nothing of records: recordAtOrAfter is the separate step that turns
 * such a position into a record index.
 */
#include "app/window/readerissuesdialog.h"

#include <QCoreApplication>
#include <QAbstractTableModel>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace tallow {

// Two columns, position and text; item views show display text as plain text.
class IssueListModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // The model keeps its own copy, so the caller's vector need not outlive the call. The reset
    // makes the view drop its current row and selection, which belonged to the old list.
    void setIssues(const std::vector<ParseIssue>& issues) {
        beginResetModel();
        issues_ = issues;
        endResetModel();
    }
    // `row` is not checked and must lie within the list; the dialog passes rows of indexes the
    // view has just reported.
    std::uint64_t positionAt(int row) const { return issues_[static_cast<std::size_t>(row)].filePos; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        // A table has no children, so a valid parent has no rows; the same goes for the columns.
        return parent.isValid() ? 0 : static_cast<int>(issues_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 2; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        const ParseIssue& issue = issues_[static_cast<std::size_t>(index.row())];
        // The cast to qulonglong picks one QVariant constructor, which a std::uint64_t that is an
        // unsigned long would leave ambiguous. As a number, the position also keeps its full 64
        // bits.
        if (role == Qt::DisplayRole)
            return index.column() == 0 ? QVariant(qulonglong(issue.filePos))
                                       : QVariant(QString::fromStdString(issue.text));
        if (role == Qt::TextAlignmentRole && index.column() == 0) return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        // The texts are looked up in the dialog's translation context, because this class has no
        // Q_OBJECT and so no context of its own.
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        return section == 0 ? QCoreApplication::translate("tallow::ReaderIssuesDialog", "Position")
                            : QCoreApplication::translate("tallow::ReaderIssuesDialog", "Issue");
    }

private:
    std::vector<ParseIssue> issues_;
};

// Tells whether a change of the current row came from the keyboard.
class IssueView : public QTableView {
public:
    using QTableView::QTableView;
    // True only while keyPressEvent runs. Slots can rely on it because the view's signals are
    // delivered directly, inside that call; a queued connection would always find it false.
    bool movedByKey = false;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // The base class moves the current row and emits its signals before it returns, so the
        // flag has to be set around the call.
        movedByKey = true;
        QTableView::keyPressEvent(event);
        movedByKey = false;
    }
};

ReaderIssuesDialog::ReaderIssuesDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Reader issues"));
    setSizeGripEnabled(true);

    summary_ = new QLabel(this);
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);

    model_ = new IssueListModel(this);
    view_ = new IssueView(this);
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab goes on to the Close button; the arrows move between the issues.
    view_->setTabKeyNavigation(false);
    view_->setAccessibleName(tr("Reader issues"));
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One fixed height for all rows, the font's height plus 6 pixels, so no row has to be measured
    // however long the list is.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    view_->horizontalHeader()->setStretchLastSection(true);
    // Room for ten digits, enough for any 32-bit position (4294967295 at most), plus 16 pixels of
    // margin.
    view_->setColumnWidth(0, view_->fontMetrics().horizontalAdvance(QStringLiteral("0000000000")) + 16);
    // Only the user's own choice moves the window's selection: the view makes a row current
    // by itself when it gets the focus. Clicking the highlighted issue again goes to it again.
    auto* view = static_cast<IssueView*>(view_);
    // The selection model exists only once setModel has run, and another setModel would replace it
    // and lose this connection.
    connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this, view](const QModelIndex& current) {
                if (view->movedByKey && current.isValid()) emit issueChosen(model_->positionAt(current.row()));
            });
    connect(view, &QAbstractItemView::clicked, this,
            [this](const QModelIndex& index) { emit issueChosen(model_->positionAt(index.row())); });
    // Covers Enter on the row that is already current, where currentRowChanged stays silent.
    // Activation by mouse is left out, as the clicked signal has already reported it.
    connect(view, &QAbstractItemView::activated, this, [this, view](const QModelIndex& index) {
        if (view->movedByKey) emit issueChosen(model_->positionAt(index.row()));
    });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(view_, 1);
    layout->addWidget(buttons);
    resize(640, 360);
}

// The count is filled in before the file name, so a name that itself holds "%1" or "%2" is shown
// as it is and not taken for a place marker.
void ReaderIssuesDialog::setIssues(const QString& fileName, const std::vector<ParseIssue>& issues) {
    model_->setIssues(issues);
    if (issues.empty())
        //: %1 is a file name
        summary_->setText(tr("The reader found no issues in %1.").arg(fileName));
    else
        //: %1 is a number of issues, %2 a file name
        summary_->setText(tr("The reader found %1 issue(s) in %2. Choose one to show the record at or "
                                         "after its position.")
                              .arg(issues.size())
                              .arg(fileName));
}

// Scans all records, as their positions need not be in order. With positions 40, 10, 25, 25 and
// `filePos` 20, index 0 is taken first, 10 is skipped, 25 at index 2 is nearer, and the equal one
// at index 3 does not replace it, so the result is 2. For 41 no record qualifies and the result is
// -1, as it is for an empty database.
int recordAtOrAfter(const Database& db, std::uint64_t filePos) {
    int best = -1;
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        const std::uint64_t pos = db.records[i].filePos;
        if (pos < filePos) continue;
        if (best < 0 || pos < db.records[static_cast<std::size_t>(best)].filePos) best = static_cast<int>(i);
    }
    return best;
}

}  // namespace tallow
