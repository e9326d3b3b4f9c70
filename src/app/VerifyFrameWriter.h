#pragma once

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QString>

class QQuickWindow;

// Records where the program's windows are in the verification build (a run
// on a fixture home): each time a window is put on screen, every window with
// an identifier writes its frame into the fixture's preferences file under
// "NSWindow Frame <identifier>", as "{{x, y}, {width, height}}". Outside
// the verification build it does nothing. GUI thread only.
namespace VerifyFrameWriter {

// "{{10, 20}, {1320, 872}}".
QString frameText(const QRect& frame);

void record(const QHash<QString, QPointer<QQuickWindow>>& windows);

} // namespace VerifyFrameWriter
