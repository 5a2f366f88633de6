#pragma once
// The comparison of the open document (A) with another database (B), shown beside the table:
// the counts, a list of the differences that can be narrowed to one kind, and the chosen
// difference's records side by side (Atoms, Text and Hex, what differs highlighted).

#include "atoms/atomtable.h"
#include "core/database.h"
#include "transform/diff.h"

#include <QWidget>

#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableView;

namespace tallow {

class ComparisonModel;

class ComparisonView : public QWidget {
    Q_OBJECT

public:
    enum Pane { AtomsPane = 0, TextPane = 1, HexPane = 2 };
    enum Side { SideA = 0, SideB = 1 };

    // `atoms` names the atoms of the Atoms panes; it must outlive the view.
    explicit ComparisonView(const AtomTable& atoms, QWidget* parent = nullptr);
    ~ComparisonView() override;

    // Shows `diff` of `a` (the open document, which must outlive the view or the next call)
    // with `b`, named `bName`. The chosen difference stays chosen by its place in the list.
    void setComparison(const Database* a, std::shared_ptr<const Database> b, const QString& bName, DatabaseDiff diff);
    const DatabaseDiff& diff() const { return diff_; }
    const std::shared_ptr<const Database>& other() const { return b_; }
    const QString& otherName() const { return bName_; }

    // The document changed: the list empties (its indexes may name other records now) until
    // the next setComparison(), which chooses the same row again.
    void documentChanged();

    // The difference chosen in the list, if any.
    std::optional<DiffEntry> currentEntry() const;
    // Chooses the `row`-th listed difference.
    void selectRow(int row);

    QTableView* list() const { return list_; }
    QComboBox* kindFilter() const { return kindFilter_; }
    QLabel* countsLabel() const { return counts_; }
    QPushButton* takeButton() const { return take_; }
    QPushButton* closeButton() const { return close_; }
    QTabWidget* panes() const { return panes_; }
    QPlainTextEdit* pane(Pane pane, Side side) const { return sides_[pane][side]; }
    // Character ranges highlighted in one pane, as (start, length), for tests.
    QList<QPair<int, int>> highlights(Pane pane, Side side) const;

signals:
    // "Take B's version" for this difference.
    void takeRequested(const tallow::DiffEntry& entry);
    void closeRequested();

private:
    void showCurrent();
    void showRecords(const Record* a, const Record* b);
    void updateCounts();

    const AtomTable& atoms_;
    const Database* a_ = nullptr;
    std::shared_ptr<const Database> b_;
    QString bName_;
    DatabaseDiff diff_;
    int pendingRow_ = -1;
    ComparisonModel* model_ = nullptr;
    QLabel* counts_ = nullptr;
    QComboBox* kindFilter_ = nullptr;
    QTableView* list_ = nullptr;
    QPushButton* take_ = nullptr;
    QPushButton* close_ = nullptr;
    QTabWidget* panes_ = nullptr;
    QLabel* sideNames_[2] = {nullptr, nullptr};
    QPlainTextEdit* sides_[3][2] = {};
};

// The colour a difference of this kind is drawn in, in the list and behind its sign.
QColor diffKindColour(DiffKind kind, const QPalette& palette);

}  // namespace tallow
