#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

#include <sys/stat.h>

// What the protection rules need from the system besides the path: the
// running programs (the process table) and the device of the root the
// rules measure against. Both are reads of the system, so the stores read
// them off the GUI thread and apply the rules to them there (RefusalVerdict).
struct RefusalFacts {
    QString root;                           // the root `rootDevice` is of
    std::optional<std::int32_t> rootDevice; // none when the root cannot be read
    QStringList runningBundles;

    // Reads both. Blocks: any thread but the GUI thread.
    static RefusalFacts read(const QString& root, const std::function<QStringList()>& runningBundles)
    {
        RefusalFacts facts;
        facts.root = root;
        struct stat st {};
        const QByteArray native = QFile::encodeName(root);
        if (!native.isEmpty() && !native.contains('\0') && ::lstat(native.constData(), &st) == 0)
            facts.rootDevice = static_cast<std::int32_t>(st.st_dev);
        if (runningBundles)
            facts.runningBundles = runningBundles();
        return facts;
    }
};
