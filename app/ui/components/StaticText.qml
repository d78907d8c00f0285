import QtQuick

// A text that is no control, which a screen reader reads out as the user sees it. Its owner names a
// styled text with links after the sentence as read, without its markup.
Text {
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
