#pragma once

#include "system/probes/CodeSignature.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Who an installed application is, read from its own bundle: the key with
// which its leftovers are matched and its running copies quit. Stateless;
// every call reads the bundle, its signature and the registry afresh, from
// any thread.
namespace AppLeftovers {

struct AppIdentity {
    QString name;
    QString bundleID;                 // as written, trimmed; never empty once read
    QString version;
    QString teamID;                   // empty when no team is known
    QString path;                     // absolute, standardised
    QStringList relatedBundleIDs;     // nested identifiers that extend bundleID
    QStringList untickedBundleIDs;    // nested identifiers of the same team without that prefix
    QStringList embeddedIDs;          // every distinct nested identifier
    QString bundleStamp;              // see bundleStamp()
    QString executable;

    // bundleID then relatedBundleIDs, lower-cased, empty and repeated ones dropped.
    QStringList matchIDs() const;

    bool operator==(const AppIdentity&) const = default;
};

enum class LeftoverConfidence { high, medium };
QString toString(LeftoverConfidence confidence);
std::optional<LeftoverConfidence> leftoverConfidenceFromString(const QString& text);

// The reader used when a caller names none (the system's code-signing facility).
const CodeSignatureReading& defaultSignatureReader();

// The identity of the bundle at `bundlePath`; nothing without a readable
// Info.plist dictionary holding a non-empty identifier.
std::optional<AppIdentity> readIdentity(const QString& bundlePath,
                                        const CodeSignatureReading& reader = defaultSignatureReader());

// Every application under the application roots, helpers shared between
// applications taken off their unticked lists.
QList<AppIdentity> installedIdentities(const QString& home,
                                       const CodeSignatureReading& reader = defaultSignatureReader());

// "/Applications" and the home's "Applications"; only the latter while a
// fixture home is set.
QStringList applicationRoots(const QString& home);

// The ".app" bundles up to five levels below each root, links never followed,
// no descent into a bundle.
QStringList applicationBundles(const QStringList& roots);

// The developer team of a bundle, nothing when none is known.
std::optional<QString> signingTeamID(const QString& bundlePath,
                                     const CodeSignatureReading& reader = defaultSignatureReader());

// The first TeamIdentifier of Contents/embedded.mobileprovision; empty when none.
QString provisioningTeamID(const QString& bundlePath);

// Apple's own identifiers ("com.apple", "com.apple.…", "….com.apple.…",
// "….com.apple", also after "groups." or "group.").
bool isAppleBundleID(const QString& identifier);

// A cheap change stamp of the bundle; empty for an empty path.
QString bundleStamp(const QString& bundlePath);

// Removes from each identity's unticked list what another identity embeds.
QList<AppIdentity> reconcileSharedHelpers(QList<AppIdentity> identities);

} // namespace AppLeftovers
