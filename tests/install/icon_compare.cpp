// icon-compare A.png B.png: prints the mean difference of the two pictures per channel and
// pixel (0 to 255, alpha included, colours premultiplied) and exits 0 when it is below 4,
// 1 when above, 2 when a picture cannot be read or the sizes differ.
#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: icon-compare A.png B.png\n", stderr);
        return 2;
    }
    const QImage a = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage b = QImage(QString::fromLocal8Bit(argv[2])).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        std::fputs("icon-compare: unreadable pictures or different sizes\n", stderr);
        return 2;
    }
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            sum += std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                   std::abs(qBlue(pa[x]) - qBlue(pb[x])) + std::abs(qAlpha(pa[x]) - qAlpha(pb[x]));
        }
    }
    const double mean = sum / (4.0 * a.width() * a.height());
    std::printf("%.3f\n", mean);
    return mean < 4.0 ? 0 : 1;
}
