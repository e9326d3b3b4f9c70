/*
 * Flattens a scan tree into rows by walking it with an explicit stack: each node is skipped,
 * entered, or listed as one file or package. Repeat hard links are set aside under their device
 * and file number during the walk and joined to their rows only at the end, so it does not matter
 * whether a link or its row comes up first. The package extension set steers both this walk and
 * the test for paths inside a package.
 */
#include "bigforgotten/rules/Extract.h"

#include "bigforgotten/rules/Guard.h"
#include "diskmap/scanner/SpaceMapNode.h"

#include <QHash>

#include <vector>

namespace BigForgotten::Extract {

const QSet<QString>& packageExtensions()
{
    // A function-local static: built once, safely, on first use.
    static const QSet<QString> extensions{
        QStringLiteral("app"),    QStringLiteral("photoslibrary"), QStringLiteral("musiclibrary"),
        QStringLiteral("fcpbundle"), QStringLiteral("logicx"),     QStringLiteral("bundle"),
        QStringLiteral("framework"), QStringLiteral("rtfd")};
    return extensions;
}

QString extension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Covers no dot (-1) and a leading dot (0), so a folder named ".app" is entered like any
    // other, while "a.tar.GZ" yields "gz".
    if (dot <= 0)
        return {};
    return name.mid(dot + 1).toLower();
}

QList<Candidate> candidates(const SpaceMapNode& root, const QString& home)
{
    QList<Candidate> rows;
    QHash<ItemID, QList<std::pair<QString, QByteArray>>> extraLinks;

    // Iterative, so a deep tree cannot exhaust the stack; children are pushed
    // last first so they come off in their stored order.
    std::vector<SpaceMapNode> pending{root};
    while (!pending.empty()) {
        // Taken off the stack before any child is pushed, since a push may reallocate the vector
        // and invalidate a reference to its last element.
        const SpaceMapNode node = std::move(pending.back());
        pending.pop_back();
        if (node.isSymlink())
            continue;
        ItemShape shape = ItemShape::file;
        if (node.isDirectory()) {
            if (!packageExtensions().contains(extension(node.name()))) {
                for (qsizetype i = node.childCount(); i-- > 0;)
                    pending.push_back(node.child(i));
                continue;
            }
            shape = ItemShape::package;
        }
        const ItemID id{node.device(), node.fileID()};
        // Tested before size and storage, so a repeat link never becomes a row; if its first link
        // was too small to list, the entry simply goes unused.
        if (node.isDuplicateHardLink()) {
            extraLinks[id].append({node.path(), node.nativePath()});
            continue;
        }
        Candidate row;
        if (node.isDataless()) {
            row.storage = Storage::cloudOnly();
            row.verdict = Selectability::protectedBy(ProtectedReason::cloudOnly());
        } else {
            // Exactly 10,000,000 bytes is still listed. Cloud-only items took the other branch, so
            // they are listed whatever their size.
            if (node.allocatedBytes() < kMinimumBytes)
                continue;
            row.storage = Storage::allocated(node.allocatedBytes());
            // No backup destinations are passed, so a file on a backup mount is not recognised by
            // its mount here; Guard::Checker applies that rule from its context.
            row.verdict = Guard::featureRule(node.path(), home, {}).value_or(Selectability::selectable());
        }
        row.id = id;
        row.shape = shape;
        row.primaryPath = node.path();
        row.primaryNative = node.nativePath();
        row.modified = node.modified();
        rows.append(std::move(row));
    }
    if (!extraLinks.isEmpty()) {
        for (Candidate& row : rows) {
            const auto links = extraLinks.constFind(row.id);
            if (links == extraLinks.constEnd())
                continue;
            for (const auto& [path, native] : *links) {
                row.otherLinks.append(path);
                row.otherLinksNative.append(native);
            }
        }
    }
    return rows;
}

bool isInsidePackage(const QString& path, const QString& root)
{
    // With root "/" the prefix is "//", which an ordinary path does not start with; the whole path
    // is then split, giving the same folders.
    const QString prefix = root + QLatin1Char('/');
    const QString rest = path.startsWith(prefix) ? path.mid(prefix.size()) : path;
    QStringList parts = rest.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The last part is the item itself, so "X.app" is not inside a package but "X.app/Contents/m"
    // is.
    if (!parts.isEmpty())
        parts.removeLast();
    for (const QString& part : parts)
        if (packageExtensions().contains(extension(part)))
            return true;
    return false;
}

} // namespace BigForgotten::Extract
