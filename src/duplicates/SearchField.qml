import QtQuick
import Larkspan.Duplicates

// Holds the place of the search field, while there are groups to search: it draws nothing yet.
Item {
    property DuplicatesStore store
}
