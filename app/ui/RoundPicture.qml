import QtQuick

// A picture cropped to the disc it fills, centred. The canvas loads the picture itself and paints
// once its own copy has arrived: drawing another Image item paints nothing for a picture that
// comes over the network. Invisible until the picture is loaded (so the owner's fallback shows).
Canvas {
    id: disc

    property string source
    readonly property bool ready: source !== "" && _loaded === source
    property string _loaded: ""

    visible: ready
    onSourceChanged: _load()
    Component.onCompleted: _load()
    // A canvas not yet in a window (a sheet's content set before it opens) loads nothing.
    onAvailableChanged: {
        if (available)
            _load();
    }
    onImageLoaded: {
        if (disc.source !== "" && disc.isImageLoaded(disc.source)) {
            disc._loaded = disc.source;
            disc.requestPaint();
        }
    }

    function _load() {
        _loaded = "";
        if (source !== "") {
            // A picture already in the process's pixmap cache is ready at once and never
            // signals imageLoaded: check again after asking for it.
            if (!isImageLoaded(source))
                loadImage(source);
            if (isImageLoaded(source))
                _loaded = source;
        }
        requestPaint();
    }

    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        if (!disc.ready)
            return;
        const picture = ctx.createImageData(disc.source);
        const side = Math.min(picture.width, picture.height);
        if (side <= 0)
            return;
        ctx.beginPath();
        ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI, false);
        ctx.clip();
        ctx.drawImage(disc.source, (picture.width - side) / 2, (picture.height - side) / 2, side,
                      side, 0, 0, width, height);
    }
}
