/*
 * Computes figures, warning texts and tick changes over the categories and items of one scan. The
 * sums and counts walk the stored lists on each call, so they follow the ticks with nothing
 * cached. cleanRequest() turns ticks into Trash paths and simulator identifiers, and both alert
 * texts take their path count from it. Ticks change through the toggles, which leave protected
 * items alone, and through reapplyWhitelist(), which unticks what it protects. Indexes kept for
 * toggleItemAt() go stale once dropTrashEntries() has removed something.
 */
#include "junk/SystemJunkPlan.h"

#include "design/formats/ByteFormat.h"
#include "junk/JunkWhitelist.h"

#include <QSet>

namespace {

using Item = SystemJunkPlan::Item;

// Bytes an item adds to the ordinary totals.
double countedBytes(const Item& item)
{
    // An item counted under another entry gives 0, so its bytes are not added twice.
    return item.sizeKnown && item.countsInTotal ? item.bytes : 0;
}

// Trash items never join a clean: emptying the Trash is asked separately.
bool isTrashItem(const SystemJunkPlan::Category& category, const Item& item)
{
    // Either mark is enough: an item that carries the trash category is Trash even when it is
    // filed under another kind.
    return category.kind == JunkCategory::trash || item.category == JunkCategory::trash;
}

// Risky items are left out so that one tick on the category cannot sweep them in. They can still
// be ticked singly through toggleItemAt().
bool isEligibleForCategoryTick(const Item& item)
{
    return !item.protection && item.safety != JunkSafety::risky;
}

bool isRuntimeDeletion(const Item& item)
{
    // These are the tests by which cleanRequest() picks a runtime. Change both together, or the
    // warning no longer describes what is deleted.
    return item.isSelected && !item.protection && item.removal.simulatorIdentifier();
}

QStringList unique(const QStringList& values)
{
    // The first of equal values keeps its place: a, b, a gives a, b. The set only remembers what
    // was seen, since a QSet has no order to rely on.
    QStringList result;
    QSet<QString> seen;
    for (const QString& value : values) {
        if (!seen.contains(value)) {
            seen.insert(value);
            result.append(value);
        }
    }
    return result;
}

// Sentence 1 of the confirmation: the Trash move of n paths.
QString trashSentence(qsizetype n)
{
    return QString::number(n) + QStringLiteral(" selected ")
        + (n == 1 ? QStringLiteral("item") : QStringLiteral("items"))
        + QStringLiteral(" will be moved to the Trash. You can put them back from Finder.");
}

} // namespace

QString SystemJunkPlan::Item::title() const
{
    // An empty name counts as no name.
    if (name && !name->isEmpty())
        return *name;
    // The last component as a file URL names it: trailing slashes do not count.
    qsizetype end = path.size();
    // "/a/b//" has 6 characters; end drops to 4, which leaves "/a/b" and the title "b". Stopping
    // at 1 keeps the root's own slash.
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QString trimmed = path.left(end);
    // The root has nothing after its slash, so the last line would give an empty title.
    if (trimmed == QLatin1String("/"))
        return trimmed;
    // Without a slash lastIndexOf() gives -1, so mid(0) returns the whole text.
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

double SystemJunkPlan::Category::totalBytes() const
{
    // Ticks and protection play no part: a protected item counts too.
    double sum = 0;
    for (const Item& item : items)
        sum += countedBytes(item);
    return sum;
}

QList<SystemJunkPlan::Item> SystemJunkPlan::items() const
{
    // The result holds copies, so changing an item in it leaves the plan as it was.
    QList<Item> all;
    for (const Category& category : categories)
        all.append(category.items);
    return all;
}

double SystemJunkPlan::totalBytes() const
{
    double sum = 0;
    for (const Category& category : categories)
        sum += category.totalBytes();
    return sum;
}

double SystemJunkPlan::selectedBytes() const
{
    double sum = 0;
    for (const Category& category : categories) {
        for (const Item& item : category.items) {
            // A Trash item is passed over even if its tick is set, as cleanRequest() does with its
            // path.
            if (item.isSelected && !isTrashItem(category, item))
                sum += countedBytes(item);
        }
    }
    return sum;
}

double SystemJunkPlan::reviewBytes() const
{
    double sum = 0;
    for (const Category& category : categories) {
        for (const Item& item : category.items) {
            // Tests sizeKnown itself instead of calling countedBytes(), so items counted under
            // another entry add their bytes here. The sum is therefore not always a part of
            // totalBytes().
            if (item.safety != JunkSafety::safe && item.sizeKnown)
                sum += item.bytes;
        }
    }
    return sum;
}

int SystemJunkPlan::selectedReviewCount() const
{
    int count = 0;
    for (const Category& category : categories) {
        for (const Item& item : category.items)
            count += item.isSelected && item.safety == JunkSafety::review ? 1 : 0;
    }
    return count;
}

int SystemJunkPlan::protectedCount() const
{
    int count = 0;
    for (const Category& category : categories) {
        for (const Item& item : category.items)
            count += item.protection ? 1 : 0;
    }
    return count;
}

SystemJunkPlan::SelectionState SystemJunkPlan::selectionState(const Category& category) const
{
    qsizetype eligible = 0;
    qsizetype ticked = 0;
    for (const Item& item : category.items) {
        // Skipped items enter neither count, so a category can read as all while a risky item in
        // it is unticked.
        if (!isEligibleForCategoryTick(item))
            continue;
        ++eligible;
        ticked += item.isSelected ? 1 : 0;
    }
    // Without this test, 0 ticked of 0 eligible would compare equal below and read as all.
    if (eligible == 0 || ticked == 0)
        return SelectionState::none;
    return ticked == eligible ? SelectionState::all : SelectionState::some;
}

SystemJunkCleanRequest SystemJunkPlan::cleanRequest() const
{
    QStringList paths;
    QStringList runtimes;
    for (const Category& category : categories) {
        for (const Item& item : category.items) {
            // Protection is checked again here, so a tick on a protected item has no effect on the
            // request.
            if (!item.isSelected || item.protection)
                continue;
            // A runtime is requested by identifier and not by path, because its path may be a mere
            // placeholder.
            if (const QString* identifier = item.removal.simulatorIdentifier())
                runtimes.append(*identifier);
            else if (!isTrashItem(category, item))
                paths.append(item.path);
        }
    }
    // Repeats are removed across categories: a path ticked in two of them is requested once.
    return {unique(paths), unique(runtimes)};
}

std::optional<QString> SystemJunkPlan::runtimeDeletionWarning() const
{
    QStringList listed;
    for (const Category& category : categories) {
        for (const Item& item : category.items) {
            if (!isRuntimeDeletion(item))
                continue;
            const QString size = item.sizeKnown ? ByteFormat::string(item.bytes) : QStringLiteral("size unknown");
            listed.append(item.title() + QStringLiteral(" (") + size + QLatin1Char(')'));
        }
    }
    // No value means no runtime is to be deleted; runtimePrompt() then gives no alert.
    if (listed.isEmpty())
        return std::nullopt;
    const QString pronoun = listed.size() == 1 ? QStringLiteral("it") : QStringLiteral("them");
    return listed.join(QStringLiteral(", "))
        + QStringLiteral(" will be deleted permanently. The Trash cannot restore ") + pronoun
        + QStringLiteral(". You can download ") + pronoun + QStringLiteral(" again from Xcode.");
}

QString SystemJunkPlan::confirmationMessage() const
{
    QStringList sentences;
    // Counts the request's paths, not the ticks: two ticked items with the same path count as 1.
    if (const qsizetype n = cleanRequest().paths.size(); n > 0)
        sentences << trashSentence(n);
    if (const std::optional<QString> warning = runtimeDeletionWarning())
        sentences << *warning;
    // This count may overlap the first sentence: 5 paths of which 2 are marked Review read as 5
    // items moved, then 2 items marked.
    if (const int k = selectedReviewCount(); k > 0)
        sentences << QString::number(k) + QStringLiteral(" selected ")
                         + (k == 1 ? QStringLiteral("item is") : QStringLiteral("items are"))
                         + QStringLiteral(" marked Review, such as backups or installers.");
    if (sentences.isEmpty())
        return QStringLiteral("Nothing is selected.");
    return sentences.join(QLatin1Char(' '));
}

std::optional<SystemJunkRuntimePrompt> SystemJunkPlan::runtimePrompt() const
{
    const std::optional<QString> warning = runtimeDeletionWarning();
    if (!warning)
        return std::nullopt;
    const qsizetype n = cleanRequest().paths.size();
    SystemJunkRuntimePrompt prompt;
    prompt.title = QStringLiteral("Delete simulator runtimes?");
    // The permanent deletion is named first here, while confirmationMessage() starts with the
    // Trash move.
    prompt.message = n > 0 ? *warning + QLatin1Char(' ') + trashSentence(n) : *warning;
    prompt.cancelTitle = QStringLiteral("Cancel");
    // The button names the Trash move only when paths go along with the runtimes.
    prompt.destructiveTitle =
        n > 0 ? QStringLiteral("Delete Runtimes and Move to Trash") : QStringLiteral("Delete Runtimes");
    prompt.cancelIsDefault = true;
    prompt.destructiveKeyEquivalent = QString();
    return prompt;
}

double SystemJunkPlan::successFigureBytes(const SystemJunkCleanReport& report) const
{
    // A report row is matched by path alone, so the plan must still hold its Trash entries when
    // this is called. Call it before dropTrashEntries() takes them out.
    QSet<QString> trashPaths;
    for (const Category& category : categories) {
        if (category.kind != JunkCategory::trash)
            continue;
        for (const Item& item : category.items)
            trashPaths.insert(item.path);
    }
    double sum = 0;
    for (const SystemJunkCleanReport::Row& row : report.rows) {
        // With OK rows of 300 and 200 bytes, the second already in the Trash, and a 100-byte row
        // of another status, the figure is 300.
        if (row.status == CleanRowText::kOk && !trashPaths.contains(row.path))
            sum += row.bytes;
    }
    return sum;
}

std::optional<std::pair<qsizetype, qsizetype>> SystemJunkPlan::location(const QString& path) const
{
    // A linear search in plan order; if a path occurs twice, the first place is returned.
    for (qsizetype c = 0; c < categories.size(); ++c) {
        const QList<Item>& items = categories.at(c).items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (items.at(i).path == path)
                return std::pair{c, i};
        }
    }
    return std::nullopt;
}

void SystemJunkPlan::toggleItem(const QString& path)
{
    // An unknown path changes nothing.
    const auto found = location(path);
    if (found)
        toggleItemAt(found->first, found->second);
}

void SystemJunkPlan::toggleItemAt(qsizetype categoryIndex, qsizetype itemIndex)
{
    // The category index is tested first, since at() needs a valid one. An old index that is still
    // in range passes and reaches whatever item stands there now.
    if (categoryIndex < 0 || categoryIndex >= categories.size()
        || itemIndex < 0 || itemIndex >= categories.at(categoryIndex).items.size())
        return;
    Category& category = categories[categoryIndex];
    Item& item = category.items[itemIndex];
    // Clears the tick instead of only refusing the change, so a Trash item that was somehow ticked
    // ends up unticked.
    if (isTrashItem(category, item)) {
        item.isSelected = false;
        return;
    }
    if (item.protection)
        return;
    item.isSelected = !item.isSelected;
}

void SystemJunkPlan::toggleCategory(JunkCategory kind)
{
    for (Category& category : categories) {
        if (category.kind != kind)
            continue;
        if (kind == JunkCategory::trash) {
            for (Item& item : category.items)
                item.isSelected = false;
            return;
        }
        // The state is read in full before any tick changes, because the new value depends on all
        // eligible items.
        bool anyEligible = false;
        bool allTicked = true;
        for (const Item& item : category.items) {
            if (!isEligibleForCategoryTick(item))
                continue;
            anyEligible = true;
            allTicked = allTicked && item.isSelected;
        }
        if (!anyEligible)
            return;
        // One gap is enough to tick everything: on, off, on becomes all on, and a second call
        // turns all off. Risky and protected items keep their ticks.
        for (Item& item : category.items) {
            if (isEligibleForCategoryTick(item))
                item.isSelected = !allTicked;
        }
        return; // only the first category of the kind
    }
}

bool SystemJunkPlan::dropTrashEntries(const QStringList& gone)
{
    const QSet<QString> deleted(gone.cbegin(), gone.cend());
    bool dropped = false;
    // Runs from the end because removeAt(c) shifts the later categories down; the indexes still to
    // be visited lie below c and stay valid.
    for (qsizetype c = categories.size() - 1; c >= 0; --c) {
        Category& category = categories[c];
        if (category.kind != JunkCategory::trash)
            continue;
        // removeIf() returns how many items it removed; with 0 the category is left as it is.
        if (category.items.removeIf([&](const Item& item) { return deleted.contains(item.path); }) == 0)
            continue;
        dropped = true;
        if (category.items.isEmpty())
            categories.removeAt(c);
    }
    return dropped;
}

void SystemJunkPlan::reapplyWhitelist(const QStringList& rules)
{
    for (Category& category : categories) {
        for (Item& item : category.items) {
            if (JunkWhitelist::matches(item.path, rules)) {
                // This also takes the place of a runningApp mark, since a rule wins over it.
                item.protection = Item::Protection::whitelist;
                item.isSelected = false;
            } else if (item.protection == Item::Protection::whitelist) {
                // Only a mark made by a rule is lifted here. The tick is not restored, so an item
                // that a rule had unticked stays off until it is ticked again.
                item.protection = std::nullopt;
            }
        }
    }
}

QString toString(SystemJunkPlan::Item::Protection protection)
{
    switch (protection) {
    case SystemJunkPlan::Item::Protection::whitelist: return QStringLiteral("whitelist");
    case SystemJunkPlan::Item::Protection::runningApp: return QStringLiteral("runningApp");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<SystemJunkPlan::Item::Protection> junkProtectionFromString(const QString& text)
{
    // Reading compares against toString(), so the texts stand in one place and must match exactly,
    // case included. A new protection must join this list, or its text will not be read back.
    for (auto protection : {SystemJunkPlan::Item::Protection::whitelist,
                            SystemJunkPlan::Item::Protection::runningApp}) {
        if (toString(protection) == text)
            return protection;
    }
    return std::nullopt;
}
