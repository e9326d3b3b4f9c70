#pragma once

#include "design/AppearanceSource.h"
#include "design/ConfirmPrompt.h"
#include "support/QmlHarness.h"
#include "support/TestEnvironment.h"
#include "system/runtime/LarkspanRuntime.h"

#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

// What the Dev Artifacts and Optimize screen tests share: finding drawn
// items, clicking them once the content takes clicks, answering prompts and
// rendering both appearances.
namespace ScreenTestSupport {

// Answers every prompt as told, and keeps what it was asked.
struct ScriptedPresenter : ConfirmPrompt::Presenter {
    ConfirmPrompt::Choice answer = ConfirmPrompt::Choice::cancel;
    QList<ConfirmPrompt::Request> asked;
    void present(const ConfirmPrompt::Request& request, QWindow*, ConfirmPrompt::Completion completion) override
    {
        asked.append(request);
        completion(answer);
    }
};

// The first item by objectName below `root`, delegates included.
inline QQuickItem* findNamed(QQuickItem* root, const QString& name)
{
    return QmlHarness::findItem(root, name);
}

// A fresh runtime, the light appearance, and every prompt answered by
// `presenter` until the test ends.
class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LarkspanRuntime::resetForTesting();
        AppearanceSource::instance().force(Appearance::light);
        ConfirmPrompt::installPresenter(&presenter);
    }
    void TearDown() override
    {
        ConfirmPrompt::installPresenter(nullptr);
        AppearanceSource::instance().force(std::nullopt);
        LarkspanRuntime::resetForTesting();
    }

    ScriptedPresenter presenter;
};

// What the item by that name shows, or a marker naming the missing item.
inline QString textOf(QmlHarness& harness, const QString& name)
{
    QQuickItem* found = findNamed(harness.window()->contentItem(), name);
    return found ? found->property("text").toString() : QStringLiteral("<missing %1>").arg(name);
}

// The busy panel stays a moment after the work ends and fades; until it has
// gone the content takes no click.
inline void awaitUnblocked(QmlHarness& harness)
{
    ASSERT_TRUE(TestEnvironment::waitUntil([&] {
        QQuickItem* layer = findNamed(harness.window()->contentItem(), QStringLiteral("busyLayer"));
        return !harness.root()->property("contentBlocked").toBool() && (!layer || !layer->isVisible());
    }));
    harness.settle(50);
}

inline void click(QmlHarness& harness, QQuickItem* target)
{
    ASSERT_NE(target, nullptr);
    awaitUnblocked(harness);
    harness.click(target);
}

// renders/<screen>-<name>-{light,dark}.png of the screen as it stands.
inline void renderBoth(QmlHarness& harness, const QString& screen, const QString& name)
{
    harness.renderBoth(screen + QLatin1Char('-') + name);
}

} // namespace ScreenTestSupport
