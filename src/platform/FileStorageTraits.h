#pragma once

#include <QString>

#include <functional>

// What the Mac's file flags and resource values tell of an item that this
// host's file systems cannot: data held only in the cloud, a cloud item not
// downloaded, an item the system claims as its own beyond any permission, a
// folder shown as one document (a package). Here no item is any of these
// (packages are known by their extension alone); tests install other answers.
// Any thread.
namespace FileStorageTraits {

struct Probe {
    std::function<bool(const QString& path)> dataless;
    std::function<bool(const QString& path)> notDownloaded;
    std::function<bool(const QString& path)> restricted;
    std::function<bool(const QString& path)> package;
};

// The answers in force: the host's, or the ones a test installed. A copy, so
// a walk reads the switch once.
Probe current();

void setForTesting(Probe probe);
void resetForTesting();

} // namespace FileStorageTraits
