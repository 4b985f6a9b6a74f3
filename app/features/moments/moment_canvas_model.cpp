#include "moment_canvas_model.h"

#include "platform/font_loader.h"
#include "utils/network_url.h"
#include "utils/row_values.h"

#include <QSet>
#include <QUrl>
#include <algorithm>
#include <numbers>

using namespace Qt::StringLiterals;

namespace korvantis::moment {

namespace {

// A family a drop's text is drawn in, registered first when the program bundles it (or its
// stand-in): the views lay the text out as soon as they get the item.
QString drawnFamily(const QString& family)
{
    if (!family.isEmpty())
        ensureBundledFont(family);
    return family;
}

double numberOr(const QVariant& value, double fallback)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    return isMissing(value) || !ok ? fallback : number;
}

QVariantMap contentOf(const QVariantMap& element)
{
    const QVariant data = element.value(u"data"_s);
    return data.typeId() == QMetaType::QVariantMap ? data.toMap() : element;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

QString firstText(const QVariantMap& map, std::initializer_list<QString> keys)
{
    for (const QString& key : keys)
        if (!isMissing(map.value(key)))
            return textValue(map.value(key));
    return {};
}

} // namespace

QColor colorFromText(const QVariant& value)
{
    QString text = textValue(value).trimmed();
    if (text.isEmpty())
        return Qt::white;
    if (text.startsWith(u'#'))
        text.remove(0, 1);
    bool ok = false;
    const quint64 number = text.toULongLong(&ok, 16);
    if (!ok || text.isEmpty())
        return Qt::white;
    if (text.size() > 6)
        return QColor::fromRgba(quint32(number & 0xFFFFFFFFu));
    return QColor::fromRgb(QRgb(0xFF000000u | quint32(number & 0xFFFFFFu)));
}

QSizeF editorCanvasSize(const QVariant& editor)
{
    const QVariant canvas = editor.toMap().value(u"canvas"_s);
    if (canvas.typeId() == QMetaType::QVariantMap) {
        const double width = numberOr(canvas.toMap().value(u"width"_s), 0);
        const double height = numberOr(canvas.toMap().value(u"height"_s), 0);
        if (width > 0 && height > 0)
            return {width, height};
    }
    return {360, 500};
}

QVariantList editorElements(const QVariant& editor)
{
    const QVariantMap payload = editor.toMap();
    QVariantList source;
    for (const auto& key : {u"elements"_s, u"layers"_s, u"overlays"_s}) {
        const QVariant list = payload.value(key);
        if (list.typeId() == QMetaType::QVariantList && !list.toList().isEmpty()) {
            source = list.toList();
            break;
        }
    }
    QVariantList elements;
    QSet<QString> seen;
    for (const QVariant& value : std::as_const(source)) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap element = value.toMap();
        const QVariantMap content = contentOf(element);
        const QString key = QStringList{textOf(element, u"id"_s), textOf(element, u"type"_s),
                                        textOf(element, u"x"_s), textOf(element, u"y"_s),
                                        firstText(content, {u"text"_s, u"asset_url"_s, u"url"_s})}
                                .join(u'|');
        if (seen.contains(key))
            continue;
        seen.insert(key);
        elements.append(element);
    }
    return elements;
}

QVariantList canvasItems(const QVariant& editor)
{
    struct Sorted
    {
        double z;
        QVariantMap item;
    };
    QList<Sorted> sorted;
    for (const QVariant& value : editorElements(editor)) {
        const QVariantMap element = value.toMap();
        const QVariantMap content = contentOf(element);
        const QString type = textOf(element, u"type"_s).toLower();
        QVariantMap item{
            {u"type"_s, type},
            {u"x"_s, std::clamp(numberOr(element.value(u"x"_s), 0.5), 0.0, 1.0)},
            {u"y"_s, std::clamp(numberOr(element.value(u"y"_s), 0.5), 0.0, 1.0)},
            {u"scale"_s, std::clamp(numberOr(element.value(u"scale"_s), 1), 0.2, 5.0)},
            {u"rotation"_s, degrees(numberOr(element.value(u"rotation"_s), 0))},
        };
        if (type == u"drawing") {
            QVariant strokes = content.value(u"strokes"_s);
            if (isMissing(strokes))
                strokes = element.value(u"strokes"_s);
            item.insert(u"strokes"_s, strokes);
        } else if (type == u"text" || type == u"link") {
            const QString text = textOf(content, u"text"_s);
            item.insert(u"text"_s, text);
            item.insert(u"fontFamily"_s,
                        drawnFamily(firstText(content, {u"font"_s, u"fontFamily"_s})));
            item.insert(u"fontSize"_s,
                        numberOr(content.contains(u"size"_s) ? content.value(u"size"_s)
                                                             : content.value(u"fontSize"_s),
                                 26));
            item.insert(u"bold"_s, isTrue(content.value(u"isBold"_s)));
            item.insert(u"color"_s, colorFromText(content.value(u"color"_s)));
            const bool story = isTrue(content.value(u"storyMode"_s));
            item.insert(u"story"_s, story);
            item.insert(u"storyTitle"_s, textOf(content, u"storyTitle"_s).trimmed());
            item.insert(u"storyBody"_s, isMissing(content.value(u"storyBody"_s))
                                            ? text
                                            : textOf(content, u"storyBody"_s));
            const QVariantMap link = content.value(u"linkMetadata"_s).toMap();
            const QString title =
                content.contains(u"customLinkName"_s)
                    ? textOf(content, u"customLinkName"_s)
                    : (isMissing(link.value(u"title"_s)) ? text : textOf(link, u"title"_s));
            item.insert(u"linkTitle"_s, title.isEmpty() ? u"Open link"_s : title);
            item.insert(u"linkDomain"_s, textOf(link, u"domain"_s));
            item.insert(u"linkDescription"_s, textOf(link, u"description"_s));
            item.insert(u"linkUrl"_s,
                        isMissing(link.value(u"url"_s)) ? text : textOf(link, u"url"_s));
            item.insert(u"showLinkBg"_s, content.value(u"showLinkBg"_s) != QVariant(false));
        } else if (type == u"sticker" || type == u"gif") {
            const QString url =
                normalizeNetworkUrl(firstText(content, {u"asset_url"_s, u"url"_s, u"assetUrl"_s}));
            if (url.isEmpty())
                continue;
            item.insert(u"imageUrl"_s, url);
        } else {
            continue;
        }
        sorted.append({numberOr(element.value(u"z"_s), 0), item});
    }
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Sorted& a, const Sorted& b) { return a.z < b.z; });
    QVariantList items;
    for (const Sorted& entry : std::as_const(sorted))
        items.append(entry.item);
    return items;
}

QVariantList overlayItems(const QVariantList& overlays)
{
    QVariantList items;
    for (const QVariant& value : overlays) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap overlay = value.toMap();
        const QString type = textOf(overlay, u"type"_s);
        const bool story = isTrue(overlay.value(u"storyMode"_s));
        const double defaultY = !story && type == u"sticker" ? 0.42 : 0.34;
        QVariantMap item{
            {u"x"_s, numberOr(overlay.value(u"x"_s), 0.5)},
            {u"y"_s, numberOr(overlay.value(u"y"_s), defaultY)},
            {u"scale"_s, std::clamp(numberOr(overlay.value(u"scale"_s), 1), 0.2, 4.0)},
            {u"rotation"_s, degrees(numberOr(overlay.value(u"rotation"_s), 0))},
            {u"showLinkBg"_s, overlay.value(u"showLinkBg"_s) != QVariant(false)},
        };
        const QString fontFamily = textOf(overlay, u"fontFamily"_s);
        item.insert(u"fontFamily"_s, fontFamily.isEmpty() ? u"Poppins"_s : drawnFamily(fontFamily));
        if (story) {
            item.insert(u"type"_s, u"story"_s);
            const QString title = textOf(overlay, u"storyTitle"_s).trimmed();
            QString body = textOf(overlay, u"storyBody"_s).trimmed();
            if (body.isEmpty())
                body = textOf(overlay, u"text"_s);
            item.insert(u"title"_s, title);
            item.insert(u"body"_s, body);
        } else if (type == u"text") {
            const QString text = textOf(overlay, u"text"_s);
            if (text.trimmed().isEmpty())
                continue;
            const bool isLong = text.size() > OverlayTextLimit;
            item.insert(u"type"_s, u"text"_s);
            item.insert(u"fullText"_s, text);
            item.insert(u"shownText"_s, isLong ? text.left(OverlayTextLimit) + u"..."_s : text);
            item.insert(u"isLong"_s, isLong);
            item.insert(u"color"_s, colorFromText(overlay.value(u"color"_s)));
            item.insert(u"bold"_s, overlay.value(u"isBold"_s) != QVariant(false));
            item.insert(u"fontSize"_s,
                        std::clamp(numberOr(overlay.value(u"fontSize"_s), 26), 10.0, 80.0));
        } else if (type == u"link") {
            const QVariantMap link = overlay.value(u"linkMetadata"_s).toMap();
            QString url = textOf(link, u"url"_s);
            if (url.isEmpty())
                url = textOf(overlay, u"text"_s);
            const QString custom = textOf(overlay, u"customLinkName"_s);
            const QString metaTitle = textOf(link, u"title"_s);
            item.insert(u"type"_s, u"link"_s);
            item.insert(u"url"_s, url);
            item.insert(u"customName"_s, custom);
            item.insert(u"title"_s,
                        !custom.isEmpty() ? custom : (!metaTitle.isEmpty() ? metaTitle : url));
            item.insert(u"domain"_s, textOf(link, u"domain"_s));
            item.insert(u"description"_s,
                        custom.isEmpty() ? textOf(link, u"description"_s) : QString());
        } else if (type == u"sticker") {
            const QString url = normalizeNetworkUrl(
                firstText(overlay, {u"url"_s, u"preview_url"_s, u"asset_url"_s}));
            if (url.isEmpty())
                continue;
            item.insert(u"type"_s, u"sticker"_s);
            item.insert(u"imageUrl"_s, url);
        } else if (type == u"drawing" || type == u"stroke") {
            item.insert(u"type"_s, u"drawing"_s);
            const QVariant strokes = overlay.value(u"strokes"_s);
            item.insert(u"strokes"_s,
                        isMissing(strokes) ? QVariant(QVariantList{overlay}) : strokes);
        } else {
            continue;
        }
        items.append(item);
    }
    return items;
}

QVariantList paintableStrokes(const QVariant& strokes, double factor)
{
    QVariantList painted;
    if (strokes.typeId() != QMetaType::QVariantList)
        return painted;
    for (const QVariant& value : strokes.toList()) {
        if (value.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap stroke = value.toMap();
        const QVariantList points = stroke.value(u"points"_s).toList();
        if (points.size() < 2)
            continue;
        QVariantList flat;
        for (const QVariant& point : points) {
            const QVariantList pair = point.toList();
            if (pair.size() < 2)
                continue;
            flat << std::clamp(numberOr(pair.at(0), 0), 0.0, 1.0)
                 << std::clamp(numberOr(pair.at(1), 0), 0.0, 1.0);
        }
        if (flat.isEmpty())
            continue;
        const QVariant width = isMissing(stroke.value(u"stroke_width"_s))
                                   ? stroke.value(u"width"_s)
                                   : stroke.value(u"stroke_width"_s);
        const QColor colour = colorFromText(stroke.value(u"color"_s));
        painted.append(QVariantMap{
            {u"color"_s, u"rgba(%1, %2, %3, %4)"_s.arg(colour.red())
                             .arg(colour.green())
                             .arg(colour.blue())
                             .arg(colour.alphaF())},
            {u"width"_s, std::clamp(numberOr(width, 6) * factor, 1.0, 24.0)},
            {u"points"_s, flat},
        });
    }
    return painted;
}

QString openableLink(const QString& target, bool addScheme)
{
    QString text = target.trimmed();
    if (text.isEmpty())
        return {};
    const bool hasScheme = text.startsWith("http://"_L1, Qt::CaseInsensitive) ||
                           text.startsWith("https://"_L1, Qt::CaseInsensitive);
    if (!hasScheme && addScheme && !text.contains("://"_L1))
        text.prepend("https://"_L1);
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url.toString();
}

} // namespace korvantis::moment
