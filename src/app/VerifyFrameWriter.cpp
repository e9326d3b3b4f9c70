/*
 * Writes the frame of each named, living window into the fixture home's preferences, once the
 * fixture home and the bundle identifier have passed the check.
 */
#include "app/VerifyFrameWriter.h"

#include "system/runtime/LarkspanRuntime.h"
#include "system/runtime/VerifyWindowPreferences.h"

#include <QQuickWindow>

namespace VerifyFrameWriter {

QString frameText(const QRect& frame)
{
    return QStringLiteral("{{%1, %2}, {%3, %4}}").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
}

void record(const QHash<QString, QPointer<QQuickWindow>>& windows)
{
    const std::optional<QString> home = LarkspanRuntime::fixtureHome();
    if (!home || !VerifyWindowPreferences::shouldInstall(VerifyWindowPreferences::processBundleIdentifier(), home))
        return;
    for (auto it = windows.cbegin(); it != windows.cend(); ++it) {
        // The QPointer turns null when its window is destroyed, so a leftover entry is skipped.
        if (it.key().isEmpty() || !it.value())
            continue;
        // frameGeometry() includes the window manager's frame, which geometry() leaves out.
        VerifyWindowPreferences::write(*home, QStringLiteral("NSWindow Frame ") + it.key(),
                                       frameText(it.value()->frameGeometry()));
    }
}

} // namespace VerifyFrameWriter
