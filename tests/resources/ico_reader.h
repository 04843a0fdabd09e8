#pragma once

#include <QByteArray>
#include <QList>

// One entry of an icon file's directory, and the image it points to,
// decoded from its 4-bit colour plane and its AND mask.
struct IcoImage {
    int width = 0; // from the directory (0 stands for 256)
    int height = 0;
    int colourCount = 0;
    int reserved = 0;
    int planes = 0;
    int bitCount = 0;
    quint32 bytesInRes = 0;
    quint32 offset = 0;
    QByteArray data; // the image's bytes, bytesInRes long

    // Decoded, rows top to bottom; empty when the image is not a 4-bit DIB.
    QList<int> colourIndex;
    QList<bool> transparent;
};

struct IcoFile {
    int reserved = -1;
    int type = -1;
    QList<IcoImage> images;
};

// Reads the directory and the images; images whose bytes lie outside the
// file come back with empty data.
IcoFile parseIco(const QByteArray& bytes);
