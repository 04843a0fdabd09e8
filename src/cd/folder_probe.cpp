#include "cd/folder_probe.h"

#include "cd/installation_cd.h"

#ifdef Q_OS_LINUX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#endif

#ifdef Q_OS_LINUX
namespace {

// What the kernel's getdents64 writes, one entry after another: the
// entry's fixed part, then its name, NUL-terminated.
struct FolderEntry {
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
};
constexpr std::size_t NameOffset = offsetof(FolderEntry, type) + 1;

bool equalIgnoringAsciiCase(const char* name, const char* wanted, std::size_t wantedLength)
{
    for (std::size_t i = 0; i < wantedLength; ++i) {
        char a = name[i];
        char b = wanted[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b || a == '\0')
            return false;
    }
    return name[wantedLength] == '\0';
}

// The helper's work. It runs in a copy of a program that has other threads,
// so it uses system calls only: no allocation, no locks, no library state.
bool listAndLook(const char* folder, const char* fileName, std::size_t fileNameLength)
{
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    alignas(8) char entries[8192];
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (got <= 0)
            return false;
        for (long at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const FolderEntry*>(entries + at);
            const char* name = entries + at + NameOffset;
            at += entry->length;
            struct stat info {};
            if (equalIgnoringAsciiCase(name, fileName, fileNameLength) && ::fstatat(fd, name, &info, 0) == 0
                && S_ISREG(info.st_mode))
                return true;
        }
    }
}

} // namespace
#endif

bool folderHoldsFileApart(const QByteArray& folder, QByteArrayView fileName)
{
#ifdef Q_OS_LINUX
    if (folder.isEmpty() || folder.contains('\0') || fileName.contains('\0'))
        return false;
    // Everything the helper needs, made before it exists.
    const QByteArray folderText = folder;
    const QByteArray nameText = fileName.toByteArray();
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return folderHoldsFile(folder, fileName);
    // The helper's own child does the work, so that the helper ends at once
    // and is collected here; the worker, should it be left waiting, belongs
    // to the system's init once it is done, not to this program.
    const pid_t helper = ::fork();
    if (helper == 0) {
        ::close(answer[0]);
        if (::fork() == 0) {
            // The worker keeps nothing of the program open but its answer
            // (as its standard input): a worker left waiting must not hold
            // the program's display connection, or a pipe someone reads to
            // its end, open after the program has ended.
            if (answer[1] != 0 && ::dup2(answer[1], 0) != 0)
                ::_exit(0);
            if (::syscall(SYS_close_range, 1U, ~0U, 0U) != 0) {
                for (int fd = 1; fd < 4096; ++fd)
                    ::close(fd);
            }
            const char found =
                listAndLook(folderText.constData(), nameText.constData(), std::size_t(nameText.size())) ? '1' : '0';
            (void)!::write(0, &found, 1);
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    if (helper < 0) {
        ::close(answer[0]);
        return folderHoldsFile(folder, fileName);
    }
    while (::waitpid(helper, nullptr, 0) < 0 && errno == EINTR) {
    }
    char found = '0';
    ssize_t got = 0;
    do {
        got = ::read(answer[0], &found, 1);
    } while (got < 0 && errno == EINTR);
    ::close(answer[0]);
    return got == 1 && found == '1';
#else
    return folderHoldsFile(folder, fileName);
#endif
}
