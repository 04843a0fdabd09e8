#pragma once

#include <QByteArray>

// Reads one value from an INI file, as the Windows profile function does:
//
// - a file that begins with a byte-order mark is UTF-16 (little- or
//   big-endian) or UTF-8, and its values come back as Windows-1252 bytes
//   as Windows converts them (a best-fit stand-in or '?' for a character
//   that code page cannot hold); any other file is Windows-1252 bytes,
//   whatever it holds (see ini_file.h);
// - lines end at CR or LF, in any mixture; spaces, tabs, the control
//   characters 9 to 13 and the DOS end-of-file mark (26, Ctrl-Z) around a
//   line, a name or a value are trimmed, in the file and in the names asked
//   for;
// - "[NAME]" heads a section, NAME running to the last ']'; any other line
//   is a key, split at its first '=', and a line without '=' is a key
//   without a value; lines before the first section form a section with
//   the empty name;
// - section and key names are compared without regard to the case of ASCII
//   letters; only the first section of a name is searched, and the first
//   key of the name in it is the answer: a key without a value gives the
//   default, even where a later line of the same key has one;
// - a name or a value ends at a NUL byte, as the C string it is;
// - a value in one pair of matching quotes (" or ') loses them;
// - a missing file, section or key gives the default, less its trailing
//   spaces and, like a value, without its quotes; an empty value gives the
//   empty string.
//
// The value is copied into `buffer`, cut to `bufferSize` - 1 bytes and
// terminated with NUL (a quoted value that just fits with its closing
// quote loses its last character too, see profileCopy()); the return value
// is the number of bytes copied, not counting the NUL. `fileName` may name
// the file the Windows way (".\orvwin.ini"); it is found without regard to
// case where the exact name does not exist. Both names must be given.
int getPrivateProfileString(const char* section, const char* key, const char* defaultValue, char* buffer,
                            int bufferSize, const char* fileName);

// Keeps the files read while it is alive, so that a run of reads from one
// settings file reads and parses it once. Without one, every call reads the
// file afresh.
class ProfileBatch {
public:
    ProfileBatch();
    ~ProfileBatch();
    ProfileBatch(const ProfileBatch&) = delete;
    ProfileBatch& operator=(const ProfileBatch&) = delete;
};
