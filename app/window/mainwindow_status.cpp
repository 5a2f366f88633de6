// The status line and the taskbar badge: a summary of the open database at a glance.
#include "app/window/mainwindow.h"

#include "app/headless/badge.h"
#include "app/headless/icons.h"
#include "app/headless/filenames.h"
#include "app/window/readerissuesdialog.h"
#include "app/window/recordtablemodel.h"
#include "transform/era.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

#ifdef Q_OS_WIN
#include <windows.h>
#include <shobjidl.h>
#endif

namespace tallow {

namespace {

#ifdef Q_OS_WIN
// One taskbar interface for the whole run, made on first use and never released.
ITaskbarList3* taskbarList() {
    static ITaskbarList3* list = nullptr;
    if (list == nullptr) {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ITaskbarList3* made = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                                       reinterpret_cast<void**>(&made))))
            list = made;
    }
    return list;
}

HICON iconFromImage(const QImage& source) {
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    if (image.width() <= 0 || image.height() <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = image.width();
    info.bmiHeader.biHeight = -image.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (colour == nullptr) return nullptr;
    for (int y = 0; y < image.height(); ++y)
        memcpy(static_cast<uchar*>(bits) + y * image.width() * 4, image.constScanLine(y), image.width() * 4);
    HBITMAP mask = CreateBitmap(image.width(), image.height(), 1, 1, nullptr);
    HICON icon = nullptr;
    if (mask != nullptr) {
        ICONINFO iconInfo{};
        iconInfo.fIcon = TRUE;
        iconInfo.hbmColor = colour;
        iconInfo.hbmMask = mask;
        icon = CreateIconIndirect(&iconInfo);
        DeleteObject(mask);
    }
    DeleteObject(colour);
    return icon;
}
#endif

// Shows `text` as a badge on the program's taskbar button, or removes it for an empty text.
void showTaskbarBadge(QWidget* window, const QString& text, qint64 count) {
#ifdef Q_OS_WIN
    Q_UNUSED(count);
    ITaskbarList3* list = taskbarList();
    if (list == nullptr) return;
    const HWND handle = reinterpret_cast<HWND>(window->winId());
    if (text.isEmpty()) {
        list->SetOverlayIcon(handle, nullptr, nullptr);
        return;
    }
    HICON icon = iconFromImage(badgeImage(text));
    if (icon == nullptr) return;
    list->SetOverlayIcon(handle, icon, nullptr);
    DestroyIcon(icon);
#else
    // Launchers show a number of their own; the text rules decide only whether it shows.
    Q_UNUSED(window);
    publishLauncherCount(text.isEmpty() ? 0 : count, !text.isEmpty());
#endif
}

}  // namespace

void MainWindow::updateStatusLine() {
    if (!m_database.valid) {
        m_statusLabel->setText(tr("Not an AOLDB-25 file."));
    } else {
        const EraVerdict era = classifyEra(m_database);
        m_eraLabel = QString::fromStdString(era.label);
        m_statusLabel->setText(statusLineText());
        m_statusLabel->setToolTip(QString::fromStdString(era.detail));
    }
    if (m_issuesDialog != nullptr)
        m_issuesDialog->setIssues(databaseName(), m_database.issues);
    updateTaskbarBadge();
}

QString MainWindow::statusLineText() const {
    // While a filter or a type hides records, the count says how many are listed.
    const QString total = QString::number(m_database.records.size());
    const bool filtered = !m_model->filterText().isEmpty() || m_model->typeFilter() != 0;
    const QString records = filtered ?
                                     //: Records listed: %1 shown of %2 in the database
                                     tr("%1 of %2").arg(QString::number(m_model->rowCount()), total) : total;
    //: Status line: %1 file name, %2 record count, %3 the database's format, %4 number of reader issues
    QString text = tr("%1  |  %2 records  |  %3  |  %4 issue(s)")
                       .arg(databaseName(), records, m_eraLabel, QString::number(m_database.issues.size()));
    // Commands act on every selected row: how many there are is said whenever it is more than one.
    const std::size_t selected = selectedRecordIndexes().size();
    //: Added to the status line: %1 is the number of selected records
    if (selected > 1) text += tr("  |  %1 selected").arg(selected);
    return text;
}

QString MainWindow::databaseName() const {
    return shownFileName(QFileInfo(fileNameFromBytes(m_database.path)).fileName());
}

void MainWindow::updateStatusCounts() {
    if (m_statusLabel != nullptr && m_database.valid) m_statusLabel->setText(statusLineText());
}

QString MainWindow::badgeText() const { return badgeTextFor(m_database); }

void MainWindow::updateTaskbarBadge() {
    showTaskbarBadge(this, badgeText(), static_cast<qint64>(m_database.records.size()));
}

}  // namespace tallow
