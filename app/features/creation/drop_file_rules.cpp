/*
 * Classifies files by name and applies the per-kind limits to a pick. applyPick() counts the kinds
 * already held, then passes each picked path through kindOf() and admits it while its kind has
 * room. No counts survive a call, so the caller supplies the held kinds each time.
 */
#include "drop_file_rules.h"

#include <QMimeDatabase>

using namespace Qt::StringLiterals;

namespace korvantis::dropfiles {

Kind kindOf(const QString& path)
{
    static const QMimeDatabase mimes;
    // Matching by extension does not read the content, so the file need not exist.
    const QString type = mimes.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    if (type.startsWith("image/"_L1))
        return Kind::Image;
    if (type.startsWith("video/"_L1))
        return Kind::Video;
    return Kind::Document;
}

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Image:
        return u"image"_s;
    case Kind::Video:
        return u"video"_s;
    case Kind::Document:
        break;
    }
    return u"document"_s;
}

QString iconOf(const QString& fileName)
{
    const QString name = fileName.toLower();
    if (name.endsWith(".pdf"_L1))
        return u"pdf"_s;
    if (name.endsWith(".zip"_L1) || name.endsWith(".rar"_L1))
        return u"archive"_s;
    if (name.endsWith(".apk"_L1))
        return u"android"_s;
    if (name.endsWith(".doc"_L1) || name.endsWith(".docx"_L1))
        return u"text"_s;
    if (name.endsWith(".xls"_L1) || name.endsWith(".xlsx"_L1))
        return u"table"_s;
    return u"file"_s;
}

PickOutcome applyPick(const QList<Kind>& held, const QStringList& picked)
{
    int images = int(held.count(Kind::Image));
    int videos = int(held.count(Kind::Video));
    PickOutcome outcome;
    // With 9 images held and 3 more picked, the first is kept and the other two each add a
    // refusal. Documents have no limit.
    for (const QString& path : picked) {
        // Trimming serves this test alone; a kept path stays exactly as picked.
        if (path.trimmed().isEmpty())
            continue;
        const Kind kind = kindOf(path);
        if (kind == Kind::Image) {
            if (images >= MaxImages) {
                outcome.refusals.append(u"Maximum 10 images allowed per drop"_s);
                continue;
            }
            ++images;
        } else if (kind == Kind::Video) {
            if (videos >= MaxVideos) {
                outcome.refusals.append(u"Maximum 3 videos allowed per drop"_s);
                continue;
            }
            ++videos;
        }
        outcome.kept.append(path);
    }
    return outcome;
}

} // namespace korvantis::dropfiles
