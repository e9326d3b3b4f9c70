/*
 * Maps a state of the whole-disk pane to its English wording, a short title and a longer detail.
 * Both functions are plain switches over the same enum and keep no state, so they can be called in
 * any order. A new state needs a case in each of them, or it shows as a blank message.
 */
#include "diskmap/SpaceMapScreen.h"

// The switch has no default label, so a compiler that checks enum switches can point out a state
// that has no text here.
QString title(SpaceMapScreen screen)
{
    switch (screen) {
    case SpaceMapScreen::chooseVolume:
        return QStringLiteral("Choose a volume to map");
    case SpaceMapScreen::emptyFolder:
        return QStringLiteral("This folder is empty");
    case SpaceMapScreen::measuring:
        return QStringLiteral("Measuring the disk");
    case SpaceMapScreen::partial:
        return QStringLiteral("Partial");
    case SpaceMapScreen::unreadable:
        return QStringLiteral("Couldn't read some folders");
    case SpaceMapScreen::fullDiskAccessOff:
        return QStringLiteral("Full Disk Access is off");
    case SpaceMapScreen::disconnected:
        return QStringLiteral("The disk was disconnected");
    case SpaceMapScreen::readOnly:
        return QStringLiteral("This disk is read-only");
    case SpaceMapScreen::network:
        return QStringLiteral("Network volumes aren't mapped");
    case SpaceMapScreen::trashFailed:
        return QStringLiteral("Couldn't move to Trash");
    // Breaks out to the shared empty return, which also answers a value outside the enum.
    case SpaceMapScreen::none:
        break;
    }
    return {};
}

// The flag matters to the Full Disk Access case alone; the other states read the same with either
// value.
QString detail(SpaceMapScreen screen, bool settingsOpen)
{
    switch (screen) {
    case SpaceMapScreen::chooseVolume:
        return QStringLiteral("Scan this disk to see what is using the space.");
    case SpaceMapScreen::emptyFolder:
        return QStringLiteral("There is nothing in this folder.");
    case SpaceMapScreen::measuring:
        return QStringLiteral("Stop keeps what has been counted so far.");
    case SpaceMapScreen::partial:
        return QStringLiteral("The map is partial. Rescan to measure the rest.");
    case SpaceMapScreen::unreadable:
        // The escape is the "≥" sign, the same mark SpaceMapScreenModel::sizeText() puts before a
        // lower bound, so the two must stay alike.
        return QStringLiteral("Sizes shown with \u2265 are at least that large.");
    case SpaceMapScreen::fullDiskAccessOff:
        // Names the button that opens the privacy settings only where it shows.
        if (settingsOpen)
            return QStringLiteral("Results are incomplete. Open Privacy Settings, then rescan to include the "
                                  "protected folders.");
        return QStringLiteral("Results are incomplete: the protected folders are left out. Rescan once Larkspan can "
                              "read them.");
    case SpaceMapScreen::disconnected:
        return QStringLiteral("The results stay here to read. Selection is turned off.");
    case SpaceMapScreen::readOnly:
        return QStringLiteral("You can look through this disk. Nothing on it can be moved to the Trash.");
    case SpaceMapScreen::network:
        return QStringLiteral("A network volume can't be mapped.");
    case SpaceMapScreen::trashFailed:
        return QStringLiteral("The item is still where it was.");
    case SpaceMapScreen::none:
        break;
    }
    return {};
}
