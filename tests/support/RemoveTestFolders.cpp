// Takes down the folder that the test processes of a run share for their
// fixture homes, after the run's last suite (CTest fixture TestFolders), and
// only when it is empty: another checkout's run may be using it. It asks the
// runtime for the folder, so the folder is named in one place.
#include "system/runtime/LarkspanRuntime.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unistd.h>

int main()
{
    const QByteArray folder = QFile::encodeName(LarkspanRuntime::unitTestFixturesFolder());
    if (::rmdir(folder.constData()) == 0)
        return 0;
    // Nothing there, something still in it, or something that is no folder:
    // nothing for this step to take.
    if (errno == ENOENT || errno == ENOTEMPTY || errno == EEXIST || errno == ENOTDIR)
        return 0;
    std::fprintf(stderr, "%s: %s\n", folder.constData(), std::strerror(errno));
    return 1;
}
