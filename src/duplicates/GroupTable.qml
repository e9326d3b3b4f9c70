import QtQuick
import Larkspan.Duplicates

// Holds the place of the table of the visible groups: it draws nothing yet.
Item {
    property DuplicatesStore store
}
