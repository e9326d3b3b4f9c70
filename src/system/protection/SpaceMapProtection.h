#pragma once

#include "platform/MountTable.h"
#include "system/protection/SpaceMapRule.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// Whether a path must stay where it is, and the path vocabulary the answer is
// built from. Paths are compared by key: the lexical form, composed (NFC),
// case-folded, with a leading "/System/Volumes/Data" removed. Host specifics
// (where homes live, which paths are automount triggers, which mount holds a
// path) come from HostLayout::current(). Every function is pure apart from
// reading the file system, never fails, and may run on any thread.
namespace SpaceMapProtection {

// ---- Path keys and volume mounts ----------------------------------------

// Absolute path without ".", "..", empty components or trailing slash; "/"
// when nothing is left. Relative text becomes absolute ("a/b" -> "/a/b").
QString lexical(const QString& path);
// The lexical form, composed and case-folded.
QString folded(const QString& path);
// The key: the folded form with a leading "/system/volumes/data" removed.
QString withoutDataPrefix(const QString& path);
// Paths that must never be resolved (resolving would mount them).
bool isAutomountTrigger(const QString& path);
// Links resolved, in lexical form; automount triggers and paths that cannot
// be resolved come back in lexical form.
QString resolve(const QString& path);
// The key of the resolved path (remembered under a ScopedPathMemo).
QString resolvedKey(const QString& path);

// What lstat told of the entry at a path (its device, file number and type):
// a walk that read it hands it in, and the rules then read nothing more of
// the entry itself. Its folders are still resolved and their mounts read
// (once each under a ScopedPathMemo). An entry replaced after it was read is
// judged as it was read: what moves it checks its identity first.
struct EntryStat {
    std::uint64_t device = 0;
    std::uint64_t fileID = 0;
    std::uint32_t mode = 0; // st_mode; its type bits at least
};
// lstat of the path's lexical form; none when it cannot be read.
std::optional<EntryStat> entryStat(const QString& path);
// resolve() of a path whose entry the caller read.
QString resolve(const QString& path, const EntryStat& entry);

// The outcome of one volume query (mount point in lexical form).
using MountRead = MountTable::Lookup;
MountRead readMount(const QString& path);
// The mount point of the volume that holds the path; a link is not followed
// (the volume of the folder holding it answers).
std::optional<QString> mountContaining(const QString& path);
// mountContaining() of a path whose entry the caller read.
std::optional<QString> mountContaining(const QString& path, const EntryStat& entry);
bool isMountPoint(const QString& path, const QString& mount);
// The key relative to the mount point, beginning with "/". Keys on the data
// volume stay whole, so they share one name space with the root's.
QString relativeToMount(const QString& key, const QString& mount);

// While one lives, the calling thread remembers where each folder leads and
// which mount holds each path it asked about: a pass over the many paths of
// one scanned tree (a scan's verdicts) resolves every folder once instead of
// once for each file in it. Only for such a pass: a link or mount changed
// while it lives is not seen. Nests; the innermost memo answers.
class ScopedPathMemo {
public:
    ScopedPathMemo();
    ~ScopedPathMemo();
    ScopedPathMemo(const ScopedPathMemo&) = delete;
    ScopedPathMemo& operator=(const ScopedPathMemo&) = delete;

    struct Memo;

private:
    std::unique_ptr<Memo> m_memo;
    Memo* m_previous = nullptr;
};
// Whether the key is the root or lies below it (false for an empty or "/" root).
bool isInside(const QString& key, const QString& root);
// Whether the path lies strictly inside the runtime's fixture home.
bool fixtureChild(const QString& path);
// The top-level names the system volume maps onto the data volume.
const QSet<QString>& firmlinkNames();
// The same set built from the text of a firmlinks file (nullopt: unreadable).
QSet<QString> firmlinkNamesFrom(const std::optional<QByteArray>& firmlinksText);

// Test seam: `hook` hears of every read of the disk the rules make (an
// entry's details, where a link leads, a mount, the mount table, a bundle's
// property list), on the thread that makes it; empty, nothing is told.
void setReadHook(std::function<void(const QString& what)> hook);
// Tells the hook of one read; the rules call it as they read, and so do the
// App leftovers' file facts and Startup Items' signer reads.
void noteRead(const QString& what);

// ---- Protection rules ----------------------------------------------------

inline constexpr const char* kOwnBundleID = "app.larkspan.Larkspan";

// The first rule that keeps `path` in place, or none. A home that lies in a
// system folder (as image-based systems keep homes below "/var") is the
// user's place: only the system-folder answer is lifted for it and what it
// holds, within the scan root, compared in the host's own form; every other
// rule still holds there (its named and personal folders, the Trash's
// records and items, other people's homes). `rootDevice` is the
// device number of the scan root; `runningBundlePaths` the running
// applications as the probe knows them (a bundle, or here the program inside
// one): a path in such a bundle, or one holding a running program, stays;
// `syntheticName` the display name of a summary node; `restricted` that the
// caller already knows the item is protected by the system.
std::optional<SpaceMapRule> refusal(const QString& path, const QString& scanRoot, const QString& home,
                                    std::optional<std::int32_t> rootDevice,
                                    const QStringList& runningBundlePaths,
                                    const std::optional<QString>& syntheticName, bool restricted);

struct RuleContext;

// refusal() for the many paths of one walk: what it works out of the scan
// root, the home and the host's layout is worked out once. For a path and its
// resolved form (`resolve(path)`; a walk that never follows a link has it as
// its parent's resolved form plus the name) it answers what refusal() answers
// with the same arguments and no synthetic name. `mount`, when given, is
// mountContaining(path) (a walk that stays on its root's mount knows it).
// `entry`, when given, is what lstat told of the path (EntryStat). The views
// among the mounts (bind mounts of a folder) are those of the table when the
// rules were prepared. Any thread.
class PreparedRefusal {
public:
    PreparedRefusal(const QString& scanRoot, const QString& home, std::optional<std::int32_t> rootDevice,
                    const QStringList& runningBundlePaths, bool restricted);
    std::optional<SpaceMapRule> refusal(const QString& path, const QString& resolved,
                                        const std::optional<QString>& mount = std::nullopt,
                                        const std::optional<EntryStat>& entry = std::nullopt) const;

private:
    std::shared_ptr<const RuleContext> m_context;
};

// A warning for items stored in cloud folders.
std::optional<QString> cloudContentWarning(const QString& path, const QString& home);

// Whether a folder may not even be chosen as the root of a scan. `home` is
// the user's home: where it lies in a system folder, it and what it holds
// may still be chosen.
bool refusesProtectedTree(const QString& path, const QString& home);
// The same for the running user's home.
bool refusesProtectedTree(const QString& path);

} // namespace SpaceMapProtection
