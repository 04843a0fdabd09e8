#pragma once

#include <QByteArray>

// Reads one value from an INI file, as the Windows profile function does
// for the parts of it that the program relies on:
//
// - sections "[NAME]" and lines "key=value"; section and key names are
//   compared without regard to case; only the first section of a name is
//   searched, and the first matching key in it wins;
// - the line is split at its first '='; spaces, tabs and the control
//   characters 9 to 13 and the DOS end-of-file mark (26, Ctrl-Z) around
//   names and values are trimmed; a value wrapped
//   in one pair of matching quotes (" or ') loses them;
// - CR LF, LF and CR line ends alike; a UTF-8 byte-order mark is skipped;
//   a value ends at a NUL byte, as the C string it is returned in;
// - a missing file, section or key, or an empty value, gives the default.
//
// The value is copied into `buffer`, cut to `bufferSize` - 1 bytes and
// terminated with NUL; the return value is the number of bytes copied, not
// counting the NUL. `fileName` may name the file the Windows way
// (".\orvwin.ini"); it is found without regard to case where the exact name
// does not exist.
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
