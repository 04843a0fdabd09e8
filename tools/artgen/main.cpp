// orvwin-artgen: draws the program's pictures and icons and writes them,
// byte for byte the same on every run, into the folder given as argument.

#include "bmp_writer.h"
#include "byte_buffer.h"
#include "diskette_picture.h"
#include "eye_icon.h"
#include "icon_image.h"
#include "png_writer.h"
#include "welcome_picture.h"

#include <exception>
#include <filesystem>
#include <iostream>

namespace {

constexpr std::int32_t pixelsPerMetreAt96Dpi = 3780;

void writeArtwork(const std::filesystem::path& dir)
{
    using namespace artgen;

    writeFile(dir / "diskette.bmp", encodeBmp24(drawDiskette(), 0));

    const IconPicture large = drawEyeIcon(32);
    const IconPicture small = drawEyeIcon(16);
    writeFile(dir / "orvwin.ico", encodeIconFile({large, small}));
    // The same images once more on their own, as the program file's icon
    // resources take them.
    writeFile(dir / "orvwin-icon-32.dib", encodeIconImage(large));
    writeFile(dir / "orvwin-icon-16.dib", encodeIconImage(small));
    writeFile(dir / "orvwin-32.png", encodePngRgba(32, 32, iconToRgba(large)));
    writeFile(dir / "orvwin-16.png", encodePngRgba(16, 16, iconToRgba(small)));

    writeFile(dir / "welcome.bmp", encodeBmp8(drawWelcomePicture(), pixelsPerMetreAt96Dpi));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: orvwin-artgen OUTPUT-FOLDER\n";
        return 2;
    }
    try {
        const std::filesystem::path dir = argv[1];
        std::filesystem::create_directories(dir);
        writeArtwork(dir);
    } catch (const std::exception& e) {
        std::cerr << "orvwin-artgen: " << e.what() << '\n';
        return 1;
    }
    return 0;
}
