import QtQuick

// The menu-bar panel's drive-health section. It takes the storage-health
// store; until the section's content lands it takes no space and draws
// nothing.
Item {
    property QtObject store: null

    implicitWidth: 0
    implicitHeight: 0
}
