/*
 * Holds the state of the text-drop editor and turns pointer input into changes of it, announcing
 * each change by a signal the views listen to. A pointer gesture comes as press, drag and release:
 * outside draw mode it goes to the scale methods, which move or resize a layer, and in draw mode
 * to the pan methods, which draw or erase. Layers are kept at fractions of the canvas and strokes
 * in canvas pixels. The geometry list runs parallel to the layer list, so both must be changed
 * together. Sticker pictures are downloaded once per address and shared by the layers that show
 * them.
 */
#include "text_drop_editor_state.h"

#include "features/creation/text_drop_rules.h"
#include "platform/font_loader.h"
#include "platform/preferences_store.h"
#include "platform/url_opener.h"
#include "utils/itunes_service.h"

#include <QJSValue>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

Q_LOGGING_CATEGORY(lcTextDrop, "korvantis.textdrop")

namespace korvantis {

using creation::EditorLayer;
using creation::Stroke;

namespace {
const QString IntroSeenKey = u"text_drop_story_mode_intro_seen"_s;

double distance(const QPointF& a, const QPointF& b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}
} // namespace

// A sticker's picture: the first frame of the downloaded image. It is drawn still, as the
// texts are, so an animated one keeps no timer running and the canvas is repainted only when
// something on it changes. Dropped with the last layer showing it.
struct TextDropEditorState::Sticker
{
    QImage frame;
    bool failed = false;
    QPointer<QNetworkReply> reply;
    // Dropping the entry stops a download still under way. The abort makes the reply finish, but
    // the handler in loadSticker() holds only a weak pointer, finds the entry gone and does
    // nothing more than schedule the reply's deletion.
    ~Sticker()
    {
        if (reply)
            reply->abort();
    }
};

TextDropEditorState::TextDropEditorState(QObject* parent) : ServicesUser(parent)
{
    // The pickers show every family in its own face, and the canvas draws with them: all are
    // registered before the first of them is laid out.
    for (const QString& family : fontFamilies())
        ensureBundledFont(family);
}

QStringList TextDropEditorState::fontFamilies()
{
    return {u"Inter"_s,     u"Poppins"_s,  u"Oswald"_s,    u"InstagramSans"_s,
            u"Billabong"_s, u"Pacifico"_s, u"FjallaOne"_s, u"LolytaScript"_s};
}

// The sticker entries are members and go before the QObject base deletes its child m_network, so
// pending replies are aborted while they still exist.
TextDropEditorState::~TextDropEditorState() = default;

void TextDropEditorState::setServices(ServicesContext services)
{
    // The holder's context is read where it is used.
    Q_UNUSED(services);
}

void TextDropEditorState::setCanvasBgColor(int value)
{
    if (value == m_canvasBgColor)
        return;
    m_canvasBgColor = value;
    Q_EMIT canvasBgColorChanged();
}

// Measured text depends on the canvas size, so every cached geometry is dropped before the signals
// let a view ask for it again.
void TextDropEditorState::setCanvasSize(const QSizeF& size)
{
    if (size == m_canvasSize)
        return;
    const QSizeF old = m_canvasSize;
    m_canvasSize = size;
    for (auto& geometry : m_geometry)
        geometry.reset();
    // Layers sit at fractions of the canvas; strokes, kept in canvas pixels, follow them to the
    // new size so that they keep their place against the layers and stay inside the canvas.
    const bool rescale = !m_strokes.isEmpty() || !m_currentStroke.isEmpty();
    // On the first layout the old size is 0 x 0, which gives no ratio to scale by, so points are
    // left as they are.
    if (rescale && old.width() > 0 && old.height() > 0 && laidOut()) {
        const double sx = size.width() / old.width();
        const double sy = size.height() / old.height();
        // Each axis has its own factor: going from 100 x 200 to 200 x 300 moves the point (50,
        // 100) to (100, 150). Stroke widths are not changed.
        const auto scaled = [sx, sy](QList<QPointF>& points) {
            for (QPointF& point : points)
                point = {point.x() * sx, point.y() * sy};
        };
        for (Stroke& stroke : m_strokes)
            scaled(stroke.points);
        scaled(m_currentStroke);
        Q_EMIT strokesChanged();
        Q_EMIT currentStrokeChanged();
    }
    Q_EMIT canvasSizeChanged();
    Q_EMIT layersChanged();
}

void TextDropEditorState::setBrushColor(const QColor& color)
{
    if (color == m_brushColor)
        return;
    m_brushColor = color;
    Q_EMIT toolsChanged();
}

void TextDropEditorState::setBrushSize(double size)
{
    // Clamping comes before the comparison, so a slider pushed past either end emits nothing once
    // the limit is reached.
    size = std::clamp(size, 0.8, 24.0);
    if (qFuzzyCompare(size, m_brushSize))
        return;
    m_brushSize = size;
    Q_EMIT toolsChanged();
}

// Replaces the whole composition of layers. Selection is cleared because the old index could point
// to another layer or past the end of the new list.
void TextDropEditorState::setLayers(QList<EditorLayer> layers)
{
    m_layers = std::move(layers);
    m_geometry = QList<std::optional<creation::TextLayerGeometry>>(m_layers.size());
    // New stickers are requested before unused ones are dropped, so an address present in both the
    // old and the new list keeps its picture and is not downloaded again.
    for (const EditorLayer& layer : std::as_const(m_layers))
        if (layer.isSticker())
            loadSticker(layer.assetUrl);
    dropUnusedStickers();
    select(std::nullopt);
    Q_EMIT layersChanged();
}

void TextDropEditorState::setStrokes(QList<Stroke> strokes)
{
    m_strokes = std::move(strokes);
    Q_EMIT strokesChanged();
}

// Measures on first use and keeps the result until the entry is reset. The index must be valid,
// and the returned reference should not be held across a change of layers or canvas size.
const creation::TextLayerGeometry& TextDropEditorState::geometryOf(int index) const
{
    auto& cached = m_geometry[index];
    if (!cached)
        cached = creation::measureTextLayer(m_layers.at(index), m_canvasSize);
    return *cached;
}

// The box is in canvas pixels and leaves out the layer's rotation, so callers must bring a point
// into the layer's frame before testing it. A sticker with a side of 100 at x 0.5 on a 400 wide
// canvas spans 150 to 250.
QRectF TextDropEditorState::boundsOf(int index) const
{
    const EditorLayer& layer = m_layers.at(index);
    if (layer.isSticker()) {
        const double side = creation::StickerSide * layer.scale;
        return {layer.x * m_canvasSize.width() - side / 2,
                layer.y * m_canvasSize.height() - side / 2, side, side};
    }
    return geometryOf(index).bounds;
}

QImage TextDropEditorState::stickerFrame(const QString& url) const
{
    const auto found = m_stickers.constFind(url);
    return found == m_stickers.constEnd() ? QImage() : (*found)->frame;
}

bool TextDropEditorState::stickerFailed(const QString& url) const
{
    const auto found = m_stickers.constFind(url);
    return found != m_stickers.constEnd() && (*found)->failed;
}

// Leaving draw mode also switches the eraser off, so entering it again starts with the brush. The
// eraser path and cursor are cleared in either direction.
void TextDropEditorState::toggleDrawMode()
{
    m_drawMode = !m_drawMode;
    if (!m_drawMode)
        m_eraser = false;
    m_eraserPath.clear();
    Q_EMIT toolsChanged();
    setEraserCursor(std::nullopt);
}

void TextDropEditorState::toggleEraser()
{
    // Choosing the eraser from outside draw mode enters it, since erasing happens only through the
    // pan methods; switching the eraser off stays in draw mode with the brush.
    m_drawMode = true;
    m_eraser = !m_eraser;
    if (!m_eraser)
        m_eraserPath.clear();
    Q_EMIT toolsChanged();
    if (!m_eraser)
        setEraserCursor(std::nullopt);
}

void TextDropEditorState::undo()
{
    if (m_strokes.isEmpty())
        return;
    m_strokes.removeLast();
    Q_EMIT strokesChanged();
}

void TextDropEditorState::removeSelected()
{
    if (!m_selected || *m_selected >= m_layers.size())
        return;
    m_layers.removeAt(*m_selected);
    // The geometry entry goes with its layer, otherwise all later layers would use their
    // neighbour's measurements.
    m_geometry.removeAt(*m_selected);
    dropUnusedStickers();
    select(std::nullopt);
    Q_EMIT layersChanged();
}

bool TextDropEditorState::addTextLayer(const QVariantMap& made)
{
    std::optional<EditorLayer> layer = creation::textLayerFromMap(made);
    if (!layer)
        return false;
    m_layers.prepend(*layer);
    // Prepending moves every existing index up by one, so an empty geometry entry goes in at the
    // same place and the new layer is selected as index 0.
    m_geometry.prepend(std::nullopt);
    select(0);
    Q_EMIT layersChanged();
    return true;
}

void TextDropEditorState::addSticker(const QString& url)
{
    EditorLayer layer;
    layer.kind = EditorLayer::Kind::Sticker;
    // The trimmed address is both the layer's asset and the key in m_stickers; the two must match
    // for the views to find the picture.
    layer.assetUrl = url.trimmed();
    m_layers.prepend(layer);
    m_geometry.prepend(std::nullopt);
    loadSticker(layer.assetUrl);
    select(0);
    Q_EMIT layersChanged();
}

QVariantMap TextDropEditorState::layerInfo(int index) const
{
    if (index < 0 || index >= m_layers.size())
        return {};
    const EditorLayer& layer = m_layers.at(index);
    // Before the canvas is laid out there is nothing to measure against, so the bounds come back
    // as an empty rectangle.
    const QRectF bounds = laidOut() ? boundsOf(index) : QRectF();
    return {
        {u"kind"_s, layer.isSticker() ? u"sticker"_s : u"text"_s},
        {u"x"_s, layer.x},
        {u"y"_s, layer.y},
        {u"scale"_s, layer.scale},
        {u"rotation"_s, layer.rotation},
        {u"text"_s, layer.text},
        {u"isLink"_s, layer.isLink},
        {u"bounds"_s, bounds},
    };
}

// With handlesFirst, the handles of all layers are tried before any body, so a handle of a lower
// layer wins over the body of a layer covering it. The handle output is written only on a handle
// hit.
std::optional<int> TextDropEditorState::layerUnder(const QPointF& point, bool handlesFirst,
                                                   std::optional<int>* handle) const
{
    if (!laidOut())
        return std::nullopt;
    // The layer drawn on top is the one a click grabs.
    QList<int> topFirst = creation::stackingOrder(m_layers);
    std::reverse(topFirst.begin(), topFirst.end());
    // Layers are drawn turned: the point is tested in each layer's own frame, so that the
    // corner dots and the body answer where they are seen.
    const auto local = [&](int i) {
        return creation::toLayerFrame(m_layers.at(i), point, m_canvasSize);
    };
    if (handlesFirst) {
        for (int i : std::as_const(topFirst)) {
            const std::optional<int> h = creation::handleForBounds(boundsOf(i), local(i));
            if (h) {
                if (handle)
                    *handle = h;
                return i;
            }
        }
    }
    for (int i : std::as_const(topFirst))
        if (creation::boundsContain(boundsOf(i), local(i)))
            return i;
    return std::nullopt;
}

// Callers pass an index that is valid in the current list, so the lists have to be changed before
// a new index is selected.
void TextDropEditorState::select(std::optional<int> index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    Q_EMIT selectionChanged();
}

// To be called after every change to a layer's fields: it drops the stale measurement first, so
// that listeners of the signal measure the layer anew.
void TextDropEditorState::touchLayer(int index)
{
    m_geometry[index].reset();
    Q_EMIT layersChanged();
}

// Starts following a gesture and clears what the last one left. In draw mode no stroke is begun
// yet: that waits for the first drag, so a plain tap leaves no mark.
void TextDropEditorState::press(double x, double y)
{
    const QPointF point(x, y);
    m_pressPoint = point;
    m_pressed = true;
    m_moved = false;
    m_panning = false;
    // Tap down selects in both modes.
    select(layerUnder(point, true, nullptr));
    m_activeHandle.reset();
    if (!m_drawMode)
        scaleStart(point);
}

void TextDropEditorState::drag(double x, double y)
{
    if (!m_pressed)
        return;
    const QPointF point(x, y);
    // The flag is never cleared within a press, so a pointer that wanders off and comes back to
    // its start is still no tap.
    if (distance(point, m_pressPoint) > TapSlop)
        m_moved = true;
    if (m_drawMode) {
        if (!m_panning) {
            m_panning = true;
            // The stroke begins where the button went down and not where the first move was
            // reported, so its start is not cut off.
            panStart(m_pressPoint);
        }
        panUpdate(point);
        return;
    }
    scaleUpdate(point);
}

void TextDropEditorState::release(double x, double y)
{
    if (!m_pressed)
        return;
    m_pressed = false;
    // Tests the pan itself and not the draw mode, so a pan is ended properly even if draw mode was
    // switched off while the pointer was down.
    if (m_panning) {
        m_panning = false;
        panEnd();
    } else if (!m_drawMode) {
        if (!m_currentStroke.isEmpty())
            endStroke();
        m_gestureStartFocal.reset();
        m_activeHandle.reset();
    }
    if (m_moved)
        return;
    // Tap up: a link card with a known address opens it.
    const std::optional<int> hit = layerUnder(QPointF(x, y), false, nullptr);
    if (!hit)
        return;
    const EditorLayer& layer = m_layers.at(*hit);
    if (!layer.isSticker() && layer.isLink && layer.linkMetadata) {
        const QString url = layer.linkMetadata->value(u"url"_s).toString();
        const QUrl parsed(url);
        const QString scheme = parsed.scheme().toLower();
        // The address comes from the layer's metadata, so only http and https pass; other schemes,
        // such as file, are never handed to the opener.
        if (!parsed.isValid() || (scheme != u"http" && scheme != u"https"))
            return;
        Q_EMIT linkRequested(url);
        if (UrlOpener* opener = ServicesContextHolder::contextOf(servicesHolder()).urlOpener())
            opener->open(parsed, UrlOpenMode::ExternalApplication);
    }
}

// Picks the layer under the point and records its position, scale and rotation. The update methods
// compute from these start values and not from the last step, so rounding and clamping do not add
// up during a gesture.
void TextDropEditorState::scaleStart(const QPointF& focal)
{
    if (!laidOut())
        return;
    std::optional<int> handle;
    const std::optional<int> found = layerUnder(focal, true, &handle);
    if (!found) {
        select(std::nullopt);
        m_activeHandle.reset();
        m_gestureStartFocal.reset();
        return;
    }
    select(found);
    // A negative handle value still counts as a hit on the layer but leaves no active handle, so
    // the drag moves the layer.
    m_activeHandle = handle && *handle >= 0 ? handle : std::nullopt;
    m_gestureStartFocal = focal;
    const EditorLayer& layer = m_layers.at(*found);
    m_startX = layer.x;
    m_startY = layer.y;
    m_startScale = layer.scale;
    m_startRotation = layer.rotation;
    Q_EMIT layersChanged();
}

void TextDropEditorState::scaleUpdate(const QPointF& focal)
{
    if (!laidOut())
        return;
    if (!m_selected) {
        // A stroke begun in draw mode has cleared the selection; if draw mode is switched off in
        // mid-drag, the stroke goes on growing here until release() ends it.
        if (!m_currentStroke.isEmpty())
            extendStroke(focal);
        return;
    }
    EditorLayer& layer = m_layers[*m_selected];
    if (!m_gestureStartFocal)
        return;
    if (!m_activeHandle) {
        // The pointer's travel is turned into a fraction of the canvas: from x 0.5, dragging 100
        // pixels right on a 400 wide canvas gives 0.75. Clamping to 0..1 keeps the layer's centre
        // on the canvas.
        layer.x = std::clamp(
            m_startX + (focal.x() - m_gestureStartFocal->x()) / m_canvasSize.width(), 0.0, 1.0);
        layer.y = std::clamp(
            m_startY + (focal.y() - m_gestureStartFocal->y()) / m_canvasSize.height(), 0.0, 1.0);
        touchLayer(*m_selected);
        return;
    }
    // A handle drag compares two arms from the layer's centre, one to where the gesture began and
    // one to the pointer now.
    const QPointF centre(m_startX * m_canvasSize.width(), m_startY * m_canvasSize.height());
    const QPointF a = *m_gestureStartFocal - centre;
    const QPointF b = focal - centre;
    const double lengthA = std::hypot(a.x(), a.y());
    // A gesture that began exactly on the centre has no arm to measure against, and the division
    // below would fail.
    if (!(lengthA > 0))
        return;
    // The ratio of the arms scales the layer and the angle between them turns it: an arm going
    // from 50 to 100 pixels doubles a start scale of 1 to 2.
    layer.scale = std::clamp(m_startScale * std::hypot(b.x(), b.y()) / lengthA, MinScale, MaxScale);
    layer.rotation = m_startRotation + (std::atan2(b.y(), b.x()) - std::atan2(a.y(), a.x()));
    touchLayer(*m_selected);
}

void TextDropEditorState::pinchStart(double x, double y)
{
    if (m_drawMode)
        return;
    scaleStart(QPointF(x, y));
    // Two fingers resize and turn about the centre, whatever corner they began on.
    m_activeHandle.reset();
}

// Both values are relative to the start of the pinch, so they are applied to the scale and
// rotation scaleStart() recorded. A pinch that began on empty canvas has cleared the selection and
// changes nothing.
void TextDropEditorState::pinchUpdate(double scale, double rotation)
{
    if (m_drawMode || !m_selected)
        return;
    EditorLayer& layer = m_layers[*m_selected];
    layer.scale = std::clamp(m_startScale * scale, MinScale, MaxScale);
    layer.rotation = m_startRotation + rotation;
    touchLayer(*m_selected);
}

void TextDropEditorState::pinchEnd()
{
    m_gestureStartFocal.reset();
    m_activeHandle.reset();
}

void TextDropEditorState::wheel(double x, double y, double notches, bool turn)
{
    if (m_drawMode || !laidOut())
        return;
    const std::optional<int> under = layerUnder(QPointF(x, y), true, nullptr);
    // With no layer under the pointer the selected one is taken, so a layer shrunk away from the
    // pointer can still be resized.
    const std::optional<int> target = under ? under : m_selected;
    if (!target)
        return;
    select(target);
    EditorLayer& layer = m_layers[*target];
    // One notch turns by 15 degrees or resizes by 10 percent; the steps multiply, so three notches
    // up give a factor of 1.331, and a notch down undoes a notch up unless a limit was hit.
    if (turn)
        layer.rotation += notches * M_PI / 12;
    else
        layer.scale = std::clamp(layer.scale * std::pow(1.1, notches), MinScale, MaxScale);
    touchLayer(*target);
}

// Drawing and erasing work without a selection, so the one made by press() is cleared here. The
// eraser acts at once on its first point.
void TextDropEditorState::panStart(const QPointF& point)
{
    if (!laidOut())
        return;
    select(std::nullopt);
    m_activeHandle.reset();
    if (m_eraser) {
        m_eraserPath = {point};
        setEraserCursor(point);
        eraseAlong();
        return;
    }
    m_currentStroke = {point};
    Q_EMIT currentStrokeChanged();
}

void TextDropEditorState::panUpdate(const QPointF& point)
{
    if (!laidOut())
        return;
    if (m_eraser) {
        // Points closer than the thinning distance are left out of the path to keep it short,
        // while the cursor follows every move.
        if (m_eraserPath.isEmpty() ||
            distance(point, m_eraserPath.last()) > creation::PointThinning)
            m_eraserPath.append(point);
        setEraserCursor(point);
        eraseAlong();
        return;
    }
    // The stroke is empty if panStart() did not begin one, and a move then has nothing to extend.
    if (m_currentStroke.isEmpty())
        return;
    if (distance(point, m_currentStroke.last()) > creation::PointThinning)
        extendStroke(point);
}

void TextDropEditorState::panEnd()
{
    if (m_eraser) {
        m_eraserPath.clear();
        setEraserCursor(std::nullopt);
        return;
    }
    if (!m_currentStroke.isEmpty())
        endStroke();
}

void TextDropEditorState::extendStroke(const QPointF& point)
{
    if (!m_currentStroke.isEmpty() && distance(point, m_currentStroke.last()) < 1)
        return;
    m_currentStroke.append(point);
    Q_EMIT currentStrokeChanged();
}

// The live stroke takes the brush's colour and size as they are now, just as the view drew it.
// Both members are updated before either signal, so no listener sees the stroke twice or not at
// all.
void TextDropEditorState::endStroke()
{
    if (m_currentStroke.isEmpty())
        return;
    m_strokes.append({m_currentStroke, m_brushColor, m_brushSize});
    m_currentStroke = {};
    Q_EMIT currentStrokeChanged();
    Q_EMIT strokesChanged();
}

// Runs the whole path so far against the strokes. The signal makes the strokes view rebuild its
// picture, so it is sent only when something was really erased.
void TextDropEditorState::eraseAlong()
{
    bool changed = false;
    QList<Stroke> kept = creation::eraseAlongPath(m_strokes, m_eraserPath,
                                                  creation::eraserRadius(m_brushSize), &changed);
    if (!changed)
        return;
    m_strokes = std::move(kept);
    Q_EMIT strokesChanged();
}

void TextDropEditorState::setEraserCursor(std::optional<QPointF> point)
{
    if (point == m_eraserCursor)
        return;
    m_eraserCursor = point;
    Q_EMIT eraserCursorChanged();
}

QVariantMap TextDropEditorState::savedPayload(const QVariant& music) const
{
    const QSizeF size = laidOut() ? m_canvasSize : creation::UnlaidCanvas;
    const QDateTime now = ServicesContextHolder::contextOf(servicesHolder()).now();
    // A song kept in a QML property arrives as a script object, not as a map.
    QVariant song = music.metaType() == QMetaType::fromType<QJSValue>()
                        ? music.value<QJSValue>().toVariant()
                        : music;
    // Anything that is not a map, null included, is passed on as an empty QVariant, meaning no
    // song.
    if (song.typeId() != QMetaType::QVariantMap)
        song = QVariant();
    return creation::buildSavedEditorPayload(m_canvasBgColor, size, m_layers, m_strokes, song, now);
}

void TextDropEditorState::checkStoryModeIntro()
{
    PreferencesStore* preferences =
        ServicesContextHolder::contextOf(servicesHolder()).preferences();
    // Without a preferences store the introduction counts as not seen.
    const bool seen = preferences && preferences->boolValue(IntroSeenKey);
    // Seen and pending are opposites, so equality with the negation means nothing changed: with
    // pending false and seen true it returns, with pending false and seen false it goes on and
    // sets pending.
    if (seen == !m_introPending)
        return;
    m_introPending = !seen;
    Q_EMIT introChanged();
}

// The pending flag is cleared even when there is no store to write to, so the introduction closes
// in any case.
void TextDropEditorState::markStoryModeIntroSeen()
{
    if (PreferencesStore* preferences =
            ServicesContextHolder::contextOf(servicesHolder()).preferences()) {
        preferences->setValue(IntroSeenKey, true);
        preferences->sync();
    }
    if (!m_introPending)
        return;
    m_introPending = false;
    Q_EMIT introChanged();
}

void TextDropEditorState::loadRandomMusicCover()
{
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    fetchRandomMusicCover();
}

QCoro::Task<void> TextDropEditorState::fetchRandomMusicCover()
{
    // The editor may be destroyed while the request is awaited, so no member may be touched after
    // co_await until this pointer has been checked.
    QPointer<TextDropEditorState> self(this);
    const QString host = ItunesService::hostOf(ServicesContextHolder::contextOf(servicesHolder()));
    const QList<ItunesService::Song> songs = co_await ItunesService::fetchTrendingSongs(host);
    if (!self || songs.isEmpty())
        co_return;
    // The upper bound is exclusive, giving 0 to size - 1; the check for an empty list above has to
    // come first.
    const auto pick = qsizetype(QRandomGenerator::global()->bounded(quint32(songs.size())));
    const QString cover = songs.at(pick).value(u"cover_url"_s).trimmed();
    if (cover.isEmpty() || cover == m_randomMusicCover)
        co_return;
    m_randomMusicCover = cover;
    Q_EMIT randomMusicCoverChanged();
}

// Must run after the layer list is changed, since it keeps only addresses that a sticker layer
// still shows. Removing an entry also aborts its download.
void TextDropEditorState::dropUnusedStickers()
{
    QSet<QString> shown;
    for (const EditorLayer& layer : std::as_const(m_layers))
        if (layer.isSticker())
            shown.insert(layer.assetUrl);
    m_stickers.removeIf(
        [&](decltype(m_stickers)::iterator it) { return !shown.contains(it.key()); });
}

// The entry is stored before anything can fail, so a second layer with the same address shares the
// running download or its failure. A failed address is tried again only after its entry has been
// dropped.
void TextDropEditorState::loadSticker(const QString& url)
{
    if (m_stickers.contains(url))
        return;
    auto sticker = std::make_shared<Sticker>();
    m_stickers.insert(url, sticker);
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != u"http" && scheme != u"https")) {
        qCWarning(lcTextDrop) << "Sticker load error: not a web address" << url;
        sticker->failed = true;
        Q_EMIT stickerFrameChanged();
        return;
    }
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(parsed);
    // The transfer is aborted after 15 seconds without progress and then ends in the finished
    // handler as an error.
    request.setTransferTimeout(15000);
    QNetworkReply* reply = m_network->get(request);
    sticker->reply = reply;
    std::weak_ptr<Sticker> weak = sticker;
    // The bytes received are counted and not the announced length, so the limit holds even when
    // the server states none. The abort leads to the finished handler, which marks the sticker as
    // failed.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > StickerByteLimit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, weak, url] {
        reply->deleteLater();
        // The entry is gone if the last layer showing it was removed meanwhile; the reply has
        // already been scheduled for deletion by then.
        const std::shared_ptr<Sticker> sticker = weak.lock();
        if (!sticker)
            return;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status != 200) {
            qCWarning(lcTextDrop) << "Sticker load error:" << reply->errorString();
            sticker->failed = true;
            Q_EMIT stickerFrameChanged();
            return;
        }
        // The bytes are decoded whatever type the server claims. Data that cannot be decoded gives
        // a null image and counts as a failure, so a finished sticker has either a frame or the
        // failed flag.
        sticker->frame = QImage::fromData(reply->readAll());
        if (sticker->frame.isNull()) {
            qCWarning(lcTextDrop) << "Sticker load error: not a picture" << url;
            sticker->failed = true;
        }
        Q_EMIT stickerFrameChanged();
    });
}

} // namespace korvantis
