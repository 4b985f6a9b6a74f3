#pragma once

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class QPainter;

// The layers of the text-drop canvas and their geometry. Bounds, hit tests, handles and painting
// all go through measureTextLayer, so what is drawn is what a click finds.
namespace korvantis::creation {

inline constexpr double TextLayerFontSize = 48;
inline constexpr double StickerSide = 160;
inline constexpr double HandleOffset = 16;
inline constexpr double HandleRadius = 16;
// The selection frame, and the handle dots on its corners, lie this far outside the bounds.
inline constexpr double SelectionFrameMargin = 8;
// Plain texts longer than this are cut before they are measured or drawn.
inline constexpr int TextCutLength = 150;

struct EditorLayer
{
    enum class Kind { Text, Sticker };
    Kind kind = Kind::Text;

    // Both kinds: the centre as fractions of the canvas, a size factor and radians clockwise.
    double x = 0.5;
    double y = 0.5;
    double scale = 1;
    double rotation = 0;

    // Text layers.
    QString text;
    QString fontFamily;
    QColor color = Qt::white;
    bool isLink = false;
    std::optional<QVariantMap> linkMetadata;
    bool isBold = false;
    bool showLinkBg = true;
    std::optional<QString> customLinkName;
    bool storyMode = false;
    std::optional<QString> storyBody;
    std::optional<QString> storyTitle;

    // Sticker layers.
    QString assetUrl;

    bool isSticker() const { return kind == Kind::Sticker; }
    bool isLinkCard() const { return kind == Kind::Text && isLink && linkMetadata.has_value(); }
};

struct Stroke
{
    QList<QPointF> points;
    QColor color;
    double width = 4;
};

// A text laid out with a maximum width and a line limit: its lines as drawn and its size.
// Laid out at a reference pixel size and scaled, so sizes change smoothly with the layer's scale.
struct TextBlock
{
    QFont font; // at the reference size
    double factor = 1;
    double ascent = 0; // at the reference size
    QColor color;
    QStringList lines;
    QList<double> lineWidths; // canvas pixels
    double lineHeight = 0;    // canvas pixels
    QSizeF size;              // canvas pixels
};

// Everything painting and hit testing need of a text layer, in the layer's own frame (origin at
// its centre, before rotation).
struct TextLayerGeometry
{
    enum class Shape { Plain, LinkCard, StoryPrompt };
    Shape shape = Shape::Plain;
    // Canvas coordinates, centred on the layer, unrotated.
    QRectF bounds;
    TextBlock main;        // plain text, the card's title or the prompt's label
    TextBlock domain;      // link card
    TextBlock description; // link card, when shown
    bool hasDescription = false;
    bool hasCustomName = false;
    double glyphSize = 0; // the link glyph (a square), 0 when none
    double padding = 0;   // link card
};

QString storyPromptButtonLabel(const std::optional<QString>& title);
// The text a plain layer shows: cut after 150 code units with a pointer to the full drop.
QString cutLayerText(const QString& text);

// A text in a family at a pixel size; lines wrap at maxWidth (0: no wrapping), at most maxLines
// (0: no limit) with an ellipsis. Its width is that of its widest line without wrapping, capped
// at maxWidth.
TextBlock layoutText(const QString& text, const QString& family, bool bold, double pixelSize,
                     const QColor& color, double maxWidth, int maxLines);
// Draws the block with its top-left at origin; centred lines when centred.
void paintTextBlock(QPainter& painter, const TextBlock& block, const QPointF& origin, bool centred);

TextLayerGeometry measureTextLayer(const EditorLayer& layer, const QSizeF& canvas);

QRectF calculateStoryPromptButtonBounds(const QString& label, const QSizeF& canvas, double scale,
                                        double x, double y);
QRectF calculateTextLayerBounds(const EditorLayer& layer, const QSizeF& canvas);

// 0..3 for a corner handle (top-left, top-right, bottom-right, bottom-left) whose centre, 16 px
// out from the corner on both axes, lies within 16 px; -1 inside the rectangle; else nothing.
std::optional<int> resolveHandleIndexForRect(const QPointF& point, const QRectF& rect);

// Half-open: the right and bottom edges lie outside.
bool boundsContain(const QRectF& rect, const QPointF& point);
// The handle test of a layer whose unrotated bounds are known: the zones are centred on the
// drawn handle dots.
std::optional<int> handleForBounds(const QRectF& bounds, const QPointF& point);

// The unrotated rectangle of a layer on the canvas.
QRectF layerBounds(const EditorLayer& layer, const QSizeF& canvas);
// The point in the layer's own frame: turned back about the layer's centre by its rotation, so
// that it can be tested against the unturned bounds as the layer is drawn turned.
QPointF toLayerFrame(const EditorLayer& layer, const QPointF& point, const QSizeF& canvas);
bool layerHitTest(const EditorLayer& layer, const QPointF& point, const QSizeF& canvas);
std::optional<int> layerHitHandle(const EditorLayer& layer, const QPointF& point,
                                  const QSizeF& canvas);

// Draws a text layer (not a sticker).
void paintTextLayer(QPainter& painter, const EditorLayer& layer, const TextLayerGeometry& geometry,
                    const QSizeF& canvas);
// What a selected text layer shows over itself: the frame with its corner dots, or the outline
// of a story prompt.
void paintTextLayerSelection(QPainter& painter, const EditorLayer& layer,
                             const TextLayerGeometry& geometry, const QSizeF& canvas);
// The selection frame and corner dots around a box in the current frame.
void paintSelectionFrame(QPainter& painter, const QRectF& box);
// The link glyph as a drawn chain link in a square of the given side.
void paintLinkGlyph(QPainter& painter, const QRectF& square, const QColor& color);

} // namespace korvantis::creation
