pragma Singleton
import QtQuick

// How many of the panel's menus are open: a tooltip waits while any is.
QtObject {
    property int count: 0
}
