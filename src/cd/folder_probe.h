#pragma once

#include <QByteArray>
#include <QByteArrayView>

// folderHoldsFile() (see installation_cd.h), asked by a short-lived process
// of its own. A folder on a file system that hangs (a dead network server, a
// user space file system that never answers) keeps whoever lists it waiting
// in the kernel, where not even SIGKILL reaches it until the file system
// answers or goes. The helper process takes that wait: the caller waits only
// for its answer on a pipe, an ordinary wait that ends when the program
// does. A helper left waiting ends by itself once the file system answers
// or is gone.
//
// Where no process can be made, or off Linux, the folder is listed here.
bool folderHoldsFileApart(const QByteArray& folder, QByteArrayView fileName);
