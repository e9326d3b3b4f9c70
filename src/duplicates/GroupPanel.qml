import QtQuick
import Larkspan.Duplicates

// Holds the place of the side panel of the selected group and its last-copy
// alert box: it draws nothing yet.
Item {
    property DuplicatesStore store
    // Keyboard focus goes into the last-copy alert box while this is true.
    property bool guardFocused: false
}
