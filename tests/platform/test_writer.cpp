// Stands in for the diskette writer in the tests: records how it was
// started and exits. The record is one new file in the folder that
// ORVWIN_TEST_WRITER_RECORDS names: the working directory, then argv[0] and
// each argument, every item ended by a NUL, so that no byte is lost. It is
// written under a temporary name and renamed when complete, so a reader
// never sees half a record.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const char* folder = std::getenv("ORVWIN_TEST_WRITER_RECORDS");
    if (!folder)
        return 2;
    char cwd[PATH_MAX];
    if (!::getcwd(cwd, sizeof cwd))
        return 3;

    std::string record = cwd;
    record += '\0';
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }

    std::string part = std::string(folder) + "/run-XXXXXX";
    const int fd = ::mkstemp(part.data());
    if (fd < 0)
        return 4;
    const char* data = record.data();
    std::size_t left = record.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, left);
        if (written <= 0)
            return 5;
        data += written;
        left -= std::size_t(written);
    }
    ::close(fd);
    return std::rename(part.c_str(), (part + ".record").c_str()) == 0 ? 0 : 6;
}
