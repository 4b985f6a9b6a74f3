import QtQuick
import QtQuick.Controls
import Korvantis

// The flows the chat's "Add to messages" entries open: the library sheet (GIFs, stickers, memes,
// music), the poll, event and location sheets and the link dialog. Each hands its result to the
// chat's sends.
Item {
    id: flows

    // The context of the screen that made this; handed on to its pieces.
    property ServicesContextHolder services

    // The chat state (CommunityMessagesScreenState).
    required property var chat
    required property string communityId

    readonly property var _sends: chat.sends

    function open(key) {
        if (_sends === null)
            return;
        if (key === "more") {
            LibrarySheetExt.showLibrarySheet(flows, giphy, url => flows._sends.sendGif(url), {
                memeSelected: path => flows._sends.sendMeme(path),
                stickerSelected: url => flows._sends.sendSticker(url),
                musicSelected: (title, previewUrl, artist) =>
                    flows._sends.sendMusic(title, previewUrl, artist)
            });
        } else if (key === "poll") {
            pollSheet.open();
        } else if (key === "events") {
            eventSheet.open();
        } else if (key === "location") {
            CommunityLocationUI.showLocationCreationDrawer(flows,
                                                           place => flows._sends.sendLocation(place));
        } else if (key === "link") {
            linkDialog.openEmpty();
        }
    }

    GiphyFeed {
        id: giphy
        services: flows.services
    }

    PollCreationSheet {
        id: pollSheet
        services: flows.services
        communityId: flows.communityId
        onCreated: poll => flows._sends.sendPoll(poll)
    }
    EventCreationSheet {
        id: eventSheet
        services: flows.services
        onSubmitted: event => flows._sends.sendEvent(event)
    }
    LinkDialog {
        id: linkDialog
        parent: Overlay.overlay
        sends: flows._sends
    }
}
