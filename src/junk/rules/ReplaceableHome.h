#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

// A home-folder answer that the runtime switchboard can rebind (to a fixture
// home) while other threads read it. By default it is the current user's
// home folder, standardised.
class ReplaceableHome {
public:
    using Source = std::function<QString()>;

    QString resolve() const;
    // An empty source restores the default.
    void replace(Source source);

    static QString currentUserHome();

private:
    mutable std::mutex m_mutex; // guards m_source only
    std::shared_ptr<const Source> m_source;
};
