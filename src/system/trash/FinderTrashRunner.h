#pragma once

#include <QString>

#include <functional>
#include <variant>

// Moves an administrator-owned item to the Trash through the desktop's file
// manager, which asks for credentials itself, so the program never sees them.
// No file manager here can be scripted that way: outside tests every request
// is refused with the usual text, and the caller keeps the item in place.
namespace FinderTrashRunner {

namespace Answer {
struct Trashed {
    QString path; // where the item landed (empty when nothing was reported)
    bool operator==(const Trashed&) const = default;
};
struct Refused {
    QString message;
    bool operator==(const Refused&) const = default;
};
// The user cancelled or authorisation was denied; also the answer whenever
// nothing is asked (unit tests, fixture mode).
struct Declined {
    bool operator==(const Declined&) const = default;
};
// The system refused to let the program drive the file manager.
struct AutomationDenied {
    bool operator==(const AutomationDenied&) const = default;
};
} // namespace Answer

using Result = std::variant<Answer::Trashed, Answer::Refused, Answer::Declined, Answer::AutomationDenied>;

// "Couldn’t move this to the Trash."
QString refusalText();

// Blocks until the request is answered. Requests from any thread are asked
// one at a time; the switchboard's lock is never held while asking.
Result move(const QString& path);

// The asking itself, replaceable by tests; the default refuses.
using Asker = std::function<Result(const QString& path)>;
void setAskerForTesting(Asker asker); // an empty function restores the default

} // namespace FinderTrashRunner
