#include "font_loader.h"

#include "utils/logging.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>

using namespace Qt::StringLiterals;

namespace korvantis {

int loadBundledFonts()
{
    int loaded = 0;
    QDirIterator it(u":/korvantis/fonts"_s, {u"*.woff2"_s}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (QFontDatabase::addApplicationFont(path) < 0)
            qCWarning(lcFonts).noquote() << "cannot load the font" << path;
        else
            ++loaded;
    }
    // Names the views use for families that are not freely licensed, or spelled without
    // the space the font files carry.
    QFont::insertSubstitution(u"FjallaOne"_s, u"Fjalla One"_s);
    QFont::insertSubstitution(u"LolytaScript"_s, u"Pacifico"_s);
    QFont::insertSubstitution(u"Billabong"_s, u"Pacifico"_s);
    QFont::insertSubstitution(u"InstagramSans"_s, u"Inter"_s);
    return loaded;
}

} // namespace korvantis
