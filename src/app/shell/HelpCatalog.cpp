/*
 * Builds the text of the app's help topics as lists of typed blocks and searches it. Private
 * builder functions each return one topic, make() picks the builder, and a Catalogue runs make()
 * over the topics to fill an array. blocks() holds two catalogues, one worded for a system whose
 * settings panes can be opened and one for a system where they cannot, and returns a reference
 * into the one that fits. searchCorpus() flattens a topic to plain text, and filtered() keeps the
 * topics whose text contains the query. The blocks are built on the first call to blocks() and
 * then stay unchanged.
 */
#include "app/shell/HelpCatalog.h"

#include "design/formats/FigureText.h"
#include "design/formats/KeyText.h"
#include "platform/SystemSettings.h"

#include <array>

QString toString(HelpNoteKind kind)
{
    // There is no default label, so a compiler that checks enum switches can point out a kind
    // added to HelpNoteKind but not named here.
    switch (kind) {
    case HelpNoteKind::info: return QStringLiteral("info");
    case HelpNoteKind::warning: return QStringLiteral("warning");
    case HelpNoteKind::success: return QStringLiteral("success");
    }
    // Reached only by a value outside the three enumerators, such as one cast from an integer. It
    // falls back to info, which is also the default of HelpBlock::Note::kind.
    return QStringLiteral("info");
}

namespace HelpCatalog {

namespace {

using B = HelpBlock;
// Short names that let a builder write B::note(info, ...). They sit in the unnamed namespace, so
// they cannot clash with the same names in another source file.
constexpr auto info = HelpNoteKind::info;
constexpr auto warning = HelpNoteKind::warning;
constexpr auto success = HelpNoteKind::success;

// Takes no settings flag, because none of its sentences sends the reader to a system pane; both
// catalogues hold the same text for it. The promise in the closing note is given in more detail by
// safety(), so a change to how the reclaim screens confirm touches both.
QList<HelpBlock> welcome()
{
    // The order of the entries is the reading order and also the order in which searchCorpus()
    // joins them. B::bullets takes one braced list and makes a single block of five items, not
    // five blocks. Neighbouring string pieces are joined by the compiler without a gap, so the
    // space between two words at a source line break must be inside the quotes. QStringLiteral
    // stores the text as UTF-16 at compile time, which keeps the curly apostrophes intact.
    return {
        B::lede(QStringLiteral("Larkspan is a native Mac interface for the cleanup engine. You review each change "
                               "before it happens. Same safety rules, same operations log.")),
        B::body(QStringLiteral("Larkspan does not reimplement the cleanup engine’s cleaning logic and never modifies "
                               "the installed copy. It runs the cleanup engine, reads its machine-readable output, "
                               "and renders it.")),
        B::heading(QStringLiteral("What you can do")),
        B::bullets({
            QStringLiteral("See whether your Mac is healthy, and how much space you could reclaim."),
            QStringLiteral("Preview every cache, leftover and installer the cleanup engine would remove, then veto "
                           "any line."),
            QStringLiteral("Uninstall apps together with the hidden files they leave behind."),
            QStringLiteral("Trash rebuildable project artifacts and leftover disk images."),
            QStringLiteral("Walk a disk map, run maintenance tasks, and read the operations log."),
        }),
        B::note(info, QStringLiteral("Nothing destructive happens until you press a button that names the amount. "
                                     "Dry-run is the default posture of every reclaim screen.")),
    };
}

// The third step is the one that depends on settingsOpen. With true it names the two grants and
// says that the Dashboard banner leads to the panes; with false it says that the app reads what
// the account may read and that the banner lists what is missing. A search for Full Disk Access
// therefore matches this content in the first form and not in the second.
QList<HelpBlock> gettingStarted(bool settingsOpen)
{
    // The conditional in the permissions paragraph needs its parentheses: + binds tighter than ?:,
    // so without them the Recheck sentence would join the false text alone and be lost from the
    // true one. Both alternatives end in a space because the shared sentence starts without one.
    return {
        B::lede(QStringLiteral("Larkspan needs the cleanup engine. On first launch, if it is not already installed, "
                               "Larkspan installs it for you with Homebrew and then opens the dashboard.")),
        B::heading(QStringLiteral("1. Install the cleanup engine")),
        B::body(QStringLiteral("You usually do not have to do this yourself. If Larkspan cannot find the cleanup "
                               "engine, the setup screen has one button, Install cleanup engine. Progress stays on "
                               "that screen.")),
        B::heading(QStringLiteral("2. Open Larkspan")),
        B::body(QStringLiteral("The sidebar shows the detected version when one is available. If Larkspan still "
                               "cannot find the cleanup engine, open Settings and use the Cleanup Engine tab.")),
        B::heading(QStringLiteral("3. Grant permissions")),
        B::body((settingsOpen ? QStringLiteral("macOS will not let Larkspan see caches, app leftovers or Downloads "
                                               "until you grant Full Disk Access and Files & Folders. The Dashboard "
                                               "banner walks you to the right System Settings panes. ")
                              : QStringLiteral("Larkspan sees caches, app leftovers and Downloads as far as your "
                                               "account may read them. The Dashboard banner lists what is missing. "))
                + QStringLiteral("If Recheck does not clear it, quit Larkspan and open it again.")),
        B::heading(QStringLiteral("4. Review, then act")),
        B::body(QStringLiteral("Start on the Dashboard. When reclaimable space looks worth it, open Clean, or jump "
                               "from the menu bar HUD. Every destructive screen scans first.")),
        B::note(warning, QStringLiteral("Larkspan is not sandboxed. It launches the cleanup engine outside its bundle "
                                        "and touches paths in your home folder. That is expected for a local front "
                                        "end.")),
    };
}

// The text is the same in both catalogues: it says when the permissions banner appears but not
// what can be opened from it, which gettingStarted() and permissions() cover. The screen names in
// the bullets are typed out and not taken from title(), so renaming a feature means editing them
// here.
QList<HelpBlock> dashboard()
{
    return {
        B::lede(QStringLiteral("The Dashboard answers one question: is this Mac OK, and what should I do about it?")),
        B::body(QStringLiteral("The health ring is the cleanup engine’s score. CPU, memory, disk, thermals, battery "
                               "and uptime fold into one number. Next to it, reclaimable space comes from a Clean "
                               "dry-run. Recent activity comes from the operations history.")),
        B::heading(QStringLiteral("What to click")),
        B::bullets({
            QStringLiteral("The reclaim card jumps to Clean with the current preview."),
            QStringLiteral("Tiles for Uninstall, Dev Artifacts, Installers and Disk Map open those screens."),
            QStringLiteral("The permissions banner appears only when Full Disk Access or Downloads & Desktop access "
                           "is missing."),
        }),
        B::note(info, QStringLiteral("The first Clean scan can take a little while. Larkspan shows progress while the "
                                     "cleanup engine prepares its preview.")),
    };
}

// The two-second default is plain text, not read from the setting, and the Live Status subtitle in
// Feature.cpp states it too. settings() gives the allowed range as 1–10 seconds. A changed default
// or range has to be carried to these places by hand.
QList<HelpBlock> status()
{
    // KeyText::keys runs while the catalogue is being built, so the wording it returns at that
    // moment stays in the block and is also what the search sees. The shortcut lands in the middle
    // of a paragraph: the text before it ends in a space and the text after it starts with one.
    return {
        B::lede(QStringLiteral("Live Status is the cleanup engine’s dashboard, polled on a timer. It does not change "
                               "anything on your Mac.")),
        B::heading(QStringLiteral("What you see")),
        B::bullets({
            QStringLiteral("CPU per core, labelled P and E on Apple Silicon."),
            QStringLiteral("Memory pressure, disk I/O, network, power and thermals."),
            QStringLiteral("Top processes, switchable between CPU and memory."),
            QStringLiteral("Process alerts when something holds high CPU for a sustained window."),
        }),
        B::body(QStringLiteral("Refresh interval defaults to two seconds. Settings ▸ General lets you slow it down if "
                               "you want less CPU from the HUD itself. ")
                + KeyText::keys(QStringLiteral("Ctrl+Shift+R"))
                + QStringLiteral(" refreshes immediately. The time of the last sample is on this screen, and on the "
                                 "Dashboard health card.")),
    };
}

// The chip limits are written out as text and do not follow any constant. The higher of two values
// means that the fixed amount rules small volumes and the percentage rules large ones. On a 100 GB
// volume Low begins under 15 GB, since 10 percent is only 10 GB, and Critical under 5 GB, since 3
// percent is 3 GB. On a 500 GB volume the limits are 50 GB and 15 GB. For Low the two rules meet
// at 150 GB.
QList<HelpBlock> driveHealth(bool settingsOpen)
{
    // The no-break spaces in the figures keep a number and its unit on one line when the text
    // wraps; searchCorpus() turns them into plain spaces, so typing 15 GB still finds the page. In
    // the last list the flag swaps one whole bullet: the Back Up Now sentence needs a settings
    // pane and the Learn More sentence does not, so the latter is repeated in both texts. That
    // conditional is a complete list element between commas and needs no parentheses.
    return {
        B::lede(QStringLiteral("Drive Health shows free space on each volume and the condition of the drives "
                               "Larkspan can read.")),
        B::heading(QStringLiteral("What the chips mean")),
        B::body(QStringLiteral("Low means free space is under the higher of 15\u00a0GB and 10 percent of the volume. "
                               "Critical means free space is under the higher of 5\u00a0GB and 3 percent. The chip uses "
                               "the space macOS can free for important work, including purgeable space.")),
        B::heading(QStringLiteral("Drive condition")),
        B::body(QStringLiteral("Verified means the drive reported a healthy SMART status. Failing means it asked you "
                               "to back up. Not available for this drive means this Mac cannot read SMART for that "
                               "disk. That is not an error, and it is not a failure.")),
        B::body(QStringLiteral("Drive Health reads cycle count and maximum capacity from the AppleSmartBattery entry "
                               "in the I/O Registry. The read does not change the battery.")),
        B::heading(QStringLiteral("Alerts")),
        B::body(QStringLiteral("Storage alerts start off. Turn them on from Settings, on the Storage Alerts tab. "
                               "Larkspan can then notify you about low space, a failing drive, or a battery that "
                               "needs service. A battery reading below 80 percent notifies only when you turn that "
                               "rule on, and only when capacity crosses below 80.")),
        B::heading(QStringLiteral("While Larkspan is open")),
        B::body(QStringLiteral("Checks run while Larkspan is open. Larkspan Watch is not running yet. Drive Health "
                               "does not delete or move files.")),
        B::note(info, QStringLiteral("After you empty the Trash or clean junk, Drive Health notices the freed space on "
                                     "its next check while Larkspan is open. It does not wait for a separate "
                                     "helper.")),
        B::bullets({
            QStringLiteral("Check Now reads free space and drive condition again. It has no keyboard shortcut."),
            settingsOpen ? QStringLiteral("Back Up Now opens Time Machine settings. Learn More opens this page.")
                         : QStringLiteral("Learn More opens this page."),
            QStringLiteral("Snooze for 7 Days holds a failing-drive alert. Snooze 24 h holds a low-space alert."),
            QStringLiteral("Drive Health does not delete files, and it does not move them."),
        }),
    };
}

// This is the one topic that closes with a success note; the notes elsewhere are info or warning.
// Its bullets describe a permanent action, deleting an unavailable simulator runtime, which
// safety() lists among the exceptions to the Trash, so the two texts have to change together.
QList<HelpBlock> clean()
{
    // A bullet stays one item however many sentences it holds. A search phrase may therefore run
    // from one sentence of a bullet into the next, but not from one bullet into another, because
    // searchCorpus() puts a line break between items.
    return {
        B::lede(QStringLiteral("System Junk scans caches, logs, Trash, downloads, developer leftovers, and device "
                               "backups, then waits for you to confirm before anything is removed.")),
        B::heading(QStringLiteral("How a cleanup runs")),
        B::bullets({
            QStringLiteral("Rescan builds a preview. Safe categories start selected. Backups and installers start "
                           "off."),
            QStringLiteral("Uncheck a category or a single path to keep it. Protect adds that path to the skip list."),
            QStringLiteral("Items that belong to an app that is running cannot be selected."),
            QStringLiteral("Dry run on the header switch scans again and does not remove anything."),
            QStringLiteral("Confirming removes only the paths still selected in the preview. Nothing outside that "
                           "list is touched, and the history records what actually disappeared."),
            QStringLiteral("Everything System Junk removes goes to the Trash. Larkspan does not clean /usr, /private, "
                           "or /opt, and this screen does not ask for an admin password."),
            QStringLiteral("Cancel stops a cleanup between items. Work that already finished stays finished."),
            QStringLiteral("Unavailable simulator runtimes are marked Risky. Ticking Developer Junk does not select "
                           "them. Deleting one is permanent. The confirmation names each runtime and its size, and "
                           "says you can download it again from Xcode. Cancel is the default."),
        }),
        B::heading(QStringLiteral("What is left out")),
        B::body(QStringLiteral("Unused app localizations are not removed. Thinning them can break an app’s code "
                               "signature.")),
        B::note(success, QStringLiteral("Removed files go to the Trash, so you can put them back from Finder.")),
    };
}

// The flag changes only the end of the bullet about applications an administrator owns. With true
// the reader learns which permission the detail names; with false the reader is told to move the
// application by hand. The rest, including the condition about Full Disk Access for containers, is
// shared by both catalogues.
QList<HelpBlock> uninstall(bool settingsOpen)
{
    // In that bullet the common text stops at a comma and a space, and each alternative finishes
    // the sentence, so an alternative must read on from the comma and bring its own full stop. The
    // parentheses keep the flag from being added to the string before it is tested. The joined
    // result is a single bullet.
    return {
        B::lede(QStringLiteral("Uninstall lists applications in /Applications and your Applications folder, then "
                               "shows the files each one leaves behind. Nothing is removed until you confirm.")),
        B::heading(QStringLiteral("Leftovers")),
        B::bullets({
            QStringLiteral("A file that matches the app’s bundle id starts selected, except settings and other "
                           "personal data."),
            QStringLiteral("A match on the app’s name alone stays unselected until you tick it."),
            QStringLiteral("Untick anything you want to keep. Reset removes the selected files and leaves the "
                           "application in place."),
            QStringLiteral("Leftovers finds data whose application is already gone. System applications are not "
                           "listed."),
        }),
        B::heading(QStringLiteral("Before anything is removed")),
        B::bullets({
            QStringLiteral("Every selected running application is asked to quit. Force Quit is offered only for the "
                           "ones that stay open, names each of them, and warns that unsaved changes will be lost. "
                           "Larkspan does not force quit on its own, and it does not quit itself or a system "
                           "application."),
            QStringLiteral("Removed files go to the Trash, so you can put them back."),
            QStringLiteral("An application an administrator owns asks for your password and then goes to the Trash. "
                           "Cancel leaves it in place. Larkspan then explains that and offers Show in Finder. If "
                           "macOS will not let Larkspan control Finder, that explanation and Show in Finder stay, ")
                + (settingsOpen ? QStringLiteral("and the detail says Allow Larkspan to control Finder in System "
                                                 "Settings.")
                                : QStringLiteral("so you can move it yourself.")),
            QStringLiteral("Containers stay put until Full Disk Access is granted."),
            QStringLiteral("Package receipts and login items that are not launch agents are left in place. Launch "
                           "daemons and privileged helpers need an administrator, so they stay too."),
        }),
        B::note(warning, QStringLiteral("Look through the list before you confirm. Personal files start unselected "
                                        "because they can be documents and settings.")),
    };
}

// Sets the app's screen, which moves folders to the Trash, against a purge in the terminal, which
// deletes them for good. safety() counts that terminal purge among the permanent deletions, so
// both texts rest on the same distinction. The seven-day rule is plain text: a project touched six
// days ago starts unselected, while one left alone for eight days does not fall under it.
QList<HelpBlock> purge()
{
    return {
        B::lede(QStringLiteral("Dev Artifacts finds rebuildable project output — node_modules, target, .build, venv, "
                               "dist and similar — grouped by project.")),
        B::body(QStringLiteral("Larkspan scans the cleanup engine’s path list, falling back to the usual project "
                               "folders such as ~/Projects, ~/GitHub and ~/dev. Scan Paths… reveals that list so you "
                               "can add directories.")),
        B::heading(QStringLiteral("Safety that differs from the CLI")),
        B::bullets({
            QStringLiteral("Projects touched in the last seven days start unselected."),
            QStringLiteral("Everything Larkspan removes here goes to the Trash."),
            QStringLiteral("A terminal purge of these folders deletes build artifacts permanently. The app is "
                           "stricter."),
        }),
        B::note(info, QStringLiteral("These folders are meant to be regenerated by your toolchain. Trashing them does "
                                     "not delete source.")),
    };
}

// Sends the reader to the permissions topic by its menu path, typed as text and not linked, so a
// renamed topic or menu has to be changed here too. No settings flag is needed, as the reader is
// directed to another help page and not to a system pane. The file types repeat those in the
// Installers subtitle in Feature.cpp.
QList<HelpBlock> installers()
{
    return {
        B::lede(QStringLiteral("Installers finds leftover disk images and packages: .dmg, .pkg, .iso, .xip and large "
                               ".zip files.")),
        B::body(QStringLiteral("Larkspan looks in Downloads, Desktop, the Homebrew cache and iCloud Drive. Source "
                               "tiles at the top show how the weight is split. Selected files move to the Trash.")),
        B::note(warning, QStringLiteral("Downloads & Desktop access is required. If the list looks empty and you know "
                                        "installers are there, open Help ▸ Permissions.")),
    };
}

// The first bullet defines the three views. Big depends on the size the user picks, Forgotten has
// a fixed floor of 10 MB plus the time the user picks, and Both is the overlap. With 1 GB picked,
// a 400 MB file left untouched for longer than the picked time is listed under Forgotten but not
// under Big or Both. An 8 MB file is then in none of the views, however old it is.
QList<HelpBlock> bigForgotten()
{
    // The bullet that ends with Reveal in Finder is put together from fixed text, the shortcut and
    // a full stop. The comma after the last piece ends the list element, so the three pieces make
    // one item and the full stop follows the shortcut without a space.
    return {
        B::lede(QStringLiteral("Big & Forgotten Files lists large files and files you have not opened in a while. "
                               "Nothing is selected until you tick it, and Move to Trash is the only way anything "
                               "leaves.")),
        B::bullets({
            QStringLiteral("Big shows files at or over the size you pick. Forgotten shows files of at least 10\u00a0MB "
                           "that have not been opened, changed or added within the time you pick. Both shows files "
                           "that are both."),
            QStringLiteral("Locked rows stay in place. An application stays locked and offers Uninstall Instead. "
                           "Mail, Messages, keychains, and similar Library folders stay locked. Other rows inside "
                           "your Library are app data, and you can tick those one at a time."),
            QStringLiteral("Filter by kind, location, or a name. Clear filters puts the full view back."),
            QStringLiteral("Review lists what you ticked. The same safety check runs again just before each move."),
            QStringLiteral("Undo puts the last file back when its original place is free and the Trash still has "
                           "that file. Reveal in Finder is ")
                + KeyText::keys(QStringLiteral("Ctrl+R")) + QLatin1Char('.'),
            QStringLiteral("The list updates while this screen is open. The line by Refresh names when the results "
                           "last changed."),
            QStringLiteral("Space previews the selected file. A file stored only in iCloud asks before it "
                           "downloads."),
            QStringLiteral("A file an open app is using stays on disk and is named."),
            QStringLiteral("Time Machine volumes stay off the scope list. Backups.backupdb folders and backupbundle "
                           "bundles stay protected."),
            QStringLiteral("Spotlight can show a first list while the scan runs. Those rows say Indexing until the "
                           "scan confirms the size on disk."),
        }),
        B::note(info, QStringLiteral("Space is freed when you empty the Trash.")),
    };
}

// The undo bullet sets the shortcut into its sentence as status() does, with a space on either
// side. The topic takes no flag: it says that a banner reports when Full Disk Access is off, but
// names no system pane to open. The ten seconds for the notice are typed here and follow no
// constant.
QList<HelpBlock> analyze()
{
    return {
        B::lede(QStringLiteral("Disk Map opens on your home folder and shows what fills it as a treemap, a sunburst "
                               "or a list, with the largest files beside it. Whole disk measures the entire data "
                               "volume. On either view, select an item to review it. Move to Trash is the only way "
                               "anything leaves the disk, and nothing is deleted outright.")),
        B::heading(QStringLiteral("Using the map")),
        B::bullets({
            QStringLiteral("The map appears as the scan runs. Open goes into a folder; the review panel is where you "
                           "decide."),
            QStringLiteral("System locations, your home folder, and Larkspan itself stay put. The same check runs "
                           "again just before a move."),
            QStringLiteral("On Whole disk, a move can be undone for ten seconds from the notice, and after that with "
                           "Undo or ")
                + KeyText::keys(QStringLiteral("Ctrl+Z")) + QStringLiteral(" until you quit."),
            QStringLiteral("If Full Disk Access is off, a banner says so. Some folders are then missing. Larkspan "
                           "never asks for an administrator password here."),
        }),
        B::body(QStringLiteral("This screen is for finding weight, not for bulk cleanup. Use System Junk, Dev "
                               "Artifacts or Installers when you already know the category.")),
    };
}

// The sentences about disk verification staying off appear word for word in settings() as well, so
// an edit to one belongs in the other. The list of what moves to the Trash is prose with no tie to
// the task list in code; a new task that moves files needs its own mention here.
QList<HelpBlock> optimize()
{
    return {
        B::lede(QStringLiteral("Optimize runs the tasks you tick. The confirmation names each one, including anything "
                               "it moves to the Trash. Unticked tasks do not run.")),
        B::heading(QStringLiteral("What moves to the Trash")),
        B::bullets({
            QStringLiteral("Quick Look caches, old saved application states, corrupt third-party preferences, and "
                           "corrupt shared file lists move to the Trash."),
            QStringLiteral("Mail, Safari, and Messages databases are compacted only when that app is not running."),
        }),
        B::heading(QStringLiteral("Privileges")),
        B::bullets({
            QStringLiteral("DNS flush is a separate opt-in. It asks for an admin password, runs absolute commands, "
                           "and then drops the admin timestamp."),
            QStringLiteral("Disk verification stays off. diskutil verifyVolume cannot be interrupted and can freeze "
                           "the Mac."),
        }),
        B::note(info, QStringLiteral("Unticking a task applies to this check only. Exclusions… opens the exclusions "
                                     "list. A task listed there stays unticked on the next check.")),
    };
}

// One sentence depends on the flag: the invitation to open Login Items settings. Where the panes
// cannot be opened, the bullet ends after saying that other apps' background items cannot be
// listed or toggled.
QList<HelpBlock> startup(bool settingsOpen)
{
    // The optional sentence carries its own leading space, so leaving it out leaves no trailing
    // blank on the bullet. Both arms of the conditional are QString, since QStringLiteral yields
    // one, and this gives the expression a single type that + can append. The ten-second recheck
    // in the next bullet is typed text, not a value read from the screen's timer.
    return {
        B::lede(QStringLiteral("Startup Items lists helpers that start in the background, and apps that open at "
                               "login. You can turn off a helper that belongs to your account, and turn it back "
                               "on.")),
        B::bullets({
            QStringLiteral("Turn Off leaves the file in place. Undo or Turn On puts it back."),
            QStringLiteral("If the app that owns a helper is running, Turn Off can ask that app to quit. You can say "
                           "no."),
            QStringLiteral("Move to Trash is only for a broken or unused helper in your LaunchAgents folder, and only "
                           "after you review it."),
            QStringLiteral("Open at Login stays unread until you press Show Open at Login. macOS asks permission to "
                           "talk to System Events then. After that, an item can be removed and put back."),
            QStringLiteral("Other apps' background items are a note only. macOS has no public API for them, and the "
                           "file that stores them can be read only by root. Larkspan cannot list or toggle them.")
                + (settingsOpen ? QStringLiteral(" Open Login Items settings to change them.") : QString()),
            QStringLiteral("A helper added while this screen is open shows up on its own. The list also checks again "
                           "every 10 seconds."),
            QStringLiteral("Scheduled commands shows how many lines are in your crontab. Larkspan does not change "
                           "them."),
            QStringLiteral("Helpers installed for every user, and system helpers, stay as they are."),
            QStringLiteral("Nothing on this screen asks for an administrator password, and nothing claims to make the "
                           "Mac start faster."),
        }),
        B::note(info, QStringLiteral("Space is freed when you empty the Trash.")),
    };
}

// The whole topic is fixed text. The filter names and the Reveal Log action are typed by hand, and
// safety() describes the same action, so a renamed button touches both.
QList<HelpBlock> history()
{
    return {
        B::lede(QStringLiteral("History is every session the cleanup engine has logged, with totals, a freed-per-day "
                               "chart, and recent deletions.")),
        B::body(QStringLiteral("Filter by Clean or Uninstall. Reveal Log opens the cleanup engine’s operations log in "
                               "Finder.")),
        B::note(info, QStringLiteral("If a cleanup seems to have done nothing, this screen and the operations log are "
                                     "the first place to look.")),
    };
}

// The word Settings here means the app's own window, not the system's panes, so the topic does not
// depend on the flag. settings() describes the same HUD switch under General; if the switch moves
// to another tab, both texts change.
QList<HelpBlock> menuBar()
{
    return {
        B::lede(QStringLiteral("The menu bar HUD is a glance: health ring, CPU, memory, disk, and a shortcut into "
                               "System Junk.")),
        B::bullets({
            QStringLiteral("Review System Junk opens the main window on System Junk."),
            QStringLiteral("Open Larkspan brings the main window forward."),
            QStringLiteral("Quit Larkspan leaves the HUD and the app."),
        }),
        B::body(QStringLiteral("Hide the HUD in Settings ▸ General if you would rather keep the menu bar empty. Status "
                               "still refreshes while the main window is open.")),
    };
}

// Two different things are called settings here. The tabs belong to the app's own window and are
// described in both catalogues. The flag is about the system's panes and changes only the
// Permissions paragraph, which drops the buttons into System Settings when they cannot be opened.
// Recheck is named in both forms, because the shared advice that follows relies on it.
QList<HelpBlock> settings(bool settingsOpen)
{
    // The first sentence puts the shortcut between round brackets: the opening one ends the first
    // literal and the closing one starts the last, so the pieces must be edited together. The tab
    // count is text and has to be changed by hand when a tab is added or removed. The Storage
    // Alerts tab is explained by driveHealth() and not here.
    return {
        B::lede(QStringLiteral("Settings lives in the standard Mac Settings window (")
                + KeyText::keys(QStringLiteral("Ctrl+,"))
                + QStringLiteral("), with four tabs. General includes Show Larkspan in the menu bar.")),
        B::heading(QStringLiteral("General")),
        B::body(QStringLiteral("Show or hide the menu bar HUD, and set how often Live Status polls (1–10 seconds). "
                               "Lower is smoother; higher uses less CPU.")),
        B::heading(QStringLiteral("Cleanup Engine")),
        B::bullets({
            QStringLiteral("Shows whether the cleanup engine is installed, and its version when one is available."),
            QStringLiteral("Choose… points Larkspan at a specific binary. Use Detected clears that override."),
            QStringLiteral("Disk verification stays off. diskutil verifyVolume cannot be interrupted and can freeze "
                           "the Mac."),
        }),
        B::heading(QStringLiteral("Permissions")),
        B::body((settingsOpen ? QStringLiteral("Full Disk Access and Downloads & Desktop, with buttons into System "
                                               "Settings and Recheck. ")
                              : QStringLiteral("Full Disk Access and Downloads & Desktop, with Recheck. "))
                + QStringLiteral("macOS never notifies apps when a Privacy grant changes, so press Recheck. If "
                                 "Recheck does not clear it, quit Larkspan and open it again.")),
        B::note(info, QStringLiteral("Larkspan never modifies the cleanup engine. Destructive work is written to its "
                                     "operations log.")),
    };
}

// The first three headings are the three rules that the opening sentence counts; the fourth
// gathers ways to protect a path and to read the log. A further rule would need that count
// changed. The Trash paragraph names the permanent deletions: Empty Trash, unavailable simulator
// runtimes and a terminal purge. It ends by saying that everything else goes to the Trash, so a
// new action that bypasses the Trash has to be added to the list.
QList<HelpBlock> safety()
{
    return {
        B::lede(QStringLiteral("Three rules govern every destructive action in Larkspan.")),
        B::heading(QStringLiteral("Nothing happens without a preview")),
        B::body(QStringLiteral("Every reclaim screen scans first and shows exactly what would go, path by path, with "
                               "sizes. The primary button always names the amount. Confirmations repeat that "
                               "amount.")),
        B::heading(QStringLiteral("The Trash is the undo button")),
        B::body(QStringLiteral("Larkspan moves items to the Trash. It permanently deletes when you choose Empty Trash "
                               "and confirm, when you remove an unavailable simulator runtime, and when a terminal "
                               "purge deletes build artifacts. Everything else goes to the Trash.")),
        B::heading(QStringLiteral("The cleanup engine stays in charge of what is safe")),
        B::body(QStringLiteral("System Junk moves the selected paths to the Trash. Running apps are checked again "
                               "immediately before each move.")),
        B::heading(QStringLiteral("Protect and audit")),
        B::bullets({
            QStringLiteral("Protect adds a path to the skip list. A protected path stays out of the next cleanup."),
            QStringLiteral("Reveal Log opens the cleanup engine’s operations log."),
            QStringLiteral("Running apps are protected during a cleanup."),
            QStringLiteral("When the cleanup engine cannot prove an item is safe, it skips or refuses it."),
        }),
    };
}

// The flag decides three passages: what the app does about a missing grant, how Full Disk Access
// is obtained, and whether reading Downloads or Desktop brings up a prompt. They have to agree,
// since a page that says there are no privacy settings cannot also send the reader to a pane. The
// closing paragraph is outside the choice because it points to the app's own Settings window.
QList<HelpBlock> permissions(bool settingsOpen)
{
    // The joins differ in where the space sits. In the first sentence the common text ends in a
    // space and each alternative completes it. In the Full Disk Access paragraph the choice stands
    // in the middle: the text before it brings the space, both alternatives end in a full stop,
    // and the shared Recheck sentence begins with a space. Each conditional is in parentheses
    // because the + beside it would otherwise take in part of it.
    return {
        B::lede(QStringLiteral("macOS does not let apps request Full Disk Access directly. Larkspan detects what is "
                               "missing and ")
                + (settingsOpen ? QStringLiteral("hands you the right System Settings pane.")
                                : QStringLiteral("lists it on the Dashboard."))),
        B::heading(QStringLiteral("Full Disk Access")),
        B::body(QStringLiteral("Lets System Junk, Uninstall and Dev Artifacts see caches, app leftovers and system "
                               "data outside your home folder. ")
                + (settingsOpen ? QStringLiteral("Grant it in System Settings ▸ Privacy & Security ▸ Full Disk Access, "
                                                 "then press Recheck.")
                                : QStringLiteral("This system has no privacy settings to grant it in: Larkspan reads "
                                                 "what your account may read. Press Recheck once that changes."))
                + QStringLiteral(" If Recheck does not clear it, quit Larkspan and open it again.")),
        B::heading(QStringLiteral("Downloads & Desktop")),
        B::body(QStringLiteral("Lets the Installers screen find stale .dmg, .pkg and .zip files there. ")
                + (settingsOpen ? QStringLiteral("macOS prompts the first time Larkspan reads either folder.")
                                : QStringLiteral("This system shows no prompt: Larkspan reads them as your account "
                                                 "may."))),
        B::note(info, QStringLiteral("Larkspan only reads what these grants allow. Nothing is removed until you "
                                     "approve a scan and press a button that names the amount.")),
        B::body(QStringLiteral("Open Settings ▸ Permissions for the same controls without leaving the app’s Settings "
                               "window.")),
    };
}

// Tells the reader where the credit is shown without repeating its wording, which comes from
// creditSentence(). The licence page it mentions is built by ziveLicense(); both topics say that
// the engine's source is not bundled, so a change in packaging affects both.
QList<HelpBlock> acknowledgments()
{
    return {
        B::lede(QStringLiteral("Larkspan is a native front end for the cleanup engine. The safety rules and the "
                               "operations log belong to that project.")),
        B::heading(QStringLiteral("Credit")),
        B::body(QStringLiteral("The short open-source credit, including the GPL attribution, is on About Larkspan and "
                               "on the Cleanup engine licence page.")),
        B::body(QStringLiteral("Larkspan does not bundle the cleanup engine source. It runs the copy you install and "
                               "does not modify that install.")),
        B::heading(QStringLiteral("Larkspan")),
        B::body(QStringLiteral("Larkspan is an independent front end. Help ▸ Cleanup engine licence quotes the GPL "
                               "warranty as it applies to the cleanup engine.")),
    };
}

// The page has three parts: the credit, passages quoted from the licence, and how the licence
// applies to the engine. The quoted passages run from the version line to the end of the preamble
// text and must not be reworded, even for house style. Their double hyphen and the spelling
// license therefore differ from the text around them.
QList<HelpBlock> ziveLicense()
{
    // The first block reuses creditSentence(), which is defined further down, so the page shows
    // the same wording as any other caller gets. The last link takes its address from gnuGplURL()
    // and converts it to text, because HelpBlock::Link stores a string and not a QUrl.
    return {
        B::lede(creditSentence()),
        B::body(QStringLiteral("Larkspan does not bundle the cleanup engine source. The text below is the licence "
                               "that covers the cleanup engine, quoted so you can read it without leaving the app.")),
        B::heading(QStringLiteral("GNU General Public License")),
        // The opening lines of the published licence, verbatim.
        B::body(QStringLiteral("Version 3, 29 June 2007")),
        B::body(QStringLiteral("Copyright (C) 2007 Free Software Foundation, Inc. <https://fsf.org/>")),
        B::body(QStringLiteral("Everyone is permitted to copy and distribute verbatim copies of this license "
                               "document, but changing it is not allowed.")),
        B::heading(QStringLiteral("Preamble")),
        B::body(QStringLiteral("The GNU General Public License is a free, copyleft license for software and other "
                               "kinds of works.")),
        B::body(QStringLiteral("The licenses for most software and other practical works are designed to take away "
                               "your freedom to share and change the works. By contrast, the GNU General Public "
                               "License is intended to guarantee your freedom to share and change all versions of a "
                               "program--to make sure it remains free software for all its users. We, the Free "
                               "Software Foundation, use the GNU General Public License for most of our software; it "
                               "applies also to any other work released this way by its authors. You can apply it to "
                               "your programs, too.")),
        B::body(QStringLiteral("When we speak of free software, we are referring to freedom, not price. Our General "
                               "Public Licenses are designed to make sure that you have the freedom to distribute "
                               "copies of free software (and charge for them if you wish), that you receive source "
                               "code or can get it if you want it, that you can change the software or use pieces of "
                               "it in new free programs, and that you know you can do these things.")),
        B::heading(QStringLiteral("How this applies to the cleanup engine")),
        B::body(QStringLiteral("The cleanup engine is free software: you can redistribute it and/or modify it under "
                               "the terms of the GNU General Public License as published by the Free Software "
                               "Foundation, version 3.")),
        B::body(QStringLiteral("The cleanup engine is distributed in the hope that it will be useful, but WITHOUT ANY "
                               "WARRANTY; without even the implied warranty of MERCHANTABILITY or FITNESS FOR A "
                               "PARTICULAR PURPOSE. See the GNU General Public License for more details.")),
        B::body(QStringLiteral("You should have received a copy of the GNU General Public License along with the "
                               "cleanup engine. If not, see the GNU licence page.")),
        // The licence file's address in the engine's repository is not known
        // here: the block keeps its title (search finds it) and draws nothing.
        B::link(QStringLiteral("Upstream LICENSE"), QString()),
        B::link(QStringLiteral("Full GNU GPL-3.0"), gnuGplURL().toString()),
    };
}

// `settingsOpen`: whether the system's settings panes open from here; the
// sentences that send the user to them, or name the buttons that open them,
// follow it, and say what this system does instead where they cannot.
QList<HelpBlock> make(HelpTopic topic, bool settingsOpen)
{
    // One case for each topic and no default, so a compiler that checks enum switches can point
    // out a topic without a builder. Six builders take the flag: gettingStarted, driveHealth,
    // uninstall, startup, settings and permissions. For the other topics the two catalogues hold
    // equal text. When a further builder comes to need the flag, its parameter and its case here
    // change together.
    switch (topic) {
    case HelpTopic::welcome: return welcome();
    case HelpTopic::gettingStarted: return gettingStarted(settingsOpen);
    case HelpTopic::dashboard: return dashboard();
    case HelpTopic::status: return status();
    case HelpTopic::driveHealth: return driveHealth(settingsOpen);
    case HelpTopic::clean: return clean();
    case HelpTopic::uninstall: return uninstall(settingsOpen);
    case HelpTopic::purge: return purge();
    case HelpTopic::installers: return installers();
    case HelpTopic::bigForgotten: return bigForgotten();
    case HelpTopic::analyze: return analyze();
    case HelpTopic::optimize: return optimize();
    case HelpTopic::startup: return startup(settingsOpen);
    case HelpTopic::history: return history();
    case HelpTopic::menuBar: return menuBar();
    case HelpTopic::settings: return settings(settingsOpen);
    case HelpTopic::safety: return safety();
    case HelpTopic::permissions: return permissions(settingsOpen);
    case HelpTopic::acknowledgments: return acknowledgments();
    case HelpTopic::ziveLicense: return ziveLicense();
    }
    // A value without a case ends up here and gets an empty list. Such a topic has no content, yet
    // searchCorpus() still gives it a title and a group to be found by.
    return {};
}

// Holds the finished blocks of the topics for one value of the flag. The enum value is the array
// index, so the topics must be numbered from zero without gaps: with 20 entries in kAllHelpTopics
// the highest value allowed is 19. A larger one would write past the end, because operator[] does
// not check the index.
struct Catalogue {
    std::array<QList<HelpBlock>, kAllHelpTopics.size()> blocks;
    // The explicit keyword keeps a bare bool from being converted to a Catalogue. The constructor
    // runs while blocks() is initialising its statics, so nothing reached from make() may call
    // blocks() or searchCorpus(): entering that initialisation again on the same thread is
    // undefined behaviour.
    explicit Catalogue(bool settingsOpen)
    {
        // The lists start empty and are filled by topic value, so the order of kAllHelpTopics does
        // not affect the result. Being on that list is what gets a topic built; a case in make()
        // alone is not enough.
        for (HelpTopic topic : kAllHelpTopics)
            blocks[std::size_t(topic)] = make(topic, settingsOpen);
    }
};

} // namespace

// Returns a reference to a function static, so callers may keep it for as long as the program
// runs. The object is made on the first call, which lets other code use it without depending on
// the order in which globals in different source files are set up.
const QUrl& gnuGplURL()
{
    // Strict parsing makes a malformed address an invalid QUrl, where the default tolerant mode
    // would try to repair it.
    static const QUrl url(QStringLiteral("https://www.gnu.org/licenses/gpl-3.0.html"), QUrl::StrictMode);
    return url;
}

// Holds the single wording of the credit. ziveLicense() uses it as its opening block, and an edit
// here reaches that page and any other caller alike.
QString creditSentence()
{
    // The engine's author and the address of its public repository are not
    // known to this program: the credit names the project and its licence
    // and no more, and gives no address it cannot vouch for.
    return QStringLiteral("Larkspan uses Zive, free software by its author and contributors, licensed under the "
                          "GNU General Public License, version 3.");
}

// Chooses between two finished catalogues and returns a reference into one, so no text is copied.
// The reference stays valid while the program runs but is bound to the catalogue chosen at that
// moment; a caller that wants to follow a changed answer has to call again. The topic must be a
// declared value, as the index is not checked.
const QList<HelpBlock>& blocks(HelpTopic topic)
{
    // Built once, thread-safe by the language's rule for function statics;
    // one for each answer, as tests replace the system's.
    static const Catalogue withSettings(true);
    // Both catalogues are built on the first call, whichever answer is current, so a later switch
    // needs only a lookup.
    static const Catalogue withoutSettings(false);
    // The answer is asked for on each call and not stored. If it turns from true to false between
    // two calls, the second call returns the other wording of the same topic. For a topic that
    // ignores the flag, the two lists compare equal but are separate objects.
    return (SystemSettings::available() ? withSettings : withoutSettings).blocks[std::size_t(topic)];
}

// Flattens one topic to a single string for substring search. The pieces are joined with line
// breaks, so a one-line query cannot match across two blocks: in driveHealth() the heading Alerts
// is followed by a paragraph starting with Storage, and the query alerts storage does not match
// there. The string is made anew on every call and follows the wording that blocks() gives at that
// time.
QString searchCorpus(HelpTopic topic)
{
    // The title and the group's text go in first, so a query for a group's text keeps each topic
    // of that group, even where the content never mentions it.
    QStringList parts{title(topic), toString(group(topic))};
    for (const HelpBlock& block : blocks(topic)) {
        // The generic lambda is compiled once for each of the seven alternatives of HelpBlock. The
        // if constexpr is required: with a plain if, the branch that reads value.text would also
        // be compiled for Bullets and Link, which have no such member. A new alternative with a
        // text member is covered by the last branch; one without it fails to compile until it gets
        // a branch of its own.
        std::visit(
            [&parts](const auto& value) {
                using T = std::decay_t<decltype(value)>;
                // Appending a string list adds its items one by one, so each bullet becomes a
                // separate line of the corpus.
                if constexpr (std::is_same_v<T, HelpBlock::Bullets>) {
                    parts.append(value.items);
                } else if constexpr (std::is_same_v<T, HelpBlock::Link>) {
                    // The label and the address both go in, so a query for part of a web address
                    // finds the topic too.
                    parts.append(value.title);
                    parts.append(value.url);
                } else {
                    // Covers Lede, Heading, Body, Command and Note. For a Note the words go in but
                    // the kind does not, so typing warning does not find a page merely because it
                    // shows a warning banner.
                    parts.append(value.text);
                }
            },
            block.value);
    }
    // A figure is held to its unit by a no-break space on screen; a search
    // typed with a plain one finds it.
    return parts.join(QLatin1Char('\n')).replace(FigureText::kUnitSpace, QLatin1Char(' '));
}

// Keeps the topics whose corpus contains the query as one phrase, ignoring case; the words are not
// looked up separately, so their order counts. The order of the input is kept, and a topic passed
// twice is returned twice if it matches.
QList<HelpTopic> filtered(const QList<HelpTopic>& topics, const QString& query)
{
    // The copy is needed because replace() edits in place and query is const. Folding the no-break
    // space mirrors what searchCorpus() does to the text, and both sides must do it: 15 GB copied
    // from the page with its no-break space would otherwise miss the folded corpus. Trimming drops
    // blanks at the ends, so 15 GB typed with a trailing space still finds the driveHealth()
    // topic.
    const QString trimmed = QString(query).replace(FigureText::kUnitSpace, QLatin1Char(' ')).trimmed();
    // A query that is empty or holds only blanks means no filter: the whole list comes back
    // unchanged, and no corpus is built.
    if (trimmed.isEmpty())
        return topics;
    QList<HelpTopic> kept;
    for (HelpTopic topic : topics) {
        // The corpus is rebuilt for each topic on every call, so the work grows with the amount of
        // help text. A stored corpus would have to be kept once for each answer of
        // SystemSettings::available(), as the wording differs between them.
        if (searchCorpus(topic).contains(trimmed, Qt::CaseInsensitive))
            kept.append(topic);
    }
    return kept;
}

} // namespace HelpCatalog
