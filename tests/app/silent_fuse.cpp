// A FUSE file system whose root folder never lists: the tests' stand-in for
// a dead network server or a stuck device, the kind of mount that keeps a
// program waiting in the kernel. It answers what the mount needs (the
// kernel's start-up, the root's attributes, opening the root), and then
// keeps every request to read the root folder waiting for good, saying
// "readdir" on its output each time, so that a test sees that it was asked.
//
// Usage: silent_fuse MOUNTPOINT [MOUNT_OPTIONS]
// (MOUNT_OPTIONS as for mount -o: "ro", "ro,blkdev,fsname=/dev/loop3").
// Runs in the foreground until SIGTERM or SIGINT, then unmounts.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>

namespace {

void getAttributes(fuse_req_t request, fuse_ino_t inode, fuse_file_info*)
{
    if (inode != FUSE_ROOT_ID) {
        fuse_reply_err(request, ENOENT);
        return;
    }
    struct stat root {};
    root.st_ino = inode;
    root.st_mode = S_IFDIR | 0755;
    root.st_nlink = 2;
    fuse_reply_attr(request, &root, 0);
}

void lookUp(fuse_req_t request, fuse_ino_t, const char*)
{
    fuse_reply_err(request, ENOENT);
}

void openFolder(fuse_req_t request, fuse_ino_t, fuse_file_info* info)
{
    fuse_reply_open(request, info);
}

void readFolder(fuse_req_t, fuse_ino_t, size_t, off_t, fuse_file_info*)
{
    // Never answered: the caller waits until it is killed or the file
    // system goes.
    std::puts("readdir");
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s MOUNTPOINT [MOUNT_OPTIONS]\n", argv[0]);
        return 2;
    }
    char* arguments[] = {argv[0], const_cast<char*>("-o"), argc == 3 ? argv[2] : const_cast<char*>("ro"), nullptr};
    fuse_args args = FUSE_ARGS_INIT(3, arguments);
    fuse_lowlevel_ops operations{};
    operations.getattr = getAttributes;
    operations.lookup = lookUp;
    operations.opendir = openFolder;
    operations.readdir = readFolder;

    fuse_session* session = fuse_session_new(&args, &operations, sizeof operations, nullptr);
    if (!session)
        return 1;
    int status = 1;
    if (fuse_set_signal_handlers(session) == 0) {
        if (fuse_session_mount(session, argv[1]) == 0) {
            std::puts("mounted");
            std::fflush(stdout);
            status = fuse_session_loop(session) < 0 ? 1 : 0;
            fuse_session_unmount(session);
        }
        fuse_remove_signal_handlers(session);
    }
    fuse_session_destroy(session);
    return status;
}
