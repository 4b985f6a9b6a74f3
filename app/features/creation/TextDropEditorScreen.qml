pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvantis

// The text-drop editor: a canvas of texts, link cards, stickers and freehand strokes with its
// tools, and "Next", which hands the canvas to the share screen. finished(rows) hands back the
// community_messages rows the share screen inserted (a list), or null when discarded.
Item {
    id: editor

    objectName: "textDropEditorScreen"

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services
    property string communityId
    property string communityName
    property var profileId: null
    // 1 premium dark grey, 2 soft clean white, 3 colourful gradient.
    property int canvasBgColor: 1

    signal finished(var rows)
    // The share page is over the canvas (true) or has left it (false).
    signal sharePageShown(bool shown)

    readonly property var fontFamilies: canvasState.fontFamilies
    // Style given to the next text layer.
    property string selectedFont: "Oswald"
    property color selectedColor: "white"
    property bool showGestureHint: true
    // The chosen song: {id, title, artist, cover, preview_url}, or null.
    property var selectedMusic: null
    property bool isSaving: false
    // The editor fills its sheet, with a back arrow; windowed it stands inset with a close button.
    property bool fullScreen: true

    readonly property alias canvasState: canvasState

    TextDropEditorState {
        id: canvasState
        services: editor.services
        canvasBgColor: editor.canvasBgColor
        onStoryModeIntroPendingChanged: {
            if (storyModeIntroPending)
                introTimer.start();
        }
    }

    Component.onCompleted: {
        canvasState.loadRandomMusicCover();
        canvasState.checkStoryModeIntro();
    }

    // The introduction shows after the first frame, and only while still pending.
    Timer {
        id: introTimer
        interval: 0
        onTriggered: {
            if (!canvasState.storyModeIntroPending)
                return;
            canvasState.markStoryModeIntroSeen();
            dialogs.showIntro();
        }
    }

    // The text sheet. Opening it ends a pending introduction for good.
    function addText() {
        if (canvasState.storyModeIntroPending)
            canvasState.markStoryModeIntroSeen();
        sheets.openText();
    }

    function addMedia() {
        sheets.openStickers();
    }

    function pickMusic() {
        music.pick();
    }

    // "Next": the canvas goes to the share screen; its rows close the editor.
    function saveAndCreateMoment() {
        if (isSaving)
            return;
        isSaving = true;
        const payload = canvasState.savedPayload(selectedMusic);
        const page = pages.push(Qt.resolvedUrl("CommunityMomentShareScreen.qml"), {
            services: editor.services,
            communityId: editor.communityId,
            communityName: editor.communityName,
            profileId: editor.profileId,
            editorPayload: payload
        });
        if (!page) {
            isSaving = false;
            return;
        }
        page.finished.connect(rows => {
            editor.isSaving = false;
            if (Array.isArray(rows))
                editor.finished(rows);
        });
    }

    function confirmDiscardAndClose() {
        dialogs.confirmDiscard();
    }

    StackView {
        id: pages
        objectName: "textDropPages"
        anchors.fill: parent
        anchors.margins: editor.fullScreen ? 0 : 14
        anchors.topMargin: editor.fullScreen ? 0 : 26
        initialItem: canvasPage
        // The share screen leaves by itself; a page left without rows keeps the canvas.
        onDepthChanged: {
            if (depth === 1)
                editor.isSaving = false;
            editor.sharePageShown(depth > 1);
        }
    }

    Component {
        id: canvasPage

        Rectangle {
            objectName: "textDropWindow"
            color: Theme.editorBackground
            radius: editor.fullScreen ? 0 : 24

            ColumnLayout {
                anchors.fill: parent
                spacing: 0

                Item {
                    id: canvasArea
                    objectName: "textDropCanvas"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // Windowed, the canvas keeps clear of the window's round corners.
                    Layout.leftMargin: editor.fullScreen ? 0 : 10
                    Layout.rightMargin: editor.fullScreen ? 0 : 10
                    Layout.topMargin: editor.fullScreen ? 0 : 10
                    clip: true

                    onWidthChanged: canvasState.canvasSize = Qt.size(width, height)
                    onHeightChanged: canvasState.canvasSize = Qt.size(width, height)

                    TextDropStrokesView {
                        anchors.fill: parent
                        editor: canvasState
                    }
                    TextDropLayersView {
                        objectName: "textDropLayers"
                        anchors.fill: parent
                        editor: canvasState
                    }

                    // The canvas takes every press its controls above do not.
                    MouseArea {
                        objectName: "textDropCanvasInput"
                        anchors.fill: parent
                        // A drag here is the editor's alone: handlers of the page under the
                        // editor's sheet see the press too, and must not take the drag over.
                        preventStealing: true
                        // Layers are grabbed and dragged here, or strokes drawn.
                        Accessible.role: Accessible.Grip
                        Accessible.name: canvasState.drawMode ? (canvasState.eraser ? "Canvas, erasing"
                                                                                    : "Canvas, drawing")
                                                              : "Canvas, move layers"
                        onPressed: mouse => canvasState.press(mouse.x, mouse.y)
                        onPositionChanged: mouse => canvasState.drag(mouse.x, mouse.y)
                        onReleased: mouse => canvasState.release(mouse.x, mouse.y)
                        onCanceled: canvasState.release(-1, -1)
                        onWheel: wheel => {
                            const notches = (wheel.angleDelta.y || wheel.angleDelta.x) / 120;
                            canvasState.wheel(wheel.x, wheel.y, notches,
                                              (wheel.modifiers & Qt.ShiftModifier) !== 0);
                        }
                    }
                    // Two fingers, or a trackpad pinch where the platform reports one.
                    PinchHandler {
                        id: pinch
                        target: null
                        // The handler's values when this pinch began; updates are relative to them.
                        property real startScale: 1
                        property real startRotation: 0
                        function report() {
                            if (active)
                                canvasState.pinchUpdate(scale / startScale,
                                                        (rotation - startRotation) * Math.PI / 180);
                        }
                        onActiveChanged: {
                            if (active) {
                                startScale = scale || 1;
                                startRotation = rotation;
                                canvasState.pinchStart(centroid.position.x, centroid.position.y);
                            } else {
                                canvasState.pinchEnd();
                            }
                        }
                        onScaleChanged: report()
                        onRotationChanged: report()
                    }

                    // The eraser's reach.
                    Rectangle {
                        readonly property real side: Math.max(24, Math.min(64, canvasState.brushSize * 1.8))
                        visible: canvasState.eraserCursorVisible
                        x: canvasState.eraserCursor.x - side / 2
                        y: canvasState.eraserCursor.y - side / 2
                        width: side
                        height: side
                        radius: 8
                        color: Theme.withAlpha(Theme.inkOnDark, 0.18)
                        border.color: Theme.inkOnDark
                        border.width: 1.5
                    }

                    TextDropMusicPill {
                        id: musicPill
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: 12
                        width: Math.min(240, parent.width - 140)
                        song: editor.selectedMusic
                        fallbackCover: canvasState.randomMusicCover
                        playing: music.playing
                        onPickRequested: editor.pickMusic()
                        onToggleRequested: music.toggle()
                        onClearRequested: {
                            music.stop();
                            editor.selectedMusic = null;
                        }
                    }

                    TextDropToolColumn {
                        id: toolColumn
                        anchors.top: parent.top
                        anchors.right: parent.right
                        anchors.margins: 12
                        editorState: canvasState
                    }

                    TextDropSizePanel {
                        visible: canvasState.drawMode
                        x: 12
                        y: 80
                        editorState: canvasState
                    }

                    FilledButton {
                        objectName: "textDropRemove"
                        visible: canvasState.selectedIndex >= 0
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 16
                        Accessible.name: "Remove"
                        onClicked: canvasState.removeSelected()
                        implicitHeight: 40
                        padding: 6
                        leftPadding: 8
                        rightPadding: 8
                        fill: Theme.warmRed
                        contentItem: Row {
                            spacing: 6
                            leftPadding: 8
                            rightPadding: 8
                            EditorIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "delete"
                                size: 18
                                color: Theme.inkOnDark
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Remove"
                                color: Theme.inkOnDark
                                font.family: "Poppins"
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                            }
                        }
                    }

                    // How to handle layers; closed for this opening only. It tells nothing while
                    // drawing and would lie over the size panel there; it stops short of the
                    // tool column, whose buttons reach below its top.
                    Rectangle {
                        objectName: "textDropGestureHint"
                        visible: editor.showGestureHint && !canvasState.drawMode
                        x: 20
                        y: 80
                        width: toolColumn.x - 8 - x
                        height: hintRow.implicitHeight + 20
                        radius: 16
                        color: Theme.scrimSoft
                        RowLayout {
                            id: hintRow
                            anchors.fill: parent
                            anchors.margins: 10
                            spacing: 10
                            EditorIcon { name: "touch"; size: 22; color: Theme.inkOnDark }
                            Text {
                                Layout.fillWidth: true
                                text: "1 finger to move\n2 fingers to resize & rotate"
                                color: Theme.inkOnDark
                                font.family: "Poppins"
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                            EditorButton {
                                objectName: "textDropHintClose"
                                glyph: "close"
                                label: "Close hint"
                                onClicked: editor.showGestureHint = false
                            }
                        }
                    }

                    // The full-screen switch, in the lower corner that no other control uses.
                    EditorButton {
                        objectName: "textDropFullScreen"
                        x: 14
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 16
                        glyph: editor.fullScreen ? "fullscreen_exit" : "fullscreen"
                        label: editor.fullScreen ? "Leave full screen" : "Full screen"
                        onClicked: editor.fullScreen = !editor.fullScreen
                    }

                    // Full screen a back arrow, windowed a close button: both ask before the
                    // draft goes.
                    EditorButton {
                        objectName: editor.fullScreen ? "textDropBack" : "textDropClose"
                        x: 14
                        y: 12
                        glyph: editor.fullScreen ? "back" : "close"
                        label: editor.fullScreen ? "Back" : "Close"
                        onClicked: editor.confirmDiscardAndClose()
                    }
                }

                TextDropEditorFooter {
                    Layout.fillWidth: true
                    Layout.leftMargin: 30
                    Layout.rightMargin: 30
                    Layout.bottomMargin: 24
                    Layout.topMargin: 12
                    isSaving: editor.isSaving
                    onAddText: editor.addText()
                    onPickFont: dialogs.pickFont()
                    onPickColor: dialogs.pickColor()
                    onAddMedia: editor.addMedia()
                    onPickMusic: editor.pickMusic()
                    onOpenDrawer: dialogs.openToolDrawer()
                    onNext: editor.saveAndCreateMoment()
                }
            }
        }
    }

    TextDropEditorDialogs {
        id: dialogs
        fontFamilies: editor.fontFamilies
        selectedFont: editor.selectedFont
        selectedColor: editor.selectedColor
        onFontChosen: family => editor.selectedFont = family
        onColorChosen: colour => editor.selectedColor = colour
        onDiscardConfirmed: {
            music.stop();
            editor.finished(null);
        }
        onAddMediaRequested: editor.addMedia()
        onPickMusicRequested: editor.pickMusic()
    }

    TextDropEditorSheets {
        id: sheets
        services: editor.services
        fontFamilies: editor.fontFamilies
        selectedFont: editor.selectedFont
        selectedColor: editor.selectedColor
        editorState: canvasState
    }

    TextDropMusic {
        id: music
        services: editor.services
        stack: pages
        onChosen: song => editor.selectedMusic = song
    }
}
