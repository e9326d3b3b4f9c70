/*
 * Prepares a home, and the paths checked against it, in the forms the rules compare. homeData()
 * copies the current host layout, takes the derived host rules from a per-thread cache and puts
 * both with the home's forms into one Data object, which copies of a ComparableHome share. Each
 * ComparablePath takes its folding choice and home prefix from there, so both sides of a
 * comparison are made alike. Personal folders are the one part filled in later, on first request.
 */
#include "junk/rules/ComparablePath.h"

#include "junk/rules/SystemJunkClassifier.h"
#include "junk/rules/SystemJunkPaths.h"
#include "platform/HostLayout.h"
#include "platform/LexicalPath.h"
#include "platform/PlatformTrash.h"

#include <functional>
#include <mutex>
#include <optional>
#include <utility>

using SystemJunkPaths::comparable;
using SystemJunkPaths::listForm;

// homeData() fills this before it is shared; afterwards only personalFolders is written, under its
// once_flag. The flag can be neither copied nor moved, so homes hold the object by pointer.
struct ComparableHome::Data {
    QString given;
    QString path;
    QString listed;
    std::shared_ptr<const HostPathRules> host;
    std::function<QStringList(const QString&)> personalFolderSource;
    std::once_flag personalFoldersAsked;
    QList<PersonalFolder> personalFolders;
};

namespace {

HostPathRules deriveHostRules(const HostLayout& layout, const QString& trashFolder, const QString& trashRoot)
{
    HostPathRules rules;
    // Must be set before comparableOf is first called, as the lambda reads it by reference.
    rules.folds = layout.foldsNames;
    const auto comparableOf = [&](const QString& path) {
        return comparable(LexicalPath::resolved(path), rules.folds);
    };
    if (!layout.usersFolder.isEmpty()) {
        const QString users = comparableOf(layout.usersFolder);
        const QString usersList = listForm(users, rules.folds);
        // Both fields stay empty for the root too: as a users folder it would take in every
        // absolute path.
        if (usersList != QLatin1String("/users") && users != QLatin1String("/")) {
            rules.usersFolder = users;
            rules.usersFolderList = usersList;
        }
    }
    for (const QString& home : layout.separateHomes) {
        const QString c = comparableOf(home);
        // The root is no usable separate home, since every absolute path lies below it.
        if (c != QLatin1String("/"))
            rules.separateHomes << c;
    }
    for (const QStringList* list : {&layout.systemFolders, &layout.removableMountFolders}) {
        for (const QString& folder : *list) {
            const QString c = listForm(comparableOf(folder), rules.folds);
            // A blocked root would block every absolute path.
            if (c != QLatin1String("/"))
                rules.blockedTrees << c;
        }
    }
    rules.trashFolder = comparableOf(trashFolder);
    rules.trashRoot = comparableOf(trashRoot);
    return rules;
}

// The comparable forms of the layout's folders, made again only when the
// layout or the Trash's place changes.
std::shared_ptr<const HostPathRules> hostRules(const HostLayout& layout)
{
    struct Source {
        HostLayout layout;
        QString trashFolder;
        QString trashRoot;
        // Compares what deriveHostRules() reads. The personal folders are a function, which cannot
        // be compared, and are not part of the rules. A layout field newly read there must be
        // added here, or the cache would go on serving old rules.
        bool sameAs(const HostLayout& other, const QString& folder, const QString& root) const
        {
            return layout.foldsNames == other.foldsNames && layout.usersFolder == other.usersFolder
                && layout.separateHomes == other.separateHomes && layout.systemFolders == other.systemFolders
                && layout.removableMountFolders == other.removableMountFolders && trashFolder == folder
                && trashRoot == root;
        }
    };
    // One entry per thread, so no lock is needed. Replacing it does not disturb homes made
    // earlier: they keep the old rules alive through their own shared pointer.
    thread_local std::optional<std::pair<Source, std::shared_ptr<const HostPathRules>>> cached;
    // Asked on each call, so that a moved Trash is noticed even when the layout is the same.
    const QString trashFolder = PlatformTrash::trashFolder();
    const QString trashRoot = PlatformTrash::trashRoot();
    if (!cached || !cached->first.sameAs(layout, trashFolder, trashRoot)) {
        auto rules = std::make_shared<const HostPathRules>(deriveHostRules(layout, trashFolder, trashRoot));
        cached.emplace(Source{layout, trashFolder, trashRoot}, std::move(rules));
    }
    return cached->second;
}

// Without `comparableHome`: the comparable form of `given` normalised.
std::shared_ptr<ComparableHome::Data> homeData(const QString& given, const std::optional<QString>& comparableHome)
{
    // The personal folders follow the user's settings file: taken from the
    // layout of this check, not from the cached rules.
    HostLayout layout = *HostLayout::current();
    auto data = std::make_shared<ComparableHome::Data>();
    data->host = hostRules(layout);
    // Moved out only after hostRules() has read the layout; the local copy is not used again.
    data->personalFolderSource = std::move(layout.personalFolders);
    const bool folds = data->host->folds;
    data->given = given;
    // A home that is comparable already is taken as it stands, without being normalised or
    // converted again.
    data->path = comparableHome ? *comparableHome : comparable(SystemJunkClassifier::normalize(given, given), folds);
    data->listed = listForm(data->path, folds);
    return data;
}

} // namespace

ComparableHome::ComparableHome(std::shared_ptr<Data> data) : d(std::move(data)) {}

ComparableHome::ComparableHome(const QString& home) : ComparableHome(homeData(home, std::nullopt)) {}

ComparableHome ComparableHome::fromComparable(const QString& comparableHome)
{
    // The one text serves as both given() and path(), so a leading "~" expands to the comparable
    // form.
    return ComparableHome(homeData(comparableHome, comparableHome));
}

const QString& ComparableHome::given() const
{
    return d->given;
}

const QString& ComparableHome::path() const
{
    return d->path;
}

const QString& ComparableHome::listed() const
{
    return d->listed;
}

const HostPathRules& ComparableHome::host() const
{
    return *d->host;
}

const QList<ComparableHome::PersonalFolder>& ComparableHome::personalFolders() const
{
    // Threads that arrive during the first call wait for it to finish, so the reference returned
    // below is to a complete list that no longer changes. The raw pointer is enough because this
    // object holds the data meanwhile.
    std::call_once(d->personalFoldersAsked, [data = d.get()] {
        // Calling an empty std::function would throw; the list simply stays empty.
        if (!data->personalFolderSource)
            return;
        const bool folds = data->host->folds;
        // The comparable form puts "/private" before "/tmp", "/var" and "/etc"
        // for the Mac's links; a host without them keeps the home's settings at
        // the written place.
        QString writtenHome = data->path;
        // "/private" has 8 characters, so "/private/var/x" becomes "/var/x". The closing slash in
        // each prefix keeps "/private/variant" from matching.
        if (!folds) {
            for (const char* linked : {"/private/tmp/", "/private/var/", "/private/etc/"})
                if (data->path.startsWith(QLatin1String(linked)))
                    writtenHome = data->path.mid(8);
        }
        for (const QString& folder : data->personalFolderSource(writtenHome)) {
            // The host's answer goes through the same conversion as checked paths; otherwise equal
            // folders could differ in case or through a link.
            const QString f = comparable(LexicalPath::resolved(folder), folds);
            data->personalFolders.append({f, listForm(f, folds)});
        }
    });
    return d->personalFolders;
}

ComparablePath::ComparablePath(QString normalized, QString comparablePath, const ComparableHome& home)
    : m_normalized(std::move(normalized)), m_path(std::move(comparablePath)), m_home(home)
{
    const bool folds = home.host().folds;
    m_listed = listForm(m_path, folds);
    m_insideHome = SystemJunkPaths::isInside(m_path, home.path());
    // Both texts are comparable forms, so the home's length marks the cut: home "/users/me" has 9
    // characters and "/users/me/library" leaves "/library". Outside the home the remainder stays
    // empty, just as for the home itself, so insideHome() must be asked to tell them apart.
    if (m_insideHome)
        m_belowHome = listForm(m_path.mid(home.path().size()), folds);
}

ComparablePath::ComparablePath(const QString& path, const ComparableHome& home)
    : ComparablePath(ofNormalized(SystemJunkClassifier::normalize(path, home.given()), home))
{
}

ComparablePath ComparablePath::ofNormalized(const QString& normalizedPath, const ComparableHome& home)
{
    // The given text is kept as normalized(), and only the comparable form is derived from it.
    return ComparablePath(normalizedPath, comparable(normalizedPath, home.host().folds), home);
}

ComparablePath ComparablePath::fromComparable(const QString& comparablePath, const ComparableHome& home)
{
    // The real case is not known here, so normalized() returns the comparable text as well.
    return ComparablePath(comparablePath, comparablePath, home);
}
