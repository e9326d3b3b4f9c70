#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The demo home a test starts from (tools/demo-home/make-demo-home.sh), made
// cheaply: the generator starts a few hundred processes and lays out about
// 300 MB, which on a busy machine takes longer than a test waits. It runs once
// per build into a template (the CTest fixture DemoHome remakes it as a run
// starts; a test run by hand makes it when it is missing or stale), and each
// test gets a copy of its own, as the generator would have made it at the
// test's own path: its own inodes (hard links only where the home has them),
// blocks allocated where the template's are (a file made with fallocate stays
// allocated without its bytes being written, a sparse file stays sparse),
// times, modes, user attributes, and the home's absolute path rewritten in
// the files that name it. Templates and their locks live in the build folder.
namespace DemoHome {

// Makes the demo home at `home`, where nothing may be yet (the folder above
// it must exist); `large` is the generator's --large home. False, with
// `problem` saying why, when it could not.
bool make(const QString& home, bool large, QString* problem);

// Makes this build's template afresh (the fixture that runs before the tests
// that need it), so a run's homes are dated from its start.
bool remakeTemplate(bool large, QString* problem);

// Where the template of a home lies (its home folder).
QString templateHome(bool large);

// Texts replaced in the files named and in link targets: the template's path
// by the copy's, in each form the generator writes it.
struct Rewrite {
    QByteArray from;
    QByteArray to;
};

// Copies the tree at `from` to `to` (which must not exist) as described
// above; `rewritten` lists the files (relative to `from`) whose bytes take
// the rewrites. Regular files, folders and symbolic links only.
bool copyTree(const QString& from, const QString& to, const QList<QByteArray>& rewritten,
              const QList<Rewrite>& rewrites, QString* problem);

} // namespace DemoHome
