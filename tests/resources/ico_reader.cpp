/*
 * Turns the bytes of an icon file into a list of images with their pixels. parseIco walks the
 * 16-byte directory entries, cuts out the bytes each one points to and passes them to decode,
 * which fills the colour indexes and transparency flags. Reads beyond the end give 0, so a
 * truncated directory still yields one entry per counted image, with zeros in the missing fields.
 */
#include "ico_reader.h"

#include "binary_reader.h"

namespace {

void decode(IcoImage& image)
{
    const QByteArray& d = image.data;
    const qint32 width = i32At(d, 4);
    // The header's height counts the colour rows and the mask rows together, so a 32-pixel icon
    // stores 64.
    const qint32 height = i32At(d, 8) / 2;
    if (u32At(d, 0) != 40 || u16At(d, 14) != 4 || width <= 0 || height <= 0)
        return;
    // Rows are padded to whole 4-byte units: at width 16 a colour row takes 8 bytes, and a mask
    // row 4 although 2 would hold its bits.
    const qsizetype colourRow = ((width * 4 + 31) / 32) * 4;
    const qsizetype maskRow = ((width + 31) / 32) * 4;
    const qsizetype colourStart = 40 + 16 * 4;
    const qsizetype maskStart = colourStart + colourRow * height;
    if (maskStart + maskRow * height > d.size())
        return;
    for (int y = 0; y < height; ++y) {
        const int fileRow = height - 1 - y; // bottom row first
        for (int x = 0; x < width; ++x) {
            // Two pixels share a colour byte, the left one in the high half; eight share a mask
            // byte, the leftmost in the top bit. Pixel 5 is the low half of byte 2 and mask bit
            // 0x04 of byte 0.
            const quint8 pair = u8At(d, colourStart + fileRow * colourRow + x / 2);
            image.colourIndex.append(x % 2 == 0 ? pair >> 4 : pair & 0x0f);
            const quint8 bits = u8At(d, maskStart + fileRow * maskRow + x / 8);
            image.transparent.append((bits & (0x80 >> (x % 8))) != 0);
        }
    }
}

} // namespace

IcoFile parseIco(const QByteArray& bytes)
{
    IcoFile ico;
    if (bytes.size() < 6)
        return ico;
    ico.reserved = u16At(bytes, 0);
    ico.type = u16At(bytes, 2);
    const int count = u16At(bytes, 4);
    for (int i = 0; i < count; ++i) {
        const qsizetype e = 6 + 16 * i;
        IcoImage image;
        image.width = u8At(bytes, e);
        image.height = u8At(bytes, e + 1);
        image.colourCount = u8At(bytes, e + 2);
        image.reserved = u8At(bytes, e + 3);
        image.planes = u16At(bytes, e + 4);
        image.bitCount = u16At(bytes, e + 6);
        image.bytesInRes = u32At(bytes, e + 8);
        image.offset = u32At(bytes, e + 12);
        // An entry that points outside the file is still appended, so list positions match
        // directory positions.
        if (qsizetype(image.offset) + qsizetype(image.bytesInRes) <= bytes.size()) {
            image.data = bytes.mid(image.offset, image.bytesInRes);
            decode(image);
        }
        ico.images.append(image);
    }
    return ico;
}
