/*
 * Builds a dialog around a summary label and a read-only report view, then sizes it from the
 * report's font and the screen. The copy action reads its text back from those two widgets, so
 * what it puts on the clipboard is what they hold at that moment.
 */
#include "app/window/reportdialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace tallow {

ReportDialog::ReportDialog(const QString& title, const QString& summary, const QString& report, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setSizeGripEnabled(true);

    summary_ = new QLabel(summary, this);
    // Summaries name files, which may look like markup.
    summary_->setTextFormat(Qt::PlainText);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    summary_->setWordWrap(true);

    report_ = new QPlainTextEdit(this);
    report_->setReadOnly(true);
    report_->setLineWrapMode(QPlainTextEdit::NoWrap);
    report_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    report_->setPlainText(report);
    // With an empty report the view is hidden and the summary stands alone; the widget still
    // exists, so copying can ask it for its text.
    report_->setVisible(!report.isEmpty());

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    copy_ = buttons->addButton(tr("&Copy"), QDialogButtonBox::ActionRole);
    connect(copy_, &QPushButton::clicked, this, &ReportDialog::copyToClipboard);
    // The Close button has the reject role, so a click on it arrives as rejected and not as
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    buttons->button(QDialogButtonBox::Close)->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summary_);
    layout->addWidget(report_, 1);
    layout->addWidget(buttons);

    // Wide enough for report lines of about 100 characters, within the screen.
    const QFontMetrics metrics(report_->font());
    QSize size(metrics.horizontalAdvance(QString(100, QLatin1Char('M'))) + 60, metrics.lineSpacing() * 30 + 120);
    if (const QScreen* screen = parent != nullptr ? parent->screen() : QApplication::primaryScreen()) {
        const QSize room = screen->availableSize() * 9 / 10;
        size = size.boundedTo(room);
    }
    // The lower limits come after the screen bound and therefore win: with 500 pixels of available
    // width, nine tenths give 450, yet the dialog is made 480 wide.
    resize(std::max(size.width(), 480), std::max(size.height(), 240));
}

void ReportDialog::copyToClipboard() const {
    QString text = summary_->text();
    // A blank line parts the summary from the report; without a report the summary is copied with
    // nothing after it.
    if (!report_->toPlainText().isEmpty()) text += QStringLiteral("\n\n") + report_->toPlainText();
    QApplication::clipboard()->setText(text);
}

}  // namespace tallow
