/*
 * Reduces the signature of an item on disk to one of four answers by putting questions to a set of
 * replaceable functions. read() asks them in a fixed order and returns at the first one that
 * settles the answer: access, opening as code, validity, signing details. Only an item that passes
 * them all is tested against the requirements that tell whose signature it is.
 */
#include "system/probes/CodeSignature.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

SecurityCodeSignatureReader::Facility SecurityCodeSignatureReader::Facility::system()
{
    Facility facility;
    facility.fileExists = [](const QString& path) { return QFileInfo::exists(path); };
    facility.isReadable = [](const QString& path) {
        // access() judges by the real user ID and needs the path in the file system's own
        // encoding.
        return ::access(QFile::encodeName(path).constData(), R_OK) == 0;
    };
    facility.canOpen = &CodeSigning::canOpen;
    facility.checkValidity = &CodeSigning::checkValidity;
    facility.checkRequirement = &CodeSigning::checkRequirement;
    facility.signingInformation = &CodeSigning::signingInformation;
    return facility;
}

SecurityCodeSignatureReader::SecurityCodeSignatureReader() : m_facility(Facility::system()) {}

SecurityCodeSignatureReader::SecurityCodeSignatureReader(Facility facility)
    : m_facility(std::move(facility))
{
}

const QString& SecurityCodeSignatureReader::appleRequirement()
{
    static const QString requirement = QStringLiteral("anchor apple");
    return requirement;
}

const QString& SecurityCodeSignatureReader::macAppStoreRequirement()
{
    static const QString requirement = QStringLiteral(
        "anchor apple generic and certificate leaf[field.1.2.840.113635.100.6.1.9] /* exists */");
    return requirement;
}

CodeSignature SecurityCodeSignatureReader::read(const QString& path) const
{
    // The facility is never asked about an item we could not read ourselves.
    if (!m_facility.fileExists(path) || !m_facility.isReadable(path))
        return {CodeSignature::Unreadable{}};
    if (!m_facility.canOpen(path))
        return {CodeSignature::Unreadable{}};

    const int validity = m_facility.checkValidity(path);
    // Must come before the general test below, which would otherwise report an unsigned item as
    // invalid.
    if (validity == CodeSigning::statusUnsigned)
        return {CodeSignature::Unsigned{}};
    if (validity != CodeSigning::statusValid)
        return {CodeSignature::Invalid{}};

    const std::optional<CodeSigning::SigningInformation> information =
        m_facility.signingInformation(path);
    if (!information)
        return {CodeSignature::Invalid{}};

    CodeSignature::Signed signer;
    signer.teamID = information->teamIdentifier.value_or(QString()).trimmed();
    // When no flags are reported, the item does not count as ad hoc.
    signer.adHoc = information->flags && (*information->flags & CodeSigning::adHocFlag) != 0;

    const auto satisfies = [&](const QString& requirement) {
        // A check that yields no status counts as not satisfied, so a failed check never names a
        // signer.
        const std::optional<int> status = m_facility.checkRequirement(path, requirement);
        return status && *status == CodeSigning::statusValid;
    };
    signer.apple = satisfies(appleRequirement());
    // The store requirement is only worth checking for code not signed by the
    // system maker itself.
    signer.macAppStore = !signer.apple && satisfies(macAppStoreRequirement());

    // An absent subject and a blank one both end up as an empty string.
    signer.subject = information->leafSubject.value_or(QString()).trimmed();
    return {signer};
}
