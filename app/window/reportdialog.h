#pragma once
// A command's report: a short summary above the full report text in a fixed-width font,
// resizable, with a button that copies the report to the clipboard.

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace tallow {

class ReportDialog : public QDialog {
    Q_OBJECT

public:
    ReportDialog(const QString& title, const QString& summary, const QString& report, QWidget* parent = nullptr);

    QLabel* summaryLabel() const { return summary_; }
    QPlainTextEdit* reportView() const { return report_; }
    QPushButton* copyButton() const { return copy_; }

    // Copies the summary and the report, as plain text.
    void copyToClipboard() const;

private:
    QLabel* summary_;
    QPlainTextEdit* report_;
    QPushButton* copy_;
};

}  // namespace tallow
