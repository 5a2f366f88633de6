// The badge on Windows: an overlay icon on the taskbar button, drawn by the program.
#include "app/window/taskbar.h"

#include "app/headless/icons.h"

#include <QImage>
#include <QWidget>

#include <cstring>

#include <windows.h>
#include <shobjidl.h>

namespace tallow {

namespace {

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

// An icon holding the image's pixels: a top-down 32-bit colour bitmap and a 1-bit mask.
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
    const std::size_t rowBytes = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(static_cast<uchar*>(bits) + y * rowBytes, image.constScanLine(y), rowBytes);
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

}  // namespace

void showTaskbarBadge(QWidget* window, const QString& text, qint64) {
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
}

}  // namespace tallow
