import QtQuick
import QtQuick.Controls
import Korvantis

// The sheets the editor opens for new layers. The add-text sheet's answer goes through the
// text-layer maker, which fetches a link's page afresh before the layer is added; a sticker is
// added as soon as it is chosen. Each sheet starts from the editor's current font and colour.
Item {
    id: sheets

    property ServicesContextHolder services
    property var fontFamilies: []
    property string selectedFont
    property color selectedColor
    required property TextDropEditorState editorState

    function openText() {
        textSheet.open();
    }

    function openStickers() {
        stickerSheet.open();
    }

    AddTextSheet {
        id: textSheet
        fontFamilies: sheets.fontFamilies
        selectedFont: sheets.selectedFont
        selectedColor: sheets.selectedColor
        onAdded: answer => maker.make(answer, sheets.selectedFont, sheets.selectedColor)
    }

    TextLayerMaker {
        id: maker
        onLinkFetchStarted: snack.show("Fetching link preview...", "", "", 4000)
        onMade: layer => sheets.editorState.addTextLayer(layer)
    }

    GiphyFeed {
        id: giphy
        services: sheets.services
    }

    StickerSheet {
        id: stickerSheet
        giphy: giphy
        onSelected: sticker => sheets.editorState.addSticker(sticker.url)
    }

    SnackBar {
        id: snack
        parent: Overlay.overlay
    }
}
