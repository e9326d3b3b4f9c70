/*
 * Turns the item count, byte total and session flag into a confirmation request, presents it, and
 * translates the prompt's answer into a TrashEmptyChoice. Nothing is emptied here; the completion
 * acts on the answer.
 */
#include "system/trashalert/TrashEmptyAlert.h"

#include "system/trash/TrashEmptyCopy.h"

namespace TrashEmptyAlert {

ConfirmPrompt::Request make(std::int64_t count, std::int64_t bytes, bool movedThisSession)
{
    return ConfirmPrompt::Request{TrashEmptyCopy::title(count), TrashEmptyCopy::body(bytes, movedThisSession),
                                  TrashEmptyCopy::emptyTitle(), ConfirmPrompt::Style::informational,
                                  ConfirmPrompt::Tint::trash};
}

void ask(std::int64_t count, std::int64_t bytes, bool movedThisSession,
         std::function<void(TrashEmptyChoice)> completion, QWindow* on)
{
    ConfirmPrompt::present(make(count, bytes, movedThisSession), on,
                           [completion = std::move(completion)](ConfirmPrompt::Choice choice) {
                               // The completion may be empty, and calling an empty std::function
                               // would throw. Any choice other than proceed becomes cancel.
                               if (completion)
                                   completion(choice == ConfirmPrompt::Choice::proceed ? TrashEmptyChoice::empty
                                                                                      : TrashEmptyChoice::cancel);
                           });
}

} // namespace TrashEmptyAlert
