// Draws the slideshow window's icons in the 16 colours of the classic palette, each at 32 x 32
// and 16 x 16 pixels: a floppy disk, an open yellow folder, a clock face, and the window's own
// icon, a hand holding a video camera. The PNG files beside this source are its output.
//
//   g++ -std=c++20 -fPIC draw_slideshow_icons.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw
//   QT_QPA_PLATFORM=offscreen ./draw resources/icons
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cstdio>
#include <functional>

namespace {

const QColor kBlack(0x00, 0x00, 0x00), kOlive(0x80, 0x80, 0x00), kNavy(0x00, 0x00, 0x80),
    kSilver(0xc0, 0xc0, 0xc0), kGrey(0x80, 0x80, 0x80), kRed(0xff, 0x00, 0x00),
    kYellow(0xff, 0xff, 0x00), kAqua(0x00, 0xff, 0xff), kWhite(0xff, 0xff, 0xff);

QVector<QRgb> palette16() {
    QVector<QRgb> table = {0x00000000};  // transparent
    for (QRgb rgb :
         {0x000000u, 0x800000u, 0x008000u, 0x808000u, 0x000080u, 0x800080u, 0x008080u, 0xc0c0c0u,
          0x808080u, 0xff0000u, 0x00ff00u, 0xffff00u, 0x0000ffu, 0xff00ffu, 0x00ffffu, 0xffffffu})
        table << (0xff000000u | rgb);
    return table;
}

void outlined(QPainter& p, const QColor& fill) {
    p.setPen(QPen(kBlack, 1));
    p.setBrush(fill);
}

// All drawings use a 32-unit grid; the 16-pixel versions are drawn at half scale, with fewer
// details.
void floppy(QPainter& p, bool) {
    outlined(p, kNavy);
    p.drawPolygon(QPolygon({{2, 2}, {27, 2}, {29, 4}, {29, 29}, {2, 29}}));
    outlined(p, kSilver);  // metal shutter with its slot
    p.drawRect(9, 2, 14, 10);
    p.fillRect(17, 4, 4, 6, kNavy);
    outlined(p, kWhite);  // label
    p.drawRect(6, 16, 19, 13);
    p.setPen(kGrey);
    for (int y : {20, 23, 26}) p.drawLine(8, y, 23, y);
}

void openFolder(QPainter& p, bool) {
    outlined(p, kOlive);  // back with its tab
    p.drawPolygon(QPolygon({{2, 6}, {11, 6}, {13, 9}, {26, 9}, {26, 27}, {2, 27}}));
    outlined(p, kWhite);  // a sheet inside
    p.drawRect(5, 11, 18, 8);
    outlined(p, kYellow);  // the front, tilted open
    p.drawPolygon(QPolygon({{7, 15}, {31, 15}, {26, 27}, {2, 27}}));
}

void clockFace(QPainter& p, bool small) {
    outlined(p, kGrey);
    p.drawEllipse(QPoint(16, 16), 14, 14);
    outlined(p, kWhite);
    p.drawEllipse(QPoint(16, 16), 11, 11);
    p.setPen(Qt::NoPen);
    p.setBrush(kNavy);
    for (int hour = 0; hour < 12; hour += small ? 3 : 1) {
        p.save();
        p.translate(16, 16);
        p.rotate(hour * 30);
        p.drawRect(hour % 3 == 0 ? QRect(-1, -10, 2, 3) : QRect(0, -10, 1, 2));
        p.restore();
    }
    p.setPen(QPen(kBlack, 2));
    p.drawLine(16, 16, 11, 12);  // hour hand towards ten
    p.drawLine(16, 16, 23, 11);  // minute hand towards two
    p.setPen(QPen(kRed, 1));
    p.drawLine(16, 16, 16, 25);
    p.fillRect(15, 15, 2, 2, kRed);
}

void handWithCamera(QPainter& p, bool small) {
    outlined(p, kNavy);  // sleeve
    p.drawRect(10, 26, 9, 5);
    outlined(p, kGrey);  // camera body
    p.drawRect(3, 7, 19, 11);
    outlined(p, kBlack);  // viewfinder on top
    p.drawRect(5, 3, 6, 4);
    outlined(p, kBlack);  // lens barrel
    p.drawRect(22, 8, 7, 9);
    outlined(p, kAqua);  // lens glass
    p.drawRect(28, 9, 2, 7);
    p.fillRect(6, 10, 2, 2, kRed);  // recording lamp
    p.setPen(kSilver);
    if (!small) {
        p.drawLine(10, 10, 19, 10);
        p.drawLine(10, 13, 19, 13);
    }
    // The hand: four curled fingers under the body, the thumb up its side, the palm below.
    outlined(p, kWhite);
    p.drawRoundedRect(8, 17, 12, 10, 3, 3);
    if (!small)
        for (int x : {9, 12, 15, 18}) p.drawRoundedRect(x - 1, 15, 3, 5, 1, 1);
    p.drawRoundedRect(5, 14, 4, 9, 2, 2);
    p.setPen(kSilver);
    if (!small) p.drawLine(11, 22, 17, 22);
}

bool save(const std::function<void(QPainter&, bool)>& draw, const QString& folder,
          const char* name) {
    for (int size : {32, 16}) {
        QImage image(size, size, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.scale(size / 32.0, size / 32.0);
            draw(painter, size < 32);
        }
        const QImage indexed = image.convertToFormat(QImage::Format_Indexed8, palette16(),
                                                     Qt::ThresholdDither | Qt::AvoidDither);
        const QString file = QStringLiteral("%1/%2-%3.png").arg(folder, name).arg(size);
        if (!indexed.save(file)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    const bool ok = save(floppy, folder, "floppy") && save(openFolder, folder, "folder-open") &&
                    save(clockFace, folder, "clock") && save(handWithCamera, folder, "hand-camera");
    return ok ? 0 : 1;
}
