#pragma once

#include "features/creation/text_drop_layers.h"
#include "services_context.h"
#include "services_user.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace korvantis {

// The composition of the text-drop editor: its layers (index 0 is the newest; they are drawn in
// the stored stacking order and a click tests the topmost first), the strokes, the tools and the
// pointer gestures that change them. The two canvas views paint from here.
class TextDropEditorState : public korvantis::ServicesUser
{
    Q_OBJECT
    QML_ELEMENT

    // 1 dark grey, 2 soft white, any other value the colourful gradient.
    Q_PROPERTY(
        int canvasBgColor READ canvasBgColor WRITE setCanvasBgColor NOTIFY canvasBgColorChanged)
    // The laid-out canvas in logical pixels; 0 x 0 until the view sets it.
    Q_PROPERTY(QSizeF canvasSize READ canvasSize WRITE setCanvasSize NOTIFY canvasSizeChanged)
    Q_PROPERTY(bool drawMode READ drawMode NOTIFY toolsChanged)
    Q_PROPERTY(bool eraser READ eraser NOTIFY toolsChanged)
    Q_PROPERTY(QColor brushColor READ brushColor WRITE setBrushColor NOTIFY toolsChanged)
    Q_PROPERTY(double brushSize READ brushSize WRITE setBrushSize NOTIFY toolsChanged)
    // -1 when no layer is selected.
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged)
    Q_PROPERTY(int layerCount READ layerCount NOTIFY layersChanged)
    Q_PROPERTY(int strokeCount READ strokeCount NOTIFY strokesChanged)
    // Where the eraser square is drawn while erasing; invalid otherwise.
    Q_PROPERTY(QPointF eraserCursor READ eraserCursor NOTIFY eraserCursorChanged)
    Q_PROPERTY(bool eraserCursorVisible READ eraserCursorVisible NOTIFY eraserCursorChanged)
    Q_PROPERTY(bool storyModeIntroPending READ storyModeIntroPending NOTIFY introChanged)
    // The cover of a random trending song, shown in the music pill while no song is chosen;
    // empty until one is found.
    Q_PROPERTY(QString randomMusicCover READ randomMusicCover NOTIFY randomMusicCoverChanged)
    // The families a text layer may take, in the order the pickers offer them.
    Q_PROPERTY(QStringList fontFamilies READ fontFamilies CONSTANT)

public:
    static constexpr double MinScale = 0.2;
    static constexpr double MaxScale = 5;
    // A press that moves less than this is a tap (it may open a link).
    static constexpr double TapSlop = 4;
    static constexpr qint64 StickerByteLimit = 10 * 1024 * 1024;

    explicit TextDropEditorState(QObject* parent = nullptr);
    ~TextDropEditorState() override;

    // Takes the context of the `services` holder.
    void setServices(ServicesContext services) override;

    int canvasBgColor() const { return m_canvasBgColor; }
    void setCanvasBgColor(int value);
    QSizeF canvasSize() const { return m_canvasSize; }
    void setCanvasSize(const QSizeF& size);
    bool drawMode() const { return m_drawMode; }
    bool eraser() const { return m_eraser; }
    QColor brushColor() const { return m_brushColor; }
    void setBrushColor(const QColor& color);
    double brushSize() const { return m_brushSize; }
    void setBrushSize(double size);
    int selectedIndex() const { return m_selected.value_or(-1); }
    int layerCount() const { return int(m_layers.size()); }
    int strokeCount() const { return int(m_strokes.size()); }
    QPointF eraserCursor() const { return m_eraserCursor.value_or(QPointF()); }
    bool eraserCursorVisible() const { return m_drawMode && m_eraser && m_eraserCursor; }
    bool storyModeIntroPending() const { return m_introPending; }
    QString randomMusicCover() const { return m_randomMusicCover; }
    static QStringList fontFamilies();

    const QList<creation::EditorLayer>& layers() const { return m_layers; }
    const QList<creation::Stroke>& strokes() const { return m_strokes; }
    const QList<QPointF>& currentStroke() const { return m_currentStroke; }
    void setLayers(QList<creation::EditorLayer> layers);
    void setStrokes(QList<creation::Stroke> strokes);
    // The measured text layer (cached until the layer or the canvas changes).
    const creation::TextLayerGeometry& geometryOf(int index) const;
    QRectF boundsOf(int index) const;
    // A sticker's picture (an animated one's first frame); null while loading, after a failure
    // and once no layer shows it.
    QImage stickerFrame(const QString& url) const;
    bool stickerFailed(const QString& url) const;

    // Tools.
    Q_INVOKABLE void toggleDrawMode();
    Q_INVOKABLE void toggleEraser();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void removeSelected();

    // Layers from the sheets; each becomes the newest and the selected layer.
    // A layer the text-layer maker made (see textLayerFromMap); false when it adds nothing.
    Q_INVOKABLE bool addTextLayer(const QVariantMap& made);
    Q_INVOKABLE void addSticker(const QString& url);
    // The selected layer's fields for a view: kind, x, y, scale, rotation, text, bounds.
    Q_INVOKABLE QVariantMap layerInfo(int index) const;

    // Pointer input in canvas coordinates. Outside draw mode a press selects and starts a move
    // (or a resize and turn from a corner handle); in draw mode a drag draws or erases.
    Q_INVOKABLE void press(double x, double y);
    Q_INVOKABLE void drag(double x, double y);
    Q_INVOKABLE void release(double x, double y);
    // Two-finger or trackpad pinch: scale factor and turn (radians) since the pinch began.
    Q_INVOKABLE void pinchStart(double x, double y);
    Q_INVOKABLE void pinchUpdate(double scale, double rotation);
    Q_INVOKABLE void pinchEnd();
    // Wheel notches over the canvas resize (or, with turn, rotate) the layer under the pointer.
    Q_INVOKABLE void wheel(double x, double y, double notches, bool turn);

    // What the share screen receives; music is the chosen song or null.
    Q_INVOKABLE QVariantMap savedPayload(const QVariant& music) const;

    // The one-time story-mode introduction.
    Q_INVOKABLE void checkStoryModeIntro();
    Q_INVOKABLE void markStoryModeIntroSeen();

    // Looks for a random trending song's cover in the music catalogue; nothing when it has none
    // or cannot be reached.
    Q_INVOKABLE void loadRandomMusicCover();

Q_SIGNALS:
    void canvasBgColorChanged();
    void canvasSizeChanged();
    void toolsChanged();
    void selectionChanged();
    void layersChanged();
    void strokesChanged();
    void currentStrokeChanged();
    void eraserCursorChanged();
    void introChanged();
    void randomMusicCoverChanged();
    void stickerFrameChanged();
    // A tap on a link card whose page address is known; the page is opened outside the program.
    void linkRequested(const QString& url);

private:
    struct Sticker;

    std::optional<int> layerUnder(const QPointF& point, bool handlesFirst,
                                  std::optional<int>* handle) const;
    void select(std::optional<int> index);
    void touchLayer(int index);
    void scaleStart(const QPointF& focal);
    void scaleUpdate(const QPointF& focal);
    void panStart(const QPointF& point);
    void panUpdate(const QPointF& point);
    void panEnd();
    void extendStroke(const QPointF& point);
    void endStroke();
    void eraseAlong();
    void setEraserCursor(std::optional<QPointF> point);
    void loadSticker(const QString& url);
    void dropUnusedStickers();
    QCoro::Task<void> fetchRandomMusicCover();
    bool laidOut() const { return m_canvasSize.width() > 0 && m_canvasSize.height() > 0; }

    int m_canvasBgColor = 1;
    QSizeF m_canvasSize;
    bool m_drawMode = false;
    bool m_eraser = false;
    QColor m_brushColor = Qt::white;
    double m_brushSize = 4;
    bool m_introPending = false;
    QString m_randomMusicCover;

    QList<creation::EditorLayer> m_layers;
    mutable QList<std::optional<creation::TextLayerGeometry>> m_geometry;
    QList<creation::Stroke> m_strokes;
    QList<QPointF> m_currentStroke;
    QList<QPointF> m_eraserPath;
    std::optional<QPointF> m_eraserCursor;
    std::optional<int> m_selected;
    std::optional<int> m_activeHandle;
    std::optional<QPointF> m_gestureStartFocal;
    double m_startX = 0;
    double m_startY = 0;
    double m_startScale = 1;
    double m_startRotation = 0;

    // The press being followed.
    QPointF m_pressPoint;
    bool m_pressed = false;
    bool m_moved = false;
    bool m_panning = false;

    QNetworkAccessManager* m_network = nullptr;
    QHash<QString, std::shared_ptr<Sticker>> m_stickers;
};

} // namespace korvantis
