// The layout of the committed picture and icon files, field by field, and
// what the pictures must show to serve their places in the windows.

#include "artwork_files.h"
#include "binary_reader.h"
#include "ico_reader.h"

#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QSet>
#include <QTest>

namespace {

// The standard 16-colour palette, in index order.
const QList<QRgb> standardPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(128, 128, 128),
    qRgb(192, 192, 192), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// Indices into standardPalette for the colours the icon may use: DarkBlue, for one, is entry 4,
// qRgb(0, 0, 128).
enum Colour16 {
    Black = 0,
    DarkBlue = 4,
    DarkGrey = 7,
    LightGrey = 8,
    Blue = 12,
    White = 15
};

// A 24-bit pixel of an uncompressed bottom-up BMP, (0, 0) at the top left.
QRgb bmp24Pixel(const QByteArray& bmp, int x, int y)
{
    const qint32 height = i32At(bmp, 22);
    const qint32 width = i32At(bmp, 18);
    // Rows are padded to a multiple of four bytes: at width 23, (552 + 31) / 32 = 18 words, or 72
    // bytes.
    const qsizetype row = ((width * 24 + 31) / 32) * 4;
    // The bottom row is stored first, so y counts back from the end. In a picture 21 rows high
    // with data at byte 54, the top left pixel is at 54 + 20 * 72 = 1494.
    const qsizetype at = u32At(bmp, 10) + (height - 1 - y) * row + 3 * x;
    // Each pixel is stored as blue, green, red, hence the falling offsets.
    return qRgb(u8At(bmp, at + 2), u8At(bmp, at + 1), u8At(bmp, at));
}

// Integer brightness from 0 to 255: the weights add up to 1000, so white gives exactly 255, and
// pure red gives 76 after truncation.
int luminance(QRgb c)
{
    return (299 * qRed(c) + 587 * qGreen(c) + 114 * qBlue(c)) / 1000;
}

} // namespace

// Checks the artwork by two routes: the raw bytes in the source tree, read at fixed offsets or
// through parseIco, and the copies compiled into the program under :/pictures, loaded through Qt.
// Each _data slot supplies the rows for the slot of the same name, which runs once for each row.
class ArtworkFormatsTest : public QObject {
    Q_OBJECT

private slots:
    void bitmapHeaders_data();
    void bitmapHeaders();
    void bitmapsLoadFromProgramResources_data();
    void bitmapsLoadFromProgramResources();
    void disketteIsGreyOnWhiteGround();
    void welcomePaletteIsFullyUsed();
    void welcomeShowsSunlitSceneInBlackSky();

    void iconDirectoryListsLargeImageFirst();
    void iconImages_data();
    void iconImages();
    void iconLoadsFromProgramResources();
    void themeIconsAreTheIconImages_data();
    void themeIconsAreTheIconImages();
};

void ArtworkFormatsTest::bitmapHeaders_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitsPerPixel");
    QTest::addColumn<int>("paletteEntries");
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<int>("pixelsPerMetre");

    // The numbers in a row depend on each other. Diskette: 23 * 3 = 69 bytes padded to 72, and 54
    // + 72 * 21 = 1566. Welcome: 54 + 4 * 256 + 480 * 360 = 173878. A change of size or depth must
    // be carried through all of them.
    QTest::newRow("diskette") << QStringLiteral("diskette.bmp") << 23 << 21 << 24 << 0 << 72 << 1566 << 0;
    QTest::newRow("welcome") << QStringLiteral("welcome.bmp") << 480 << 360 << 8 << 256 << 480 << 173878 << 3780;
}

void ArtworkFormatsTest::bitmapHeaders()
{
    QFETCH(QString, name);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bitsPerPixel);
    QFETCH(int, paletteEntries);
    QFETCH(int, rowBytes);
    QFETCH(int, fileSize);
    QFETCH(int, pixelsPerMetre);

    const QByteArray bmp = readResourceFile(name);
    // File header, information header, then four bytes for each palette entry: 54 for the diskette
    // and 1078 for the welcome picture.
    const int dataOffset = 14 + 40 + 4 * paletteEntries;
    // Checked before any field is read, so that the offsets used below lie inside the file; a
    // missing file is empty and stops here.
    QCOMPARE(bmp.size(), fileSize);
    // Compares the table with itself, which catches a row edited only in part.
    QCOMPARE(dataOffset + rowBytes * height, fileSize);

    // File header.
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(u32At(bmp, 2), quint32(fileSize));
    QCOMPARE(u32At(bmp, 6), 0u); // reserved
    QCOMPARE(u32At(bmp, 10), quint32(dataOffset));

    // Information header: positive height, so the bottom row comes first.
    QCOMPARE(u32At(bmp, 14), 40u);
    QCOMPARE(i32At(bmp, 18), width);
    QCOMPARE(i32At(bmp, 22), height);
    QCOMPARE(u16At(bmp, 26), quint16(1));
    QCOMPARE(u16At(bmp, 28), quint16(bitsPerPixel));
    QCOMPARE(u32At(bmp, 30), 0u); // BI_RGB: uncompressed
    QCOMPARE(u32At(bmp, 34), quint32(rowBytes * height));
    QCOMPARE(i32At(bmp, 38), pixelsPerMetre);
    QCOMPARE(i32At(bmp, 42), pixelsPerMetre);
    // Colours used: 0 means as many as the depth allows, which must be
    // the palette that is there.
    const quint32 coloursUsed = u32At(bmp, 46);
    // At 8 bits a zero stands for 1 << 8 = 256 entries; at 24 bits it stands for no palette at
    // all.
    QCOMPARE(coloursUsed == 0 ? (bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0) : int(coloursUsed), paletteEntries);
    QCOMPARE(u32At(bmp, 50), 0u);

    // The padding at the end of each row is zero.
    const int pixelBytes = width * bitsPerPixel / 8;
    // A diskette row has 23 * 24 / 8 = 69 picture bytes, so bytes 69 to 71 are tested. A welcome
    // row fills its 480 bytes and the inner loop does not run.
    for (int row = 0; row < height; ++row)
        for (int i = pixelBytes; i < rowBytes; ++i)
            QVERIFY2(u8At(bmp, dataOffset + row * rowBytes + i) == 0, qPrintable(QString::number(row)));
}

void ArtworkFormatsTest::bitmapsLoadFromProgramResources_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("colourCount");
    QTest::newRow("diskette") << QStringLiteral(":/pictures/diskette.bmp") << QSize(23, 21) << 0;
    QTest::newRow("welcome") << QStringLiteral(":/pictures/welcome.bmp") << QSize(480, 360) << 256;
}

void ArtworkFormatsTest::bitmapsLoadFromProgramResources()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(int, colourCount);
    const QImage image(path);
    QVERIFY2(!image.isNull(), qPrintable(path));
    QCOMPARE(image.size(), size);
    QCOMPARE(image.colorCount(), colourCount);
    // Qt keeps an 8-bit BMP as palette indices with its colour table, while a 24-bit one becomes
    // RGB32 with no table, so the colour count also decides the format.
    QCOMPARE(image.format(), colourCount > 0 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
}

void ArtworkFormatsTest::disketteIsGreyOnWhiteGround()
{
    const QByteArray bmp = readResourceFile(QStringLiteral("diskette.bmp"));
    // bmp24Pixel does no bounds check of its own; the exact size makes the fixed 23 by 21 loops
    // below valid.
    QCOMPARE(bmp.size(), 1566);
    const QRgb white = qRgb(255, 255, 255);
    for (const QPoint& corner : {QPoint(0, 0), QPoint(22, 0), QPoint(0, 20), QPoint(22, 20)})
        QCOMPARE(bmp24Pixel(bmp, corner.x(), corner.y()), white);

    // Every pixel falls into exactly one of these, so they add up to 23 * 21 = 483. With integer
    // division the limits for white come to 193 and 299.
    int whites = 0, dark = 0, grey = 0;
    for (int y = 0; y < 21; ++y) {
        for (int x = 0; x < 23; ++x) {
            const QRgb c = bmp24Pixel(bmp, x, y);
            // Grey and white only: no pixel with a visible hue.
            const int spread = qMax(qMax(qRed(c), qGreen(c)), qBlue(c)) - qMin(qMin(qRed(c), qGreen(c)), qBlue(c));
            // The spread between the strongest and weakest channel measures hue: (120, 128, 136)
            // has 16 and still passes, (120, 128, 137) does not.
            QVERIFY2(spread <= 16, qPrintable(QStringLiteral("coloured pixel at %1,%2").arg(x).arg(y)));
            if (c == white)
                ++whites;
            else if (luminance(c) < 64)
                ++dark;
            else
                ++grey;
        }
    }
    // About half white; an outline and a grey case to make up the rest.
    QVERIFY2(whites >= 483 * 40 / 100 && whites <= 483 * 62 / 100, qPrintable(QString::number(whites)));
    QVERIFY2(dark >= 40, qPrintable(QString::number(dark)));
    QVERIFY2(grey >= 60, qPrintable(QString::number(grey)));
}

void ArtworkFormatsTest::welcomePaletteIsFullyUsed()
{
    const QByteArray bmp = readResourceFile(QStringLiteral("welcome.bmp"));
    QCOMPARE(bmp.size(), 173878);
    QSet<QRgb> colours;
    for (int i = 0; i < 256; ++i) {
        // The palette follows the 54 bytes of headers; entry 255 starts at 1074 and ends at 1078,
        // where the pixels begin.
        const qsizetype at = 54 + 4 * i;
        QCOMPARE(u8At(bmp, at + 3), quint8(0)); // RGBQUAD's reserved byte
        colours.insert(qRgb(u8At(bmp, at + 2), u8At(bmp, at + 1), u8At(bmp, at)));
    }
    // A set drops duplicates, so 256 members mean 256 different colours.
    QCOMPARE(colours.size(), 256); // no entry repeats another

    QList<int> uses(256, 0);
    // Rows of 480 bytes need no padding, so every byte from 1078 to the end is a pixel's palette
    // index and none is counted by mistake.
    for (qsizetype i = 1078; i < bmp.size(); ++i)
        ++uses[u8At(bmp, i)];
    for (int i = 0; i < 256; ++i)
        QVERIFY2(uses[i] > 0, qPrintable(QStringLiteral("palette entry %1 is unused").arg(i)));
}

void ArtworkFormatsTest::welcomeShowsSunlitSceneInBlackSky()
{
    // Converting a null image gives a null image, so the check after this still catches a picture
    // that failed to load.
    const QImage image = QImage(QStringLiteral(":/pictures/welcome.bmp")).convertToFormat(QImage::Format_RGB32);
    QVERIFY(!image.isNull());
    // QRect's bottom() and right() are the last row and column inside it, so the loops use <= and
    // visit exactly width * height pixels, the number the sum is divided by.
    auto meanLuminance = [&](const QRect& r) {
        qint64 sum = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                sum += luminance(image.pixel(x, y));
        return int(sum / (qint64(r.width()) * r.height()));
    };
    // Counts only pure black; a sky pixel of (1, 1, 1) does not help. The share asked for below is
    // more than 480 * 360 / 5 = 34560 pixels.
    int black = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            black += image.pixel(x, y) == qRgb(0, 0, 0) ? 1 : 0;

    // The sun's glare at the upper left, dark sky at the upper right, the
    // lit Earth along the bottom, and a good share of truly black sky.
    QVERIFY2(meanLuminance({0, 0, 24, 24}) > 170, "no sunlight at the upper left");
    // The rectangles are x, y, width, height: this one covers columns 440 to 479, up to the right
    // edge of the 480-pixel picture.
    QVERIFY2(meanLuminance({440, 0, 40, 40}) < 40, "the sky at the upper right is not dark");
    QVERIFY2(meanLuminance({0, 330, 200, 30}) > 50, "no lit Earth at the bottom");
    QVERIFY2(black > image.width() * image.height() / 5, qPrintable(QString::number(black)));
}

void ArtworkFormatsTest::iconDirectoryListsLargeImageFirst()
{
    const QByteArray bytes = readResourceFile(QStringLiteral("orvwin.ico"));
    const IcoFile ico = parseIco(bytes);
    QCOMPARE(ico.reserved, 0);
    QCOMPARE(ico.type, 1);
    // Must hold before images[0] and images[1] are used.
    QCOMPARE(ico.images.size(), 2);
    QCOMPARE(ico.images[0].width, 32);
    QCOMPARE(ico.images[1].width, 16);
    // The images follow the directory, one after the other, and end the file.
    QCOMPARE(ico.images[0].offset, 6u + 2 * 16);
    // With the sizes that iconImages expects, the first image starts at 38, the second at 38 + 744
    // = 782, and the file ends at 782 + 296 = 1078.
    QCOMPARE(ico.images[1].offset, ico.images[0].offset + ico.images[0].bytesInRes);
    QCOMPARE(qsizetype(ico.images[1].offset + ico.images[1].bytesInRes), bytes.size());
}

void ArtworkFormatsTest::iconImages_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<int>("maskRowBytes");
    QTest::addColumn<int>("transparentPixels");
    // The byte count is header, palette, colour rows and mask rows: 40 + 64 + 512 + 128 = 744 here
    // and 40 + 64 + 128 + 64 = 296 for the small image. Its 16 mask bits need two bytes, but rows
    // are padded to four.
    QTest::newRow("32x32") << 0 << 32 << 744 << 4 << 395;
    QTest::newRow("16x16") << 1 << 16 << 296 << 4 << 91;
}

void ArtworkFormatsTest::iconImages()
{
    QFETCH(int, index);
    QFETCH(int, size);
    QFETCH(int, bytes);
    QFETCH(int, maskRowBytes);
    QFETCH(int, transparentPixels);

    const IcoFile ico = parseIco(readResourceFile(QStringLiteral("orvwin.ico")));
    QCOMPARE(ico.images.size(), 2);
    const IcoImage& image = ico.images[index];

    // Directory entry.
    QCOMPARE(image.width, size);
    QCOMPARE(image.height, size);
    QCOMPARE(image.colourCount, 16);
    QCOMPARE(image.reserved, 0);
    QCOMPARE(image.planes, 1);
    QCOMPARE(image.bitCount, 4);
    QCOMPARE(int(image.bytesInRes), bytes);

    // The image: information header with the height of colour plane and
    // mask together, the palette, 4-bit colour rows, then 1-bit mask rows.
    const QByteArray& d = image.data;
    // Two pixels share a byte. Rows come to 16 or 8 bytes, already multiples of four, so the
    // colour plane has no padding to add.
    const int colourBytes = size * size / 2;
    QCOMPARE(d.size(), 40 + 64 + colourBytes + maskRowBytes * size);
    QCOMPARE(u32At(d, 0), 40u);
    QCOMPARE(i32At(d, 4), size);
    QCOMPARE(i32At(d, 8), 2 * size);
    QCOMPARE(u16At(d, 12), quint16(1));
    QCOMPARE(u16At(d, 14), quint16(4));
    QCOMPARE(u32At(d, 16), 0u);
    // An uncompressed image may leave its size as zero; otherwise it counts both planes, 512 + 128
    // = 640 for the large one.
    QVERIFY(u32At(d, 20) == 0 || u32At(d, 20) == quint32(colourBytes + maskRowBytes * size));
    QCOMPARE(u32At(d, 32), 0u); // colours used: all sixteen
    for (int i = 0; i < 16; ++i) {
        const qsizetype at = 40 + 4 * i;
        // Palette entries are stored as blue, green, red and a reserved zero. Equality with
        // standardPalette is what lets the Colour16 names be used for the indices below.
        QCOMPARE(qRgb(u8At(d, at + 2), u8At(d, at + 1), u8At(d, at)), standardPalette[i]);
        QCOMPARE(u8At(d, at + 3), quint8(0));
    }
    // Mask rows: the bits past the picture's width are zero padding.
    const qsizetype maskStart = 40 + 64 + colourBytes;
    // The large image fills all 32 bits, so nothing is tested. For the small one bits 16 to 31
    // are: bit 17 is in byte 2 under 0x80 >> 1 = 0x40.
    for (int row = 0; row < size; ++row)
        for (int bit = size; bit < maskRowBytes * 8; ++bit)
            QVERIFY((u8At(d, maskStart + row * maskRowBytes + bit / 8) & (0x80 >> (bit % 8))) == 0);

    QCOMPARE(image.colourIndex.size(), size * size);
    int transparent = 0;
    QSet<int> opaqueColours;
    // Positions outside the picture count as transparent, so opaque pixels on the border are
    // treated as edge pixels too. The bounds come first in the condition, because the neighbour
    // lookups below pass -1 and size, which must not reach the index.
    auto clear = [&](int x, int y) {
        return x < 0 || y < 0 || x >= size || y >= size || image.transparent[y * size + x];
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const int c = image.colourIndex[y * size + x];
            if (clear(x, y)) {
                ++transparent;
                // Icons are classically drawn by masking the background and then XORing the
                // colours in, so a nonzero colour under a transparent bit would alter what lies
                // behind.
                QVERIFY2(c == 0,
                         qPrintable(QStringLiteral("transparent pixel %1,%2 has colour %3").arg(x).arg(y).arg(c)));
                continue;
            }
            opaqueColours.insert(c);
            // The eye's edge against the transparent outside is black.
            if (clear(x - 1, y) || clear(x + 1, y) || clear(x, y - 1) || clear(x, y + 1))
                QVERIFY2(c == Black, qPrintable(QStringLiteral("edge pixel %1,%2 is not black").arg(x).arg(y)));
        }
    }
    // Pins the outline to the pixel: 395 of 1024 are transparent in the large image and 91 of 256
    // in the small one.
    QCOMPARE(transparent, transparentPixels);
    for (const QPoint& corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1), QPoint(size - 1, size - 1)})
        QVERIFY(clear(corner.x(), corner.y()));
    // The eye's colours: black outlines, dark-blue iris edged in bright
    // blue, white, and the light- and dark-grey lines.
    QCOMPARE(opaqueColours, (QSet<int>{Black, DarkBlue, Blue, White, LightGrey, DarkGrey}));
}

void ArtworkFormatsTest::iconLoadsFromProgramResources()
{
    QImageReader reader(QStringLiteral(":/pictures/orvwin.ico"));
    // Fails as well when Qt has no reader for icon files, before any size is compared.
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.imageCount(), 2);
    // Reads the first directory entry, so which image is large depends on the order that
    // iconDirectoryListsLargeImageFirst checks.
    const QImage large = reader.read();
    QVERIFY(reader.jumpToNextImage());
    const QImage small = reader.read();
    QCOMPARE(large.size(), QSize(32, 32));
    QCOMPARE(small.size(), QSize(16, 16));
    QVERIFY(large.hasAlphaChannel());
    // The mask must arrive as alpha: the corner is fully clear and a pixel near the middle fully
    // opaque.
    QCOMPARE(qAlpha(large.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(large.pixel(15, 15)), 255);

    // QIcon should offer both sizes from the one file, not just the first image.
    const QIcon icon(QStringLiteral(":/pictures/orvwin.ico"));
    const QList<QSize> sizes = icon.availableSizes();
    QVERIFY2(sizes.contains(QSize(32, 32)) && sizes.contains(QSize(16, 16)), qPrintable(QString::number(sizes.size())));
}

void ArtworkFormatsTest::themeIconsAreTheIconImages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("index");
    // The index is the place in the icon's directory, where the large image comes first, so 16
    // goes with 1.
    QTest::newRow("16") << QStringLiteral("orvwin-16.png") << 1;
    QTest::newRow("32") << QStringLiteral("orvwin-32.png") << 0;
}

void ArtworkFormatsTest::themeIconsAreTheIconImages()
{
    QFETCH(QString, name);
    QFETCH(int, index);
    const IcoFile ico = parseIco(readResourceFile(QStringLiteral("orvwin.ico")));
    QCOMPARE(ico.images.size(), 2);
    const IcoImage& image = ico.images[index];
    // One fixed format makes the comparison independent of how the PNG stores its pixels, whether
    // by palette or with alpha.
    const QImage png = QImage::fromData(readResourceFile(name), "PNG").convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!png.isNull(), qPrintable(name));
    QCOMPARE(png.size(), QSize(image.width, image.height));
    for (int y = 0; y < png.height(); ++y) {
        for (int x = 0; x < png.width(); ++x) {
            const int i = y * image.width + x;
            // Whole QRgb values are compared, alpha included. Palette colours have alpha 255, so a
            // half-transparent pixel fails, and a clear pixel must be zero in all four channels.
            const QRgb expected = image.transparent[i] ? qRgba(0, 0, 0, 0) : standardPalette[image.colourIndex[i]];
            QVERIFY2(png.pixel(x, y) == expected, qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
    }
}

// A GUI application without widgets: QIcon needs one.
QTEST_MAIN(ArtworkFormatsTest)
#include "artwork_formats_test.moc"
