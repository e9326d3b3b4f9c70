import QtQuick

// The Dashboard's drive-health card. It takes the storage-health store and
// the application state (for its navigation); until the card's content
// lands it takes no space and draws nothing.
Item {
    property QtObject store: null
    property QtObject app: null

    implicitWidth: 0
    implicitHeight: 0
}
