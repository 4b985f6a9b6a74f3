#include "file_preview_classifier.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace korvantis {

QString FilePreviewClassifier::detect(const QString& fileName)
{
    struct Kind
    {
        QString name;
        QStringList endings;
    };
    static const QList<Kind> kinds{
        {u"pdf"_s, {u".pdf"_s}},
        {u"text"_s, {u".txt"_s, u".md"_s}},
        {u"image"_s, {u".jpg"_s, u".jpeg"_s, u".png"_s, u".gif"_s, u".webp"_s}},
        {u"archive"_s, {u".zip"_s, u".rar"_s, u".7z"_s}},
    };
    const QString lower = fileName.toLower();
    for (const Kind& kind : kinds) {
        for (const QString& ending : kind.endings) {
            if (lower.endsWith(ending))
                return kind.name;
        }
    }
    return u"other"_s;
}

} // namespace korvantis
